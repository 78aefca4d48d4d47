#pragma once
// The command line's side of the core's front-end interface: it keeps the
// problems and messages of one open, shows the messages on stderr and draws a
// progress bar on a terminal.

#include <cstdio>
#include <string>
#include <vector>

#include "extract/front_end.h"

namespace quarrimo {

class CliFrontEnd : public FrontEnd {
 public:
  // `label` prefixes messages on stderr (the movie's path); `progress` says
  // whether to draw a bar on stderr.
  CliFrontEnd(std::string label, bool progress) : label_(std::move(label)), progress_(progress) {}
  ~CliFrontEnd() override { EndProgress(); }

  void ClearList() override {}
  void ItemAdded(const Item&) override {}
  int ProgressMax() override { return 100; }
  void SetProgress(int position) override;
  void ReportProblems(std::span<const Problem> problems) override;

  // An error that escaped the core, or a file that could not be saved.
  void ShowError(const std::string& text) { Report(text); }
  // An item whose bytes could not be made when it was saved.
  void ReportSaveProblem(const Problem& problem);
  void EndProgress();

  const std::vector<Problem>& problems() const { return problems_; }
  const std::vector<std::string>& messages() const { return messages_; }

 private:
  void Report(const std::string& text);

  std::string label_;
  bool progress_;
  bool bar_drawn_ = false;
  std::vector<Problem> problems_;
  std::vector<std::string> messages_;
};

}  // namespace quarrimo
