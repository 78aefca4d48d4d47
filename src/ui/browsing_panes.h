// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The three linked browsing panes of the main window: a drive chooser, a
// folder list and a file list filtered by a mask. Choosing a drive shows its
// folders, opening a folder lists its matching files, and moving the file
// pane to another folder moves the other two with it.

#include <QComboBox>
#include <QElapsedTimer>
#include <QListWidget>
#include <QString>
#include <QStringList>
#include <functional>
#include <stdexcept>

#include "ui/clicking_view.h"

namespace quarrimo {

class DirectoryListBox;
class FileListBox;

// Raised by BrowseToFile for a path that names no file: "Invalid file name - %s".
class InvalidFileName : public std::runtime_error {
 public:
  explicit InvalidFileName(const QString& path);
};

// The roots of the mounted file systems that are folders, as the system's
// mount table names them.
QStringList MountedFolderRoots();

// The mounted file systems (on Windows the drives); choosing one moves the
// folder list to its root. The root folder is always among them: in a chroot
// or a container the mount table may name no file system for "/" or for the
// folder shown, and such a folder is then shown on the root.
class DriveComboBox : public QComboBox {
  Q_OBJECT
 public:
  // `mounted` lists the roots to offer; tests give a mount table of their own.
  explicit DriveComboBox(QWidget* parent = nullptr, std::function<QStringList()> mounted = MountedFolderRoots);

  void SetDirList(DirectoryListBox* list);
  // Root of the drive shown, e.g. "/" or "/media/usb".
  QString Drive() const;
  // Shows the drive that holds `folder` (the deepest mount point above it).
  void FollowDirectory(const QString& folder);

 private:
  void Refill();
  int DriveOf(const QString& folder) const;
  void Chosen(int index);

  std::function<QStringList()> mounted_;
  DirectoryListBox* dir_list_ = nullptr;
};

// The chosen folder with its parents above it and its subfolders below;
// a double-click (or Enter) on a line opens that folder.
class DirectoryListBox : public QListWidget {
  Q_OBJECT
 public:
  explicit DirectoryListBox(QWidget* parent = nullptr);

  void SetFileList(FileListBox* list);
  void SetDriveCombo(DriveComboBox* combo) { drive_combo_ = combo; }
  QString Directory() const { return directory_; }
  // Moves to `folder` (made absolute); false when it is no readable folder,
  // in which case nothing changes.
  bool SetDirectory(const QString& folder);

 protected:
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  // Type-to-find by the folders' names: their indentation is no part of them.
  void keyboardSearch(const QString& search) override;

 private:
  void Refill();
  void OpenLine(QListWidgetItem* item);

  QString search_;
  QElapsedTimer search_timer_;

  QString directory_;
  FileListBox* file_list_ = nullptr;
  DriveComboBox* drive_combo_ = nullptr;
};

// The files of one folder whose names match the mask, sorted by name, with
// small icons; hidden and read-only files are listed too. A name too wide for
// the pane shows whole in its tooltip. Selecting a line is the user's choice
// of it (ui/clicking_view.h).
class FileListBox : public ClickingView<QListWidget> {
  Q_OBJECT
 public:
  explicit FileListBox(QWidget* parent = nullptr);

  void SetDirList(DirectoryListBox* list) { dir_list_ = list; }
  QString Directory() const { return directory_; }
  void SetDirectory(const QString& folder);
  QString Mask() const { return mask_; }
  void SetMask(const QString& mask);

  // Full path of the selected file in the system's own form (on Windows with
  // "\\"); empty when no file is selected.
  QString FileName() const;

  // Moves the panes to the folder of `path` and selects its file, without
  // counting as a user click. A file part with "*" or "?" becomes the mask;
  // a file that the mask hides becomes the mask itself. Throws
  // InvalidFileName when the file (or its folder) does not exist.
  void BrowseToFile(const QString& path);

 signals:
  // The user selected a line (mouse or keys).
  void Click();
  // A double-click anywhere in the pane, on a line or not, or Enter.
  void DblClick();

 protected:
  void EmitClick() override { emit Click(); }
  void EmitDblClick() override { emit DblClick(); }

 private:
  void Refill();
  bool SelectName(const QString& name);
  // The selected file's full path with "/" separators, as QDir makes it.
  QString SelectedPath() const;

  QString directory_;
  QString mask_ = QStringLiteral("*.swf");
  DirectoryListBox* dir_list_ = nullptr;
};

}  // namespace quarrimo
