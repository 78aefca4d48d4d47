#pragma once
// The command line's side of the core's front-end interface: it keeps the
// list lines and the messages of one open, and draws a progress bar on a
// terminal.

#include <cstdio>
#include <string>
#include <vector>

#include "swf/front_end.h"

namespace quarrimo {

class CliFrontEnd : public FrontEnd {
 public:
  // `label` prefixes messages on stderr (the movie's path); `progress` says
  // whether to draw a bar on stderr.
  CliFrontEnd(std::string label, bool progress) : label_(std::move(label)), progress_(progress) {}
  ~CliFrontEnd() override { EndProgress(); }

  void ClearList() override { lines_.clear(); }
  void AppendLine(const std::string& text) override { lines_.push_back(text); }
  int ProgressMax() override { return 100; }
  void SetProgress(int position) override;
  void ShowMessage(const std::string& text) override { Report(text); }
  void ShowMessageBox(const std::string& text, const std::string&) override { Report(text); }

  // An error that escaped the core, shown as the window's error box would.
  void ShowError(const std::string& text) { Report(text); }
  void EndProgress();

  const std::vector<std::string>& lines() const { return lines_; }
  const std::vector<std::string>& messages() const { return messages_; }

 private:
  void Report(const std::string& text);

  std::string label_;
  bool progress_;
  bool bar_drawn_ = false;
  std::vector<std::string> lines_;
  std::vector<std::string> messages_;
};

}  // namespace quarrimo
