// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The memory limit of a run that opens several movies at once, shared by the
// movies in flight. A movie is admitted with what it takes to hold it open,
// and its walk books its items (MemoryBudget) here as well; while others are
// in flight a movie may only book what is left. A movie that cannot fit beside
// the others, or whose items outgrow what is left, runs alone: admitted once
// no other movie is in flight, with the whole limit, exactly as it would be
// opened one movie at a time.
//
// Each movie's walk stays on one thread; only the booking is shared.

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>

#include "platform/limits.h"

namespace quarrimo {

class SharedMemoryBudget {
 public:
  // Limits::memory, or when it is unset half of what the system has available
  // once the bookings pass Limits::ask_system_above; `threads`: how many
  // threads open movies.
  SharedMemoryBudget(const Limits& limits, unsigned threads);

  // One movie's part, from its admission until it and its items are gone.
  class Share {
   public:
    Share(Share&& other) noexcept;
    Share& operator=(Share&&) = delete;
    Share(const Share&) = delete;
    ~Share();

    // Books `keep` bytes once `keep` + `scratch` fit. A movie alone always
    // may (its own MemoryBudget limits it, as when movies are opened one at
    // a time); otherwise false, and the movie is marked as one to run alone.
    bool Book(std::uint64_t keep, std::uint64_t scratch);
    // A booking failed: what this movie made is not what it makes alone, so
    // it must be opened again with AdmitAlone.
    bool NeedsToRunAlone() const { return needs_alone_; }
    bool Alone() const { return alone_; }

   private:
    friend class SharedMemoryBudget;
    Share(SharedMemoryBudget* owner, std::uint64_t booked, bool alone)
        : owner_(owner), booked_(booked), alone_(alone) {}

    SharedMemoryBudget* owner_;
    std::uint64_t booked_;
    bool alone_;
    bool needs_alone_ = false;
  };

  // Waits until a movie that takes `bytes` fits beside the movies in flight,
  // or, when it never can, until no other movie is in flight.
  Share Admit(std::uint64_t bytes);
  // Waits until no other movie is in flight.
  Share AdmitAlone(std::uint64_t bytes);

  // The most booked at once so far, and how many movies were admitted alone.
  std::uint64_t Peak() const;
  std::uint64_t AloneAdmissions() const;

 private:
  bool FitsLocked(std::uint64_t bytes);
  Share AdmitLocked(std::uint64_t bytes, bool alone);
  Share AdmitAloneLocked(std::unique_lock<std::mutex>& lock, std::uint64_t bytes);
  void Release(const Share& share);

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::optional<std::uint64_t> limit_;
  std::uint64_t ask_above_;
  unsigned threads_;
  bool asked_system_ = false;
  std::uint64_t booked_ = 0;
  std::uint64_t peak_ = 0;
  std::uint64_t alone_admissions_ = 0;
  unsigned in_flight_ = 0;
  bool alone_running_ = false;
  unsigned waiting_alone_ = 0;
};

}  // namespace quarrimo
