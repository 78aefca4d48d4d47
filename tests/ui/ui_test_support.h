// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Support for the window tests: a presenter that records what the windows
// show instead of blocking, a window fixture in a scratch folder, and small
// image files made with Qt's own writers.

#include <gtest/gtest.h>

#include "qt_printers.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QMenu>
#include <QProgressDialog>
#include <QTemporaryDir>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "extract/catalogue.h"
#include "swf_builder.h"
#include "ui/browsing_panes.h"
#include "ui/controls.h"
#include "ui/item_table.h"
#include "ui/main_window.h"
#include "ui/presenter.h"
#include "ui/preview.h"

namespace quarrimo::test {

struct Shown {
  QString kind;  // "message" (plain dialog), "box" (own caption), "error" (error box) or "question" (Yes/No)
  QString text;
  QString caption;
  bool operator==(const Shown&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Shown& s) {
  return out << s.kind.toStdString() << " [" << s.caption.toStdString() << "] " << s.text.toStdString();
}

class RecordingPresenter : public Presenter {
 public:
  void ShowMessage(const QString& text) override { shown.push_back({"message", text, ApplicationTitle()}); }
  void ShowMessageBox(const QString& text, const QString& caption) override {
    shown.push_back({"box", text, caption});
  }
  void ShowError(const QString& text) override { shown.push_back({"error", text, ApplicationTitle()}); }
  bool AskYesNo(const QString& text, const QString& caption) override {
    shown.push_back({"question", text, caption});
    if (replies.empty()) return false;  // No, the default
    const bool yes = replies.front();
    replies.pop_front();
    return yes;
  }
  QString RunFileDialog(QFileDialog& dialog) override {
    dialogs.push_back({dialog.objectName(), dialog.nameFilters().join(";;"), dialog.directory().absolutePath(),
                       QFileInfo(dialog.selectedFiles().value(0)).fileName()});
    if (run_dialogs) return QtPresenter().RunFileDialog(dialog);
    if (answers.empty()) return QString();  // cancelled
    QString answer = answers.front();
    answers.pop_front();
    return answer;
  }
  void Popup(QMenu& menu, const QPoint& screen_point) override { popups.push_back({menu.objectName(), screen_point}); }
  void ProcessQueuedMessages() override {
    ++processed;
    if (on_process) on_process();
  }
  QPoint CursorPos() override {
    ++cursor_reads;
    if (cursor.size() > 1) {
      const QPoint p = cursor.front();
      cursor.pop_front();
      return p;
    }
    return cursor.empty() ? QPoint() : cursor.front();
  }

  QString ChooseFolder(QWidget*, const QString&, const QString& start) override {
    folder_starts.push_back(start);
    if (folders.empty()) return QString();  // cancelled
    QString folder = folders.front();
    folders.pop_front();
    return folder;
  }
  ReplaceAnswer AskReplaceExisting(const QString& text, const QString& caption) override {
    shown.push_back({"replace", text, caption});
    return replace_answer;
  }
  bool ReportProgress(const QString& label, int done, int total) override {
    ++progress_reports;
    if (real_progress) {
      // The program's own dialog, for a test to drive with its keys and button.
      const bool go_on = real.ReportProgress(label, done, total);
      if (on_progress) on_progress(real.ProgressDialog());
      return go_on && !real.ProgressDialog()->wasCanceled();
    }
    return cancel_at < 0 || done < cancel_at;
  }
  void EndProgress() override {
    ++progress_ends;
    real.EndProgress();
  }
  void OfferDuringProgress(QAction* action) override { real.OfferDuringProgress(action); }

  std::vector<Shown> shown;
  struct DialogRun {
    QString name;
    QString filter;
    QString folder;  // where the dialog starts
    QString offered;  // the file name it offers
  };
  std::vector<DialogRun> dialogs;
  std::deque<QString> answers;  // what the next file dialogs return; none left = cancel
  std::deque<bool> replies;     // answers to the next questions, true = Yes; none left = No
  bool run_dialogs = false;     // run the file dialogs for real, for a test to drive with keys
  struct PopupRun {
    QString menu;
    QPoint at;
  };
  std::vector<PopupRun> popups;
  int processed = 0;
  std::function<void()> on_process;
  std::deque<QPoint> cursor;  // positions read in turn; the last one stays
  int cursor_reads = 0;
  std::deque<QString> folders;  // what the next folder dialogs return; none left = cancel
  std::vector<QString> folder_starts;
  ReplaceAnswer replace_answer = ReplaceAnswer::kCancel;
  int cancel_at = -1;  // the step at which the user cancels the progress dialog; -1 never
  bool real_progress = false;  // show the real progress dialog instead
  QtPresenter real;
  std::function<void(QProgressDialog*)> on_progress;  // after each report to the real dialog
  int progress_reports = 0;
  int progress_ends = 0;
};

inline QByteArray Encode(const QImage& image, const char* format) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, format);
  return bytes;
}

inline QImage Filled(int width, int height, QColor colour) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(colour);
  return image;
}

// 1 × 1, one red pixel: Qt reads GIF but does not write it.
inline QByteArray RedPixelGif() {
  static const unsigned char bytes[] = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0,       //
                                        0xff, 0, 0, 0, 0, 0,                                         //
                                        0x2c, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x44, 0x01, 0, 0x3b};
  return QByteArray(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

inline std::vector<std::uint8_t> ToVector(const QByteArray& bytes) { return {bytes.begin(), bytes.end()}; }

inline QByteArray ReadAll(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll();
}

inline void WriteBytes(const QString& path, const std::vector<std::uint8_t>& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
}

// A window started in its own scratch folder. "setting.ini" sits beside the
// pretend executable, so the start leaves the desktop integration alone.
class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(scratch.isValid());
    QFile marker(Path("setting.ini"));
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
  }

  void Start(const QStringList& arguments = {}) {
    form = std::make_unique<MainWindow>(presenter, StartupInfo{Path("quarrimo").toStdString(), arguments});
  }

  QString Path(const QString& name) const { return scratch.filePath(name); }

  // A movie without media, written into the scratch folder.
  QString WriteEmptyMovie(const QString& name) {
    const QString path = Path(name);
    WriteBytes(path, SwfBuilder().Tag(1, {}).End().Fws());
    return path;
  }

  // A movie of PNG pictures of the given sizes in DefineBitsJPEG2 tags, each
  // of its own colour; its lines are "1a21.PNG", "2a21.PNG"…
  QString WritePictureMovie(const QString& name, const std::vector<QSize>& sizes) {
    SwfBuilder movie;
    std::uint16_t id = 0;
    for (const QSize& size : sizes) {
      const QImage picture = Filled(size.width(), size.height(), QColor::fromHsv(id * 60 % 360, 200, 220));
      movie.LongTag(21, Concat({U16(++id), ToVector(Encode(picture, "PNG"))}));
    }
    const QString path = Path(name);
    WriteBytes(path, movie.End().Fws());
    return path;
  }

  // Selects the movie in the file pane and opens it, as a double-click does.
  void OpenInFilePane(const QString& path) {
    form->ui().fileList->BrowseToFile(path);
    form->Run(&MainWindow::OpenChosenFile);
  }

  // Selects line `line` of the item list alone and previews it, as a click does.
  void SelectLine(int line) {
    form->ui().itemTable->SelectOnly(line);
    form->Run(&MainWindow::ItemChosen);
  }

  // Adds one item to the catalogue and tells the window, as the walk does.
  void AddItem(const std::string& kind, const QByteArray& bytes, const std::string& line) {
    ItemKind k = ItemKind::kNone;
    for (const ItemKind candidate : {ItemKind::kJpeg, ItemKind::kPng, ItemKind::kGif, ItemKind::kBitmap,
                                     ItemKind::kWav, ItemKind::kMp3})
      if (KindText(candidate) == kind) k = candidate;
    form->ItemAdded(form->catalogue().Add(Item{line, k, ItemBytes(ToVector(bytes)), {}}));
  }

  std::vector<Shown> Errors() const {
    std::vector<Shown> errors;
    for (const Shown& s : presenter.shown)
      if (s.kind == "error") errors.push_back(s);
    return errors;
  }

  QTemporaryDir scratch;
  RecordingPresenter presenter;
  std::unique_ptr<MainWindow> form;
};

// A started window whose full-mode choice, which is the user's and kept
// across windows, is left as it was found.
class FullModeWindowTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    Start();
  }
  void TearDown() override {
    if (form->ui().allMediaAction->isChecked()) form->ui().allMediaAction->trigger();
  }
};

}  // namespace quarrimo::test
