#include "ui/presenter.h"

#include <QApplication>
#include <QCursor>
#include <QFileDialog>
#include <QMenu>
#include <QMessageBox>

namespace quarrimo {
namespace {

void RunBox(QMessageBox::Icon icon, const QString& title, const QString& text) {
  QMessageBox box(icon, title, text, QMessageBox::Ok, QApplication::activeWindow());
  box.setWindowModality(Qt::ApplicationModal);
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
  return box.exec() == QMessageBox::Yes;
}

QString QtPresenter::RunFileDialog(QFileDialog& dialog) {
  if (dialog.exec() != QDialog::Accepted) return QString();
  return dialog.selectedFiles().value(0);
}

void QtPresenter::Popup(QMenu& menu, const QPoint& screen_point) { menu.popup(screen_point); }

void QtPresenter::ProcessQueuedMessages() { QCoreApplication::processEvents(); }

QPoint QtPresenter::CursorPos() { return QCursor::pos(); }

}  // namespace quarrimo
