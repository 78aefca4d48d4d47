// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/presenter.h"

#include <QApplication>
#include <QCursor>
#include <QFileDialog>
#include <QMenu>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <limits>

#include "ui/texts.h"

namespace quarrimo {
namespace {

void RunBox(QMessageBox::Icon icon, const QString& title, const QString& text) {
  QMessageBox box(icon, title, text, QMessageBox::Ok, QApplication::activeWindow());
  box.setWindowModality(Qt::ApplicationModal);
  // exec runs a nested event loop, so timers and queued events are still handled while the caller
  // waits here.
  box.exec();
}

}  // namespace

// The title is the application name rather than a display name: Qt appends a
// display name to every window title, which would change the captions.
QString ApplicationTitle() { return QCoreApplication::applicationName(); }

void QtPresenter::ShowMessage(const QString& text) { RunBox(QMessageBox::NoIcon, ApplicationTitle(), text); }

void QtPresenter::ShowMessageBox(const QString& text, const QString& caption) {
  RunBox(QMessageBox::NoIcon, caption, text);
}

void QtPresenter::ShowError(const QString& text) { RunBox(QMessageBox::Critical, ApplicationTitle(), text); }

bool QtPresenter::AskYesNo(const QString& text, const QString& caption) {
  QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::Yes | QMessageBox::No,
                  QApplication::activeWindow());
  box.setDefaultButton(QMessageBox::No);
  box.setWindowModality(Qt::ApplicationModal);
  // Escape and the close button count as No, the only button with a rejecting role, so they give
  // false.
  return box.exec() == QMessageBox::Yes;
}

QString QtPresenter::RunFileDialog(QFileDialog& dialog) {
  if (dialog.exec() != QDialog::Accepted) return QString();
  // value(0) gives an empty string for an empty list, so the caller sees the same result as after
  // a cancel.
  return dialog.selectedFiles().value(0);
}

// popup returns while the menu is still open, so the menu must outlive this call.
void QtPresenter::Popup(QMenu& menu, const QPoint& screen_point) { menu.popup(screen_point); }

// Handlers run inside this call, those for clicks and keys included, so the caller's state may
// have changed when it returns.
void QtPresenter::ProcessQueuedMessages() { QCoreApplication::processEvents(); }

QPoint QtPresenter::CursorPos() { return QCursor::pos(); }

QString QtPresenter::ChooseFolder(QWidget* parent, const QString& caption, const QString& start) {
  return QFileDialog::getExistingDirectory(parent, caption, start);
}

Presenter::ReplaceAnswer QtPresenter::AskReplaceExisting(const QString& text, const QString& caption) {
  QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::NoButton, QApplication::activeWindow());
  QPushButton* replace = box.addButton(texts::ReplaceAll(), QMessageBox::AcceptRole);
  QPushButton* skip = box.addButton(texts::SkipExisting(), QMessageBox::AcceptRole);
  QPushButton* cancel = box.addButton(texts::Cancel(), QMessageBox::RejectRole);
  box.setDefaultButton(skip);  // a hasty Enter replaces nothing
  box.setEscapeButton(cancel);
  box.setWindowModality(Qt::ApplicationModal);
  box.exec();
  // For buttons added with their own text the result of exec is opaque, so the answer is found by
  // comparing pointers. The box owns the buttons, so they are valid only while it lives.
  if (box.clickedButton() == replace) return ReplaceAnswer::kReplaceAll;
  if (box.clickedButton() == skip) return ReplaceAnswer::kSkipExisting;
  return ReplaceAnswer::kCancel;
}

bool QtPresenter::ReportProgress(const QString& label, int done, int total) {
  constexpr qint64 kMomentMs = 500;  // work shorter than this shows no dialog
  if (!progress_) {
    progress_ = new QProgressDialog(label, texts::Cancel(), 0, total, QApplication::activeWindow());
    progress_->setWindowModality(Qt::ApplicationModal);
    // Shown here rather than by the dialog's own guess of the time left,
    // which waits again whenever the value is at its minimum.
    progress_->setMinimumDuration(std::numeric_limits<int>::max());
    // A walk's bar reaches its end before the walk does: the dialog stays
    // until EndProgress.
    progress_->setAutoReset(false);
    progress_->setAutoClose(false);
    if (offered_) progress_->addAction(offered_);
    progress_started_.start();
  }
  progress_->setValue(done);
  if (!progress_->isVisible() && !progress_->wasCanceled() && progress_started_.elapsed() >= kMomentMs)
    progress_->show();
  QCoreApplication::processEvents();
  return !progress_->wasCanceled();
}

void QtPresenter::EndProgress() {
  // Deleting null does nothing, so this may be called when no progress was reported. The null
  // afterwards makes the next run build a new dialog, with its own total and cancel flag.
  delete progress_;
  progress_ = nullptr;
}

void QtPresenter::OfferDuringProgress(QAction* action) { offered_ = action; }

}  // namespace quarrimo
