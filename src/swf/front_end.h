#pragma once
// What the core asks of whatever shows its work: the window, the command
// line, or a test. The core never talks to a screen directly.

#include <string>

namespace quarrimo {

class FrontEnd {
 public:
  virtual ~FrontEnd() = default;

  // The resource list (ListBox1 in the window).
  virtual void ClearList() = 0;
  virtual void AppendLine(const std::string& text) = 0;

  // The progress bar (ProgressBar1). The walk reads the maximum each time it
  // sets the position.
  virtual int ProgressMax() = 0;
  virtual void SetProgress(int position) = 0;

  // The plain message dialog: the text, one OK button, the application title.
  virtual void ShowMessage(const std::string& text) = 0;
  // A message box with its own caption ("消息") and one OK button.
  virtual void ShowMessageBox(const std::string& text, const std::string& caption) = 0;
};

}  // namespace quarrimo
