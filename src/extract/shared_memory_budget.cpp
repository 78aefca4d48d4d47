// SPDX-License-Identifier: GPL-3.0-or-later
#include "extract/shared_memory_budget.h"

#include <algorithm>

#include "platform/memory.h"

namespace quarrimo {

namespace {

// A movie that took this much leaves enough behind in its thread's part of
// the heap to be worth giving back to the system, so that what the bookings
// bound is what the process holds. Smaller ones are many and cheap, and the
// same thread reuses what they leave.
constexpr std::uint64_t kReturnAfter = 16 * Limits::kMiB;

}  // namespace

SharedMemoryBudget::SharedMemoryBudget(const Limits& limits, unsigned threads)
    : limit_(limits.memory), ask_above_(limits.ask_system_above), threads_(threads) {}

SharedMemoryBudget::Share::Share(Share&& other) noexcept
    : owner_(other.owner_), booked_(other.booked_), alone_(other.alone_), needs_alone_(other.needs_alone_) {
  other.owner_ = nullptr;
}

SharedMemoryBudget::Share::~Share() {
  if (owner_) owner_->Release(*this);
}

bool SharedMemoryBudget::Share::Book(std::uint64_t keep, std::uint64_t scratch) {
  const std::lock_guard lock(owner_->mutex_);
  // Alone by admission or because the others have finished meanwhile: either
  // way the movie gets what it would get if it were opened by itself.
  if (!alone_ && owner_->in_flight_ > 1 && !owner_->FitsLocked(keep + scratch)) {
    needs_alone_ = true;
    return false;
  }
  booked_ += keep;
  owner_->booked_ += keep;
  owner_->peak_ = std::max(owner_->peak_, owner_->booked_);
  return true;
}

bool SharedMemoryBudget::FitsLocked(std::uint64_t bytes) {
  if (!limit_ && !asked_system_ && booked_ + bytes > ask_above_) {
    asked_system_ = true;
    limit_ = UnsetMemoryLimit(booked_);
  }
  return !limit_ || booked_ + bytes <= *limit_;
}

SharedMemoryBudget::Share SharedMemoryBudget::AdmitLocked(std::uint64_t bytes, bool alone) {
  ++in_flight_;
  booked_ += bytes;
  peak_ = std::max(peak_, booked_);
  if (alone) {
    alone_running_ = true;
    ++alone_admissions_;
  }
  return Share(this, bytes, alone);
}

SharedMemoryBudget::Share SharedMemoryBudget::AdmitAloneLocked(std::unique_lock<std::mutex>& lock,
                                                               std::uint64_t bytes) {
  ++waiting_alone_;
  changed_.wait(lock, [this] { return in_flight_ == 0; });
  --waiting_alone_;
  return AdmitLocked(bytes, true);
}

SharedMemoryBudget::Share SharedMemoryBudget::Admit(std::uint64_t bytes) {
  std::unique_lock lock(mutex_);
  while (true) {
    // Those waiting to run alone go first, or the others could keep them
    // waiting for ever.
    if (waiting_alone_ == 0 && !alone_running_) {
      if (FitsLocked(bytes)) return AdmitLocked(bytes, false);
      // Larger than the whole limit: it never fits beside another movie.
      if (bytes > *limit_) return AdmitAloneLocked(lock, bytes);
    }
    changed_.wait(lock);
  }
}

SharedMemoryBudget::Share SharedMemoryBudget::AdmitAlone(std::uint64_t bytes) {
  std::unique_lock lock(mutex_);
  return AdmitAloneLocked(lock, bytes);
}

void SharedMemoryBudget::Release(const Share& share) {
  // The movie and its items are gone by now (the share outlives them).
  if (threads_ > 1 && share.booked_ >= kReturnAfter) ReturnFreedMemory();
  {
    const std::lock_guard lock(mutex_);
    booked_ -= share.booked_;
    --in_flight_;
    if (share.alone_) alone_running_ = false;
  }
  changed_.notify_all();
}

std::uint64_t SharedMemoryBudget::Peak() const {
  const std::lock_guard lock(mutex_);
  return peak_;
}

std::uint64_t SharedMemoryBudget::AloneAdmissions() const {
  const std::lock_guard lock(mutex_);
  return alone_admissions_;
}

}  // namespace quarrimo
