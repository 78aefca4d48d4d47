// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Work that whoever started it may cancel: a window asks its user while a
// movie opens or an item is made for its preview. The work's thread keeps
// a scope for as long as it may be cancelled; the walk between tags and the
// loops that can run long inside one (inflating, decoding LZMA, checking a
// video's frames) look at it as they go, and throw WorkCancelled once the
// scope's question has been answered no, unwinding to where the work can
// end with a `cancelled` problem, keeping what it found. The question is
// asked at most once in each interval of the clock, so that a window can
// handle its events there (repaint, its progress dialog's button) without
// slowing the loops; without a scope (the command line) a look costs one
// test of a thread-local pointer, and nothing is ever cancelled.

#include <chrono>
#include <functional>
#include <stdexcept>

namespace quarrimo {

class WorkCancelled : public std::runtime_error {
 public:
  WorkCancelled() : std::runtime_error("cancelled") {}
};

class CancelScope {
 public:
  // `keep_going` is asked at the first look and then at most once every
  // `interval`; false cancels the work for the rest of the scope's life.
  explicit CancelScope(std::function<bool()> keep_going,
                       std::chrono::milliseconds interval = std::chrono::milliseconds(40));
  ~CancelScope();
  CancelScope(const CancelScope&) = delete;
  CancelScope& operator=(const CancelScope&) = delete;

  bool cancelled() const { return cancelled_; }

 private:
  friend void CheckCancelled();

  std::function<bool()> keep_going_;
  std::chrono::steady_clock::duration interval_;
  std::chrono::steady_clock::time_point next_ask_{};
  bool cancelled_ = false;
  bool asking_ = false;  // keep_going_ is running: looks from inside it ask nothing
  CancelScope* outer_;
};

// Throws WorkCancelled once the calling thread's innermost scope is
// cancelled, asking its question when its interval has passed; does nothing
// without a scope.
void CheckCancelled();

}  // namespace quarrimo
