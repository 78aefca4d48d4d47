// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Making full mode's items ahead of saving them. Pictures are encoded,
// sounds decoded and videos checked when they are saved; each takes a
// processor for a while and needs nothing of the others, so while the batch
// saves item i in order, other threads are already making the items after
// it. What is saved, in which order, and what is reported are the same as
// when each item is made as its turn comes.

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "extract/item.h"
#include "platform/bytes.h"
#include "swf/problem.h"

namespace quarrimo {

class MakeAhead {
 public:
  // Makes the deferred items of `items` on `threads` threads, at most
  // `window` items beyond the last one taken (the made bytes wait in memory
  // until then), and only as many at once as making them takes (their
  // MakingCost, from starting until taken) within `memory` bytes; one item is
  // always made, whatever it takes. Each within `most_ms` of processor time
  // (MakeWithin). `items` must outlive this.
  MakeAhead(const std::vector<Item>& items, unsigned threads, std::size_t window, std::uint64_t memory,
            std::uint64_t most_ms = 0)
      : items_(items), slots_(items.size()), window_(window), memory_(memory), most_ms_(most_ms) {
    for (std::size_t i = 0; i < items.size(); ++i)
      if (items[i].bytes.Deferred()) slots_[i].cost = items[i].bytes.MakingCost();
    for (unsigned t = 0; t < threads; ++t) workers_.emplace_back([this] { Work(); });
  }

  ~MakeAhead() {
    {
      const std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    changed_.notify_all();
    for (std::thread& worker : workers_) worker.join();
  }
  MakeAhead(const MakeAhead&) = delete;
  MakeAhead& operator=(const MakeAhead&) = delete;

  // The bytes of deferred item `index`, waiting for them if they are still
  // being made; what making them threw is thrown here, what they lack is
  // added to `notices`. Items are taken in increasing order; those before
  // `index` that were not taken (their files were there already) are let go.
  Bytes Take(std::size_t index, std::vector<Problem>& notices) {
    std::unique_lock lock(mutex_);
    for (std::size_t i = taken_; i < index; ++i)
      if (slots_[i].done) Release(slots_[i]);
    taken_ = index + 1;
    changed_.notify_all();
    changed_.wait(lock, [&] { return slots_[index].done; });
    Slot& slot = slots_[index];
    Bytes bytes = std::move(slot.bytes);
    Release(slot);
    if (slot.failure) std::rethrow_exception(slot.failure);
    notices.insert(notices.end(), slot.notices.begin(), slot.notices.end());
    return bytes;
  }

  // The most that making took at once so far (the MakingCost of the items
  // started and not yet taken).
  std::uint64_t PeakCost() const {
    const std::lock_guard lock(mutex_);
    return peak_;
  }

 private:
  struct Slot {
    std::uint64_t cost = 0;
    bool counted = false;  // its cost is in in_flight_
    bool done = false;
    Bytes bytes;
    std::vector<Problem> notices;
    std::exception_ptr failure;
  };

  void Release(Slot& slot) {
    slot.bytes = Bytes();
    if (slot.counted) in_flight_ -= slot.cost;
    slot.counted = false;
    changed_.notify_all();
  }

  // Whether the next item may be started now.
  bool MayStart() const {
    return next_ < taken_ + window_ && (in_flight_ == 0 || in_flight_ + slots_[next_].cost <= memory_);
  }

  void Work() {
    std::unique_lock lock(mutex_);
    while (true) {
      // The next deferred item nobody makes yet, within the window.
      while (next_ < items_.size() && !items_[next_].bytes.Deferred()) ++next_;
      changed_.wait(lock, [&] { return stopping_ || next_ >= items_.size() || MayStart(); });
      if (stopping_ || next_ >= items_.size()) return;
      const std::size_t index = next_++;
      if (!items_[index].bytes.Deferred()) continue;
      Slot& slot = slots_[index];
      slot.counted = true;
      in_flight_ += slot.cost;
      peak_ = std::max(peak_, in_flight_);
      lock.unlock();
      Bytes made;
      std::vector<Problem> notices;
      std::exception_ptr failure;
      try {
        made = MakeWithin(items_[index].bytes, most_ms_, &notices);
      } catch (...) {
        failure = std::current_exception();
      }
      lock.lock();
      slot.bytes = std::move(made);
      slot.notices = std::move(notices);
      slot.failure = failure;
      slot.done = true;
      // Passed over while it was made: nobody takes it.
      if (index + 1 < taken_) Release(slot);
      changed_.notify_all();
    }
  }

  const std::vector<Item>& items_;
  std::vector<Slot> slots_;
  std::size_t window_;
  std::uint64_t memory_;
  std::uint64_t most_ms_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::size_t next_ = 0;   // the next item a worker looks at
  std::size_t taken_ = 0;  // items before this one are taken or passed over
  std::uint64_t in_flight_ = 0;
  std::uint64_t peak_ = 0;
  bool stopping_ = false;
  std::vector<std::thread> workers_;
};

}  // namespace quarrimo
