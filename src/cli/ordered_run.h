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

// Calls `task(i)` for every i below `count` on `jobs` threads (on the calling
// thread when there is one job or one task) and `deliver(i, result)` on the
// calling thread in order of i, each as soon as it and all before it are done.
// Tasks start in order, and at most a few per thread beyond the next one to
// deliver, so the results that wait stay few however slow one task is. A task
// that throws stops the run: the tasks under way finish, and the exception is
// rethrown at its turn.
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
  std::condition_variable may_start, finished;
  std::size_t next_start = 0, next_deliver = 0;
  bool stop = false;

  const auto work = [&] {
    while (true) {
      std::size_t i;
      {
        std::unique_lock lock(mutex);
        may_start.wait(lock, [&] { return stop || next_start >= count || next_start < next_deliver + ahead; });
        if (stop || next_start >= count) return;
        i = next_start++;
      }
      Slot slot;
      try {
        slot.result.emplace(task(i));
      } catch (...) {
        slot.error = std::current_exception();
      }
      slot.done = true;
      {
        const std::lock_guard lock(mutex);
        slots[i % ahead] = std::move(slot);
      }
      finished.notify_one();
    }
  };
  std::vector<std::jthread> threads;
  const auto halt = [&] {
    {
      const std::lock_guard lock(mutex);
      stop = true;
    }
    may_start.notify_all();
    threads.clear();  // joins
  };
  for (unsigned t = 0; t < jobs && t < count; ++t) threads.emplace_back(work);

  for (std::size_t i = 0; i < count; ++i) {
    Slot slot;
    {
      std::unique_lock lock(mutex);
      finished.wait(lock, [&] { return slots[i % ahead].done; });
      slot = std::exchange(slots[i % ahead], Slot{});
      next_deliver = i + 1;
    }
    may_start.notify_all();
    if (slot.error) {
      halt();
      std::rethrow_exception(slot.error);
    }
    try {
      deliver(i, std::move(*slot.result));
    } catch (...) {
      halt();
      throw;
    }
  }
}

}  // namespace quarrimo
