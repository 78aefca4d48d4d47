// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/cancellation.h"

#include <utility>

namespace quarrimo {
namespace {

thread_local CancelScope* innermost = nullptr;

}  // namespace

CancelScope::CancelScope(std::function<bool()> keep_going, std::chrono::milliseconds interval)
    : keep_going_(std::move(keep_going)), interval_(interval), outer_(innermost) {
  innermost = this;
}

CancelScope::~CancelScope() { innermost = outer_; }

void CheckCancelled() {
  CancelScope* scope = innermost;
  if (scope == nullptr || scope->asking_) return;
  if (!scope->cancelled_) {
    const auto now = std::chrono::steady_clock::now();
    if (now < scope->next_ask_) return;
    scope->asking_ = true;
    bool go_on = true;
    try {
      go_on = scope->keep_going_();
    } catch (...) {
      scope->asking_ = false;
      throw;
    }
    scope->asking_ = false;
    scope->cancelled_ = !go_on;
    // The interval counts from the answer: a question that took long (a
    // window repainting) leaves the work its interval before the next.
    scope->next_ask_ = std::chrono::steady_clock::now() + scope->interval_;
  }
  if (scope->cancelled_) throw WorkCancelled();
}

}  // namespace quarrimo
