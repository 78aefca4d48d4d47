// SPDX-License-Identifier: GPL-3.0-or-later
// Saving many items at once: 全部另存为… and 保存选中项… write into one folder
// exactly the files the command line's -o writes (extract/item_files.h),
// and a drag out of the item table makes those files on demand.
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>
#include <filesystem>
#include <new>
#include <optional>

#include "extract/item_bytes.h"
#include "extract/item_files.h"
#include "extract/messages.h"
#include "platform/cancellation.h"
#include "platform/file_io.h"
#include "platform/utf8_path.h"
#include "ui/browsing_panes.h"
#include "ui/controls.h"
#include "ui/item_table.h"
#include "ui/main_window.h"
#include "ui/presenter.h"
#include "ui/qt_path.h"
#include "ui/texts.h"

namespace quarrimo {
namespace fs = std::filesystem;

// Every saveable item in movie order with the name -o gives it, those of
// `rows` (all when empty) kept. An item that -o does not save (of an
// unknown format, or made empty) takes no name, as there.
std::vector<MainWindow::PlannedFile> MainWindow::PlanFiles(const fs::path& folder, const std::vector<int>& rows) const {
  std::vector<PlannedFile> plan;
  ItemFiles names;
  const std::vector<Item>& items = catalogue_.ResourceItems();
  std::size_t next = 0;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const Item& item = items[i];
    if (!item.Saveable() || (item.bytes.Deferred() && item.bytes.KnownSize() == 0u)) continue;
    const std::string name = names.NameFor(item.line);
    if (!rows.empty()) {
      while (next < rows.size() && static_cast<std::size_t>(rows[next]) < i) ++next;
      if (next == rows.size() || static_cast<std::size_t>(rows[next]) != i) continue;
    }
    plan.push_back({i, name, folder / PathFromUtf8(name)});
  }
  return plan;
}

// Writes the planned files into `folder` (no folder below it is reached
// through a link); returns how many were written, or -1 when the user
// cancelled before any decision was made.
int MainWindow::WriteFiles(const fs::path& folder, const std::vector<PlannedFile>& plan, ExistingFile existing,
                           bool show_progress) {
  const std::vector<Item>& items = catalogue_.ResourceItems();
  ItemFolder into(SaveFolder::Make(folder));
  int written = 0;
  const int total = static_cast<int>(plan.size());
  int k = 0;
  // An item that takes long to make (a picture with alpha) can be cancelled
  // while it is made: it is then not saved, nor are those after it.
  std::optional<CancelScope> cancel;
  if (show_progress) cancel.emplace([&] { return GoOn(texts::Saving(), k, total); });
  for (; k < total; ++k) {
    if (show_progress && !GoOn(texts::Saving(), k, total)) break;
    const Item& item = items[plan[static_cast<std::size_t>(k)].item];
    Bytes made;
    std::vector<ByteView> made_pieces;
    std::vector<Problem> notices;  // what the saved item lacks
    try {
      const SavedItem saved =
          into.Save(plan[static_cast<std::size_t>(k)].name, existing, [&]() -> std::span<const ByteView> {
            if (!item.bytes.Deferred()) return item.bytes.Pieces();
            made = MakeWithin(item.bytes, limits_.item_making_ms, &notices);
            made_pieces.assign(1, ByteView(made));
            return made_pieces;
          });
      if (saved == SavedItem::kWritten) ++written;
      for (const Problem& notice : notices) AddProblem(notice);
    } catch (ProblemError& e) {
      // This item is lost (damaged data found only now, a name taken since
      // the question, a file that cannot be written); the others are still
      // saved, unless nothing more can be written there (a full disk, a
      // read-only file system), which ends the saving and its box tells.
      const Problem& problem =
          e.problem().AtTag(item.origin.tag).AtOffset(item.origin.offset).Of(item.origin.character);
      AddProblem(problem);
      if (EndsSaving(problem)) {
        if (show_progress) presenter_.EndProgress();
        throw;
      }
    } catch (const std::bad_alloc&) {
      // Making this item took more than the system had left: it alone is lost.
      AddProblem(Problem(LimitCode::kOutOfMemory)
                     .AtTag(item.origin.tag)
                     .AtOffset(item.origin.offset)
                     .Of(item.origin.character));
    } catch (...) {
      // A file that cannot be written (a full disk, a folder gone) ends the
      // saving; the error box tells why.
      if (show_progress) presenter_.EndProgress();
      throw;
    }
  }
  if (show_progress) presenter_.EndProgress();
  return written;
}

void MainWindow::SaveAllCommand() { SaveItems({}); }

void MainWindow::SaveSelectedCommand() {
  const std::vector<int> rows = ui_.itemTable->SelectedRows();
  if (!rows.empty()) SaveItems(rows);
}

void MainWindow::SaveItems(const std::vector<int>& rows) {
  if (catalogue_.ItemCount() == 0) return;
  const QString start = last_folder_.isEmpty() ? MovieFolder() : last_folder_;
  const QString chosen = presenter_.ChooseFolder(this, texts::ChooseSaveFolder(), start);
  if (chosen.isEmpty()) return;
  last_folder_ = chosen;
  const std::vector<PlannedFile> plan = PlanFiles(ToPath(chosen), rows);

  // One question for every file that is there already.
  int existing = 0;
  QString first;
  for (const PlannedFile& file : plan) {
    std::error_code error;
    if (!fs::exists(fs::symlink_status(file.file, error))) continue;
    if (existing++ == 0) first = QDir(chosen).relativeFilePath(FromPath(file.file));
  }
  ExistingFile policy = ExistingFile::kRefuse;  // a file that appears meanwhile is left alone
  if (existing > 0) {
    switch (presenter_.AskReplaceExisting(texts::ReplaceExistingQuestion(existing, first), texts::ConfirmReplace())) {
      case Presenter::ReplaceAnswer::kReplaceAll: policy = ExistingFile::kReplace; break;
      case Presenter::ReplaceAnswer::kSkipExisting: policy = ExistingFile::kSkip; break;
      case Presenter::ReplaceAnswer::kCancel: return;
    }
  }
  int written = 0;
  RunBusy([&] { written = WriteFiles(ToPath(chosen), plan, policy, /*show_progress=*/true); });
  if (quit_after_work_) return;
  ui_.statusPanels->SetPanelText(0, texts::SavedFiles(written));
}

// ---------------------------------------------------------------- drag and drop

// The dragged items' files are made when the drag starts, in a private
// folder that goes with the window.
QMimeData* MainWindow::DragFiles(const std::vector<int>& rows) {
  if (busy_) return nullptr;  // no drag from a list that long work is filling
  if (!drag_folder_) drag_folder_ = std::make_unique<QTemporaryDir>();
  if (!drag_folder_->isValid()) return nullptr;
  // Each drag in a folder of its own, so that names never meet.
  const QString folder = drag_folder_->filePath(QString::number(++drags_));
  if (!QDir().mkpath(folder)) return nullptr;
  const std::vector<PlannedFile> plan = PlanFiles(ToPath(folder), rows);
  WriteFiles(ToPath(folder), plan, ExistingFile::kReplace, /*show_progress=*/false);
  QList<QUrl> urls;
  for (const PlannedFile& file : plan) {
    // An embedded movie's items travel in their "<id>/" folder.
    const QString relative = QDir(folder).relativeFilePath(FromPath(file.file));
    const QString top = folder + u'/' + relative.section(u'/', 0, 0);
    const QUrl url = QUrl::fromLocalFile(top);
    if (!urls.contains(url) && QFileInfo::exists(top)) urls << url;
  }
  if (urls.isEmpty()) return nullptr;
  auto* files = new QMimeData;
  files->setUrls(urls);
  return files;
}

namespace {
QString DroppedMovie(const QMimeData* data) {
  if (!data || !data->hasUrls()) return {};
  for (const QUrl& url : data->urls())
    if (url.isLocalFile() && url.toLocalFile().endsWith(QStringLiteral(".swf"), Qt::CaseInsensitive))
      return url.toLocalFile();
  return {};
}
}  // namespace

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
  if (!DroppedMovie(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

// A movie dropped on the window is shown in the file pane and opened.
void MainWindow::dropEvent(QDropEvent* event) {
  const QString movie = DroppedMovie(event->mimeData());
  if (movie.isEmpty() || busy_) return;
  event->acceptProposedAction();
  Guarded([&] {
    ui_.fileList->BrowseToFile(movie);
    OpenMovie(ToPath(movie));
  });
}

}  // namespace quarrimo
