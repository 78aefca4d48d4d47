#pragma once
// A front end that records what the core asked of it.

#include <string>
#include <vector>

#include "swf/front_end.h"

namespace quarrimo::test {

struct ShownMessage {
  std::string text;
  std::string caption;  // empty for the plain message dialog
  bool operator==(const ShownMessage&) const = default;
};

class RecordingFrontEnd : public FrontEnd {
 public:
  void ClearList() override {
    lines.clear();
    ++clears;
  }
  void AppendLine(const std::string& text) override { lines.push_back(text); }
  int ProgressMax() override { return maximum; }
  void SetProgress(int position) override { progress.push_back(position); }
  void ShowMessage(const std::string& text) override { messages.push_back({text, ""}); }
  void ShowMessageBox(const std::string& text, const std::string& caption) override {
    messages.push_back({text, caption});
  }

  int maximum = 100;
  int clears = 0;
  std::vector<std::string> lines;
  std::vector<int> progress;
  std::vector<ShownMessage> messages;
};

}  // namespace quarrimo::test
