// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The command line's side of the core's front-end interface: it keeps the
// problems and messages of one open for the batch to print, and draws a
// progress bar on a terminal.

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "extract/front_end.h"
#include "extract/problem_tally.h"
#include "platform/limits.h"

namespace quarrimo {

// A one-line bar on a terminal's standard error, redrawn in place and wiped
// before anything else is written there.
class ProgressBar {
 public:
  // `err`: where to draw; nullptr draws nothing.
  explicit ProgressBar(std::ostream* err) : err_(err) {}
  ~ProgressBar() { Clear(); }
  ProgressBar(const ProgressBar&) = delete;
  ProgressBar& operator=(const ProgressBar&) = delete;

  // "[#####     ] " and `tail`, the bar filled `done` of `total`.
  void Draw(std::uint64_t done, std::uint64_t total, const std::string& tail);
  void Clear();

 private:
  std::ostream* err_;
  std::size_t drawn_ = 0;  // characters on the line
};

class CliFrontEnd : public FrontEnd {
 public:
  // `bar`: where to draw this movie's progress bar, or nullptr. `limits`
  // bound the problems of saving as a walk's are.
  explicit CliFrontEnd(std::ostream* bar, const Limits& limits = {}) : bar_(bar), saving_(limits) {}

  void ClearList() override {}
  void ItemAdded(const Item&) override {}
  int ProgressMax() override { return 100; }
  void SetProgress(int position) override;
  void ReportProblems(std::span<const Problem> problems) override;

  // An error that escaped the core, or a file that could not be saved.
  void ShowError(const std::string& text);
  // An item whose bytes could not be made when it was saved, or its file
  // written: each one as long as its code has not had its share, the rest
  // told by EndSaving.
  void ReportSaveProblem(const Problem& problem);
  // The problems of saving only counted, one per code.
  void EndSaving();
  void EndProgress() { bar_.Clear(); }

  const std::vector<Problem>& problems() const { return problems_; }
  // What the window would have shown.
  const std::vector<std::string>& messages() const { return messages_; }
  // What standard error shows: the same, with the system's reasons.
  const std::vector<std::string>& shown() const { return shown_; }

 private:
  void Add(const Problem& problem);

  ProgressBar bar_;
  ProblemTally saving_;
  std::vector<Problem> problems_;
  std::vector<std::string> messages_;
  std::vector<std::string> shown_;
};

}  // namespace quarrimo
