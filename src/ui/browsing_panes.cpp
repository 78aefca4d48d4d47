// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/browsing_panes.h"

#include <QApplication>

#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <QStorageInfo>
#include <QStyle>
#include <algorithm>

#include "ui/controls.h"
#include "ui/texts.h"

namespace quarrimo {
namespace {

// Keeps a drive list, a folder list and a file list on the same folder.
// DirectoryListBox::SetDirectory is the hub: it checks the folder, refills its own lines, then
// pushes the folder to the combo and the file list, neither of which calls back, so no loop
// arises. A chosen drive and BrowseToFile both go through it. The panes hold plain pointers to
// each other, set by SetDirList and SetFileList and tested for null before use. This role holds
// the full path behind a line's shortened or indented text.
constexpr int kPathRole = Qt::UserRole;

// A relative path is taken from `base`, or from the process's current folder while a pane has none
// yet. cleanPath resolves ".." and doubled slashes, so that equal folders compare equal as
// strings.
QString AbsoluteFrom(const QString& base, const QString& path) {
  const QDir dir(base.isEmpty() ? QDir::currentPath() : base);
  return QDir::cleanPath(dir.absoluteFilePath(path));
}

// True when `folder` lies on the file system mounted at `root`. A root ends
// in "/" when it is a whole tree ("/", on Windows "C:/"), otherwise it is a
// folder mounted on one ("/media/usb").
bool IsUnder(const QString& folder, const QString& root) {
  if (root.endsWith(u'/')) return folder.startsWith(root);
  // The added "/" keeps "/media/usb2" from counting as under "/media/usb".
  return folder == root || folder.startsWith(root + u'/');
}

// A name used as a mask must match only itself; "[" would start a set.
QString LiteralMask(const QString& name) {
  // "a[1].swf" becomes "a[[]1].swf", where "[[]" is a set holding just "[".
  QString mask = name;
  mask.replace(QStringLiteral("["), QStringLiteral("[[]"));
  return mask;
}

}  // namespace

InvalidFileName::InvalidFileName(const QString& path)
    : std::runtime_error(texts::InvalidFileName(path).toStdString()) {}

// ---------------------------------------------------------------- drives

QStringList MountedFolderRoots() {
  QStringList roots;
  for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
    // Containers bind-mount single files (resolv.conf, hosts); only folders are drives.
    if (volume.isValid() && volume.isReady() && QFileInfo(volume.rootPath()).isDir())
      roots.append(volume.rootPath());
  }
  return roots;
}

DriveComboBox::DriveComboBox(QWidget* parent, std::function<QStringList()> mounted)
    : QComboBox(parent), mounted_(std::move(mounted)) {
  Refill();
  // activated comes only from the user's choice, so the index changes made in code never reach
  // Chosen.
  connect(this, &QComboBox::activated, this, &DriveComboBox::Chosen);
}

void DriveComboBox::SetDirList(DirectoryListBox* list) {
  dir_list_ = list;
  if (list) list->SetDriveCombo(this);
}

QString DriveComboBox::Drive() const { return currentData(kPathRole).toString(); }

void DriveComboBox::Refill() {
  QStringList roots = mounted_();
  // The mount table often names the root too, hence the removal of duplicates after this.
  roots.append(QDir::rootPath());
  roots.removeDuplicates();
  std::sort(roots.begin(), roots.end());
  const QSignalBlocker quiet(this);
  clear();
  const QIcon icon = style()->standardIcon(QStyle::SP_DriveHDIcon);
  for (const QString& root : roots) addItem(icon, QDir::toNativeSeparators(root), root);
}

// Mount points nest, so the longest matching root wins: for "/media/usb/films", "/media/usb" (10
// characters) beats "/" (1). Gives -1 when no root matches.
int DriveComboBox::DriveOf(const QString& folder) const {
  int best = -1;
  qsizetype best_length = -1;
  for (int i = 0; i < count(); ++i) {
    const QString root = itemData(i, kPathRole).toString();
    if (IsUnder(folder, root) && root.size() > best_length) {
      best = i;
      best_length = root.size();
    }
  }
  return best;
}

void DriveComboBox::FollowDirectory(const QString& folder) {
  int drive = DriveOf(folder);
  if (drive < 0) {  // mounted after we looked (another drive on Windows)
    Refill();
    drive = DriveOf(folder);
  }
  const QSignalBlocker quiet(this);
  // Still -1 after the second look leaves the combo with no drive shown.
  setCurrentIndex(drive);
}

void DriveComboBox::Chosen(int index) {
  if (index >= 0 && dir_list_) dir_list_->SetDirectory(itemData(index, kPathRole).toString());
}

// ---------------------------------------------------------------- folders

DirectoryListBox::DirectoryListBox(QWidget* parent) : QListWidget(parent) {
  setItemDelegate(new FullTextTipDelegate(this));
  setSelectionMode(QAbstractItemView::SingleSelection);
  setIconSize(QSize(16, 16));
  setUniformItemSizes(true);
}

void DirectoryListBox::SetFileList(FileListBox* list) {
  file_list_ = list;
  if (list) list->SetDirList(this);
}

bool DirectoryListBox::SetDirectory(const QString& folder) {
  // Resolved against the folder shown now, so ".." moves up one level.
  const QString absolute = AbsoluteFrom(directory_, folder);
  if (!QFileInfo(absolute).isDir()) return false;
  directory_ = absolute;
  Refill();
  if (drive_combo_) drive_combo_->FollowDirectory(directory_);
  if (file_list_) file_list_->SetDirectory(directory_);
  return true;
}

void DirectoryListBox::Refill() {
  clear();
  const QIcon open_icon = style()->standardIcon(QStyle::SP_DirOpenIcon);
  const QIcon closed_icon = style()->standardIcon(QStyle::SP_DirIcon);

  // The chosen folder's parents from the root down, indented by depth.
  QStringList chain;
  // Climbs to the root, prepending as it goes, so "/media/usb" gives "/", "/media", "/media/usb".
  // A failed cdUp ends the climb as well.
  for (QDir dir(directory_);; ) {
    chain.prepend(dir.absolutePath());
    if (dir.isRoot() || !dir.cdUp()) break;
  }
  int depth = 0;
  for (const QString& path : chain) {
    // The root's fileName would be empty, so it shows its path instead.
    const QString name = QDir(path).isRoot() ? QDir::toNativeSeparators(path) : QFileInfo(path).fileName();
    auto* item = new QListWidgetItem(open_icon, QString(depth * 2, u' ') + name, this);
    item->setData(kPathRole, path);
    ++depth;
  }
  // The chosen folder is the last line only until its subfolders are added, so this has to come
  // before them.
  setCurrentRow(count() - 1);

  const QDir here(directory_);
  const QStringList children = here.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
  for (const QString& child : children) {
    // depth now equals the chain's length, which sets the subfolders one step deeper than the
    // chosen folder.
    auto* item = new QListWidgetItem(closed_icon, QString(depth * 2, u' ') + child, this);
    item->setData(kPathRole, here.filePath(child));
  }
}

void DirectoryListBox::OpenLine(QListWidgetItem* item) {
  // The path is a copy, so it outlives the item, which Refill deletes on a successful move. Do not
  // use `item` after this call. It is null for a double-click below the last line.
  if (item) SetDirectory(item->data(kPathRole).toString());
}

void DirectoryListBox::mouseDoubleClickEvent(QMouseEvent* event) {
  OpenLine(itemAt(event->position().toPoint()));
}

void DirectoryListBox::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    OpenLine(currentItem());
    return;
  }
  QListWidget::keyPressEvent(event);
}

// ---------------------------------------------------------------- files

FileListBox::FileListBox(QWidget* parent) : ClickingView(parent) {
  setItemDelegate(new FullTextTipDelegate(this));
  setSelectionMode(QAbstractItemView::SingleSelection);
  setIconSize(QSize(16, 16));
  setUniformItemSizes(true);
  SetRightPressSelects(true);
  connect(this, &QListWidget::itemSelectionChanged, this, [this] {
    const QListWidgetItem* item = currentItem();
    // The signal also comes when a selection is cleared, which is no choice.
    if (item && item->isSelected()) Chose();
  });
}

void FileListBox::SetDirectory(const QString& folder) {
  directory_ = AbsoluteFrom(directory_, folder);
  Refill();
}

void FileListBox::SetMask(const QString& mask) {
  mask_ = mask;
  Refill();
}

void FileListBox::Refill() {
  // Clearing the list can change the selection; under this guard Chose() reports no click for it.
  const ByCode by_code(*this);
  clear();
  const QDir dir(directory_, QString(), QDir::Name | QDir::IgnoreCase, QDir::Files | QDir::Hidden | QDir::System);
  // A mask may hold several patterns: "*.swf;*.exe" lists files that match either.
  const QStringList names = dir.entryList(mask_.split(u';', Qt::SkipEmptyParts));
  const QIcon icon = style()->standardIcon(QStyle::SP_FileIcon);
  for (const QString& name : names) new QListWidgetItem(icon, name, this);
}

QString FileListBox::SelectedPath() const {
  const QListWidgetItem* item = currentItem();
  // A current line can be unselected, so both are checked.
  if (!item || !item->isSelected()) return QString();
  return QDir(directory_).filePath(item->text());
}

QString FileListBox::FileName() const { return QDir::toNativeSeparators(SelectedPath()); }

bool FileListBox::SelectName(const QString& name) {
  const QList<QListWidgetItem*> found = findItems(name, Qt::MatchExactly | Qt::MatchCaseSensitive);
  if (found.isEmpty()) return false;
  const ByCode by_code(*this);
  setCurrentItem(found.front());
  found.front()->setSelected(true);
  scrollToItem(found.front());
  return true;
}

void FileListBox::BrowseToFile(const QString& path) {
  if (path.isEmpty()) return;
  // The selected file again, in whichever form its path comes (on Windows
  // "\\" from the user, "/" from Qt's dialogs and drops).
  const QString absolute = AbsoluteFrom(directory_, QDir::fromNativeSeparators(path));
  // Returns early so that the list is not refilled and the selection stays.
  if (absolute == SelectedPath()) return;
  const QFileInfo target(absolute);
  const QString folder = target.absolutePath();
  const QString file = target.fileName();

  // With a folder list linked, its SetDirectory moves this pane as well; without one, the folder
  // is only checked here and the move follows below.
  const bool moved = dir_list_ ? dir_list_->SetDirectory(folder) : QFileInfo(folder).isDir();
  if (!moved) throw InvalidFileName(path);
  if (!dir_list_) SetDirectory(folder);

  // Handled before the existence checks, since a pattern names no single file.
  if (file.contains(u'*') || file.contains(u'?')) {
    SetMask(file);
    return;
  }
  if (SelectName(file)) return;
  // By now the panes have moved to the folder, and they stay there when this throws; the mask is
  // still the old one.
  if (!target.exists() || target.isDir()) throw InvalidFileName(path);
  // The file exists but the mask hides it, so its own name becomes the mask and the refilled list
  // is searched again.
  SetMask(LiteralMask(file));
  if (!SelectName(file)) throw InvalidFileName(path);
}

}  // namespace quarrimo

namespace quarrimo {

// Letters typed in quick succession add up to one name; a letter typed on
// its own moves on to the next folder that starts with it.
void DirectoryListBox::keyboardSearch(const QString& search) {
  if (search.isEmpty() || count() == 0) return;
  // The timer is invalid until the first key, which therefore starts a new search.
  const bool fresh = !search_timer_.isValid() || search_timer_.elapsed() > QApplication::keyboardInputInterval();
  search_ = fresh ? search : search_ + search;
  search_timer_.restart();
  const int start = std::max(currentRow(), 0);
  // A longer prefix may still fit the current line: "m" then "e" stays on "media".
  const int step = fresh ? 1 : 0;  // a new search starts after the current line
  for (int k = 0; k < count(); ++k) {
    const int row = (start + step + k) % count();
    if (item(row)->text().trimmed().startsWith(search_, Qt::CaseInsensitive)) {
      setCurrentRow(row);
      return;
    }
  }
}

}  // namespace quarrimo
