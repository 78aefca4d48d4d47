// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the core asks of whatever shows its work: the window, the command
// line, or a test. The core never talks to a screen directly.

#include <span>

#include "extract/item.h"
#include "swf/problem.h"

namespace quarrimo {

class FrontEnd {
 public:
  virtual ~FrontEnd() = default;

  // The resource list (itemTable in the window): emptied when a movie is
  // opened, then one line per item as the walk makes it.
  virtual void ClearList() = 0;
  virtual void ItemAdded(const Item& item) = 0;

  // The progress bar (progressBar). The walk reads the maximum each time it
  // sets the position.
  virtual int ProgressMax() = 0;
  virtual void SetProgress(int position) = 0;

  // What went wrong while opening a movie, in the order it was met; called
  // once as the open ends, and only when there is something to tell.
  // MessagesFor (extract/messages.h) gives the texts the user is shown.
  virtual void ReportProblems(std::span<const Problem> problems) = 0;

  // Whether the open is to go on: asked at the walk's progress points and,
  // while one tag's work runs long, from inside it every few tens of
  // milliseconds (platform/cancellation.h), so a window can handle its
  // events there. False ends the open with a `cancelled` problem, keeping
  // what was found. The command line never cancels.
  virtual bool KeepGoing() { return true; }
};

}  // namespace quarrimo
