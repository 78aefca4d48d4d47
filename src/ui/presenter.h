// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Everything the windows show that blocks or depends on the desktop goes
// through here: message boxes, the error box, the file dialogs, the pop-up
// menu, processing of queued events and the cursor position. The program
// uses QtPresenter; tests record instead of blocking.

#include <QElapsedTimer>
#include <QPoint>
#include <QPointer>
#include <QString>

class QAction;
class QFileDialog;
class QProgressDialog;
class QWidget;
class QMenu;

namespace quarrimo {

class Presenter {
 public:
  virtual ~Presenter() = default;

  // The plain message dialog: the text, one OK button, the application title.
  virtual void ShowMessage(const QString& text) = 0;
  // A message box with its own caption and one OK button, modal to the application.
  virtual void ShowMessageBox(const QString& text, const QString& caption) = 0;
  // The standard error box for an error that escaped a handler.
  virtual void ShowError(const QString& text) = 0;
  // A question with Yes and No, modal to the application; No is the default,
  // so a hasty Enter loses nothing. True for Yes.
  virtual bool AskYesNo(const QString& text, const QString& caption) = 0;
  // Runs an open or save dialog; the chosen file's full path, or an empty
  // string when the user cancelled.
  virtual QString RunFileDialog(QFileDialog& dialog) = 0;
  // Opens a pop-up menu at a point on the screen.
  virtual void Popup(QMenu& menu, const QPoint& screen_point) = 0;
  // Lets the window handle the events already queued (repaints above all).
  virtual void ProcessQueuedMessages() = 0;
  // The mouse cursor's position on the screen, read afresh each time.
  virtual QPoint CursorPos() = 0;

  // The folder dialog: the chosen folder, or an empty string when cancelled.
  virtual QString ChooseFolder(QWidget* parent, const QString& caption, const QString& start) = 0;
  // The one question before files are replaced.
  enum class ReplaceAnswer { kReplaceAll, kSkipExisting, kCancel };
  virtual ReplaceAnswer AskReplaceExisting(const QString& text, const QString& caption) = 0;
  // A progress dialog for long work: `done` of `total` steps (0 of 0: of no
  // known length); false once the user has cancelled (its button, Escape).
  // It shows once the work has taken half a second, and handles the
  // window's queued events at each call. EndProgress closes it.
  virtual bool ReportProgress(const QString& label, int done, int total) = 0;
  virtual void EndProgress() = 0;
  // An action of the window whose shortcut works in the progress dialog too
  // (Exit's Ctrl+Q): the dialog keeps the window's own input out of reach.
  virtual void OfferDuringProgress(QAction* action) = 0;
};

// The application title that the plain message dialog and the error box carry.
QString ApplicationTitle();

class QtPresenter : public Presenter {
 public:
  void ShowMessage(const QString& text) override;
  void ShowMessageBox(const QString& text, const QString& caption) override;
  void ShowError(const QString& text) override;
  bool AskYesNo(const QString& text, const QString& caption) override;
  QString RunFileDialog(QFileDialog& dialog) override;
  void Popup(QMenu& menu, const QPoint& screen_point) override;
  void ProcessQueuedMessages() override;
  QPoint CursorPos() override;
  QString ChooseFolder(QWidget* parent, const QString& caption, const QString& start) override;
  ReplaceAnswer AskReplaceExisting(const QString& text, const QString& caption) override;
  bool ReportProgress(const QString& label, int done, int total) override;
  void EndProgress() override;
  void OfferDuringProgress(QAction* action) override;
  // The dialog while it is there (shown or not yet), else null.
  QProgressDialog* ProgressDialog() const { return progress_; }

 private:
  QProgressDialog* progress_ = nullptr;
  QElapsedTimer progress_started_;
  QPointer<QAction> offered_;
};

}  // namespace quarrimo
