// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A front end that records what the core asked of it.

#include <string>
#include <vector>

#include "extract/front_end.h"
#include "extract/messages.h"

namespace quarrimo::test {

// A message as the window shows it: the text, and the caption of a box (empty
// for the plain message dialog).
using ShownMessage = UserMessage;

class RecordingFrontEnd : public FrontEnd {
 public:
  void ClearList() override {
    lines.clear();
    ++clears;
  }
  void ItemAdded(const Item& item) override { lines.push_back(item.line); }
  int ProgressMax() override { return maximum; }
  void SetProgress(int position) override { progress.push_back(position); }
  void ReportProblems(std::span<const Problem> reported) override {
    problems.insert(problems.end(), reported.begin(), reported.end());
    for (UserMessage& m : MessagesFor(reported)) messages.push_back(std::move(m));
  }

  // The codes of the problems reported, in order.
  std::vector<ProblemCode> codes() const {
    std::vector<ProblemCode> out;
    for (const Problem& p : problems) out.push_back(p.code);
    return out;
  }

  int maximum = 100;
  int clears = 0;
  std::vector<std::string> lines;
  std::vector<int> progress;
  std::vector<Problem> problems;
  std::vector<ShownMessage> messages;
};

}  // namespace quarrimo::test
