// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Runs tasks on several threads and hands their results over in the order of
// the tasks, so that what is printed does not depend on how many threads ran.

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace quarrimo {

// Calls `task(i)` for every i below `count` on `jobs` threads, the calling
// thread among them, and `deliver(i, result)` in order of i, each as soon as
// it and all before it are done. Deliveries never overlap: whichever thread
// finishes the task that is next in order delivers it and the finished ones
// after it, so no thread waits for another to print. Tasks start in order,
// at most a few per thread beyond the next one to deliver, so the results
// that wait stay few however slow one task is. A task or a delivery that
// throws stops the run: the tasks under way finish, and the exception is
// rethrown on the calling thread.
template <class Result, class Task, class Deliver>
void RunInOrder(std::size_t count, unsigned jobs, Task task, Deliver deliver) {
  if (jobs <= 1 || count <= 1) {
    for (std::size_t i = 0; i < count; ++i) deliver(i, task(i));
    return;
  }
  struct Slot {
    std::optional<Result> result;
    std::exception_ptr error;
    bool done = false;
  };
  const std::size_t ahead = 4 * static_cast<std::size_t>(jobs);
  std::vector<Slot> slots(ahead);  // task i waits in slot i % ahead
  std::mutex mutex;
  std::condition_variable may_start;
  std::size_t next_start = 0, next_deliver = 0;
  bool delivering = false;
  std::exception_ptr failure;

  // Delivers the finished results that are next in order. Called with the
  // lock held by the thread that set `delivering`; unlocks while delivering.
  const auto deliver_ready = [&](std::unique_lock<std::mutex>& lock) {
    while (!failure && slots[next_deliver % ahead].done) {
      Slot slot = std::exchange(slots[next_deliver % ahead], Slot{});
      const std::size_t i = next_deliver++;
      if (slot.error) {
        failure = slot.error;
        break;
      }
      lock.unlock();
      try {
        deliver(i, std::move(*slot.result));
      } catch (...) {
        lock.lock();
        failure = std::current_exception();
        break;
      }
      lock.lock();
    }
    delivering = false;
    may_start.notify_all();
  };

  const auto work = [&] {
    std::unique_lock lock(mutex);
    while (true) {
      may_start.wait(lock, [&] { return failure || next_start >= count || next_start < next_deliver + ahead; });
      if (failure || next_start >= count) return;
      const std::size_t i = next_start++;
      lock.unlock();
      Slot slot;
      try {
        slot.result.emplace(task(i));
      } catch (...) {
        slot.error = std::current_exception();
      }
      slot.done = true;
      lock.lock();
      slots[i % ahead] = std::move(slot);
      if (!delivering) {
        delivering = true;
        deliver_ready(lock);
      }
    }
  };

  {
    std::vector<std::jthread> helpers;
    for (unsigned t = 1; t < jobs && t < count; ++t) helpers.emplace_back(work);
    work();
  }  // joined
  if (failure) std::rethrow_exception(failure);
}

}  // namespace quarrimo
