#pragma once
// The help window: a fixed, read-only text about the tool. Created hidden at
// start; closing it only hides it, so it comes back as the user left it.

#include <QDialog>
#include <QStringList>

class QPlainTextEdit;

namespace quarrimo {

class TForm5 : public QDialog {
  Q_OBJECT
 public:
  explicit TForm5(QWidget* main_window);

  // The lines of the help text, as Memo1 holds them.
  static QStringList HelpLines();

  QPlainTextEdit* Memo1 = nullptr;
};

}  // namespace quarrimo
