// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The help window: a fixed, read-only text about the tool. Created hidden at
// start; closing it only hides it, so it comes back as the user left it.

#include <QDialog>
#include <QStringList>

class QPlainTextEdit;

namespace quarrimo {

class HelpWindow : public QDialog {
  Q_OBJECT
 public:
  explicit HelpWindow(QWidget* main_window);

  // The lines of the help text, as helpText holds them.
  static QStringList HelpLines();

  // The read-only text.
  QPlainTextEdit* Text() const { return text_; }

 private:
  QPlainTextEdit* text_ = nullptr;
};

}  // namespace quarrimo
