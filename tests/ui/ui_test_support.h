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
#include <QImage>
#include <QMenu>
#include <QTemporaryDir>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "extract/catalogue.h"
#include "swf_builder.h"
#include "ui/form1.h"
#include "ui/presenter.h"

namespace quarrimo::test {

struct Shown {
  QString kind;  // "message" (plain dialog), "box" (own caption) or "error" (error box)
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
  QString RunFileDialog(QFileDialog& dialog) override {
    dialogs.push_back({dialog.objectName(), dialog.nameFilters().join(";;")});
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

  std::vector<Shown> shown;
  struct DialogRun {
    QString name;
    QString filter;
  };
  std::vector<DialogRun> dialogs;
  std::deque<QString> answers;  // what the next file dialogs return; none left = cancel
  struct PopupRun {
    QString menu;
    QPoint at;
  };
  std::vector<PopupRun> popups;
  int processed = 0;
  std::function<void()> on_process;
  std::deque<QPoint> cursor;  // positions read in turn; the last one stays
  int cursor_reads = 0;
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
    form = std::make_unique<Tform1>(presenter, StartupInfo{Path("quarrimo").toStdString(), arguments});
  }

  QString Path(const QString& name) const { return scratch.filePath(name); }

  // A movie without media, written into the scratch folder.
  QString WriteEmptyMovie(const QString& name) {
    const QString path = Path(name);
    WriteBytes(path, SwfBuilder().Tag(1, {}).End().Fws());
    return path;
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
  std::unique_ptr<Tform1> form;
};

}  // namespace quarrimo::test
