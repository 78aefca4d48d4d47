#pragma once
// Making full mode's items ahead of saving them. Pictures are encoded,
// sounds decoded and videos checked when they are saved; each takes a
// processor for a while and needs nothing of the others, so while the batch
// saves item i in order, other threads are already making the items after
// it. What is saved, in which order, and what is reported are the same as
// when each item is made as its turn comes.

#include <condition_variable>
#include <cstddef>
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
  // until then). `items` must outlive this.
  MakeAhead(const std::vector<Item>& items, unsigned threads, std::size_t window)
      : items_(items), slots_(items.size()), window_(window) {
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
  // added to `notices`. Items are taken in increasing order.
  Bytes Take(std::size_t index, std::vector<Problem>& notices) {
    std::unique_lock lock(mutex_);
    taken_ = index + 1;
    changed_.notify_all();
    changed_.wait(lock, [&] { return slots_[index].done; });
    Slot& slot = slots_[index];
    if (slot.failure) std::rethrow_exception(slot.failure);
    notices.insert(notices.end(), slot.notices.begin(), slot.notices.end());
    return std::move(slot.bytes);
  }

 private:
  struct Slot {
    bool done = false;
    Bytes bytes;
    std::vector<Problem> notices;
    std::exception_ptr failure;
  };

  void Work() {
    std::unique_lock lock(mutex_);
    while (true) {
      // The next deferred item nobody makes yet, within the window.
      while (next_ < items_.size() && !items_[next_].bytes.Deferred()) ++next_;
      changed_.wait(lock, [&] { return stopping_ || next_ >= items_.size() || next_ < taken_ + window_; });
      if (stopping_ || next_ >= items_.size()) return;
      const std::size_t index = next_++;
      if (!items_[index].bytes.Deferred()) continue;
      lock.unlock();
      Bytes made;
      std::vector<Problem> notices;
      std::exception_ptr failure;
      try {
        made = items_[index].bytes.MakeWithoutKeeping(&notices);
      } catch (...) {
        failure = std::current_exception();
      }
      lock.lock();
      slots_[index].bytes = std::move(made);
      slots_[index].notices = std::move(notices);
      slots_[index].failure = failure;
      slots_[index].done = true;
      changed_.notify_all();
    }
  }

  const std::vector<Item>& items_;
  std::vector<Slot> slots_;
  std::size_t window_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::size_t next_ = 0;   // the next item a worker looks at
  std::size_t taken_ = 0;  // items before this one are taken or passed over
  bool stopping_ = false;
  std::vector<std::thread> workers_;
};

}  // namespace quarrimo
