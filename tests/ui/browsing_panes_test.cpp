// SPDX-License-Identifier: GPL-3.0-or-later
// The browsing panes: listing, linking, the selected file's path and BrowseToFile.
#include <gtest/gtest.h>

#include "qt_printers.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QTest>

#include "ui/browsing_panes.h"

namespace quarrimo {
namespace {

// Creates an empty file, or empties an existing one; the destructor closes it. A failed ASSERT
// leaves only this function, so the calling test carries on with the failure recorded.
void Touch(const QString& path) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
}

// Texts come in row order, so comparing the result checks the sorting as well as the contents.
QStringList Lines(const QListWidget& list) {
  QStringList lines;
  for (int i = 0; i < list.count(); ++i) lines << list.item(i)->text();
  return lines;
}

// Three linked panes over a small real folder tree. The drive chooser is tied to the folder pane
// and the folder pane to the file pane, so tests move one and check that the others follow.
class PanesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(root.isValid());
    // A folder whose name fits the file mask: it must show up in the folder pane and stay out of
    // the file pane. mkpath makes "movies" on the way.
    ASSERT_TRUE(QDir(root.path()).mkpath("movies/sub.swf"));
    ASSERT_TRUE(QDir(root.path()).mkpath("other"));
    for (const char* name : {"b.swf", "A.swf", "c.SWF", ".hidden.swf", "locked.swf", "notes.txt", "x[1].txt"})
      Touch(Folder() + "/" + name);
    // No write permission is left, yet the file has to be listed like the others.
    QFile::setPermissions(Folder() + "/locked.swf", QFileDevice::ReadOwner | QFileDevice::ReadGroup);
    Touch(root.filePath("other/far.swf"));
    drives.SetDirList(&folders);
    folders.SetFileList(&files);
    // Comes after the linking, so that this one call brings the file pane to the folder too.
    folders.SetDirectory(Folder());
    // Mouse tests need laid-out rows to aim at, and the height leaves empty space below the last
    // file for the double click there.
    for (QWidget* pane : std::initializer_list<QWidget*>{&folders, &files}) {
      pane->resize(200, 300);
      pane->show();
    }
  }

  QString Folder() const { return root.filePath("movies"); }

  // Declared first and so destroyed last: the folder is deleted once the panes are gone.
  QTemporaryDir root;
  DriveComboBox drives;
  DirectoryListBox folders;
  FileListBox files;
};

// Of the seven files made, the two .txt ones fall to the mask, while "c.SWF" passes "*.swf"
// because case does not count.
TEST_F(PanesTest, FilePaneListsMatchingFilesSortedByNameHiddenAndReadOnlyIncluded) {
  EXPECT_EQ(Lines(files), (QStringList{".hidden.swf", "A.swf", "b.swf", "c.SWF", "locked.swf"}));
  EXPECT_EQ(files.Mask(), "*.swf");
  EXPECT_EQ(files.FileName(), "") << "nothing is selected yet";
}

TEST_F(PanesTest, FolderPaneShowsParentsAndSubfoldersAndOpensOneOnDoubleClick) {
  // The list runs from the parents down to the shown folder, then its subfolders. With a single
  // subfolder, "movies" is therefore the second line from the end. Texts are trimmed so that
  // indentation does not matter.
  const QStringList lines = Lines(folders);
  ASSERT_GE(lines.size(), 2);
  EXPECT_EQ(lines.back().trimmed(), "sub.swf");
  EXPECT_EQ(lines[lines.size() - 2].trimmed(), "movies");
  EXPECT_EQ(folders.currentRow(), lines.size() - 2) << "the chosen folder is highlighted";

  QListWidgetItem* sub = folders.item(folders.count() - 1);
  // The event goes to the viewport because visualItemRect gives viewport coordinates.
  QTest::mouseDClick(folders.viewport(), Qt::LeftButton, {}, folders.visualItemRect(sub).center());
  EXPECT_EQ(folders.Directory(), Folder() + "/sub.swf");
  EXPECT_EQ(files.Directory(), Folder() + "/sub.swf");
  EXPECT_EQ(files.count(), 0);
}

// Whatever the machine's mount table says: the drive shown holds the folder,
// it is the one the system names for the folder where it names one, and
// picking it again moves the panes to its root.
TEST_F(PanesTest, DriveChooserFollowsTheFolderAndMovesItToTheDriveRoot) {
  // Empty when the system knows no mount for the folder; the exact comparison below is then
  // skipped and only the prefix check counts.
  const QString named = QStorageInfo(Folder()).rootPath();
  ASSERT_FALSE(drives.Drive().isEmpty());
  EXPECT_TRUE(Folder().startsWith(drives.Drive())) << drives.Drive().toStdString();
  if (!named.isEmpty()) {
    EXPECT_EQ(drives.Drive(), named);
  }
  // The signal is emitted by hand since the index stays the same; a combo box sends activated even
  // when the user picks the current entry.
  emit drives.activated(drives.currentIndex());  // the user picks the drive again
  EXPECT_EQ(folders.Directory(), drives.Drive());
  EXPECT_EQ(files.Directory(), drives.Drive());
}

// In a chroot or a container the mount table may name no file system for
// "/" or for the folder shown; the folder is then on the nearest named mount
// above it, or on the root (on Windows the system's drive, which holds the
// scratch folder; its other drives stand for the other file systems).
TEST_F(PanesTest, DriveChooserWhenTheMountTableDoesNotNameTheFolder) {
  struct Case {
    const char* name;
    QStringList mounted;
    QString drive;
  };
  const QString top = root.path();
  const QString system_root = QDir::rootPath();
  ASSERT_TRUE(top.startsWith(system_root)) << top.toStdString();
#ifdef Q_OS_WIN
  const QStringList others{"D:/", "E:/"};
#else
  const QStringList others{"/proc", "/dev"};
#endif
  // In the sibling case, a mount at top + "-other" begins with the same characters as the folder's
  // path without holding it, so a plain text prefix is not enough and the root must win. In the
  // last case top lies above top + "/movies" and is the answer.
  const Case cases[] = {
      {"empty mount table", {}, system_root},
      {"only other file systems (a chroot)", others, system_root},
      {"a sibling that shares the name's start", {system_root, top + "-other"}, system_root},
      {"the nearest named mount above the folder", {others.front(), top}, top},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The lambda stands in for the system's mount table. It holds c by reference, which is fine as
    // the chooser lives only for this pass of the loop.
    DriveComboBox chooser(nullptr, [&] { return c.mounted; });
    DirectoryListBox dirs;
    FileListBox list;
    chooser.SetDirList(&dirs);
    dirs.SetFileList(&list);
    ASSERT_TRUE(dirs.SetDirectory(Folder()));
    EXPECT_EQ(chooser.Drive(), c.drive);
    emit chooser.activated(chooser.currentIndex());
    EXPECT_EQ(dirs.Directory(), c.drive);
    EXPECT_EQ(list.Directory(), c.drive);
  }
}

TEST_F(PanesTest, BrowseToFileMovesThePanesAndSelectsWithoutAUserClick) {
  // Click stands for the user's own choice, so the spy must stay at zero while code makes the
  // selection.
  QSignalSpy clicks(&files, &FileListBox::Click);
  const QString far = root.filePath("other/far.swf");
  files.BrowseToFile(far);
  EXPECT_EQ(folders.Directory(), root.filePath("other"));
  EXPECT_EQ(files.FileName(), QDir::toNativeSeparators(far));
  EXPECT_EQ(clicks.count(), 0);

  // The same path again changes nothing: a file made since is not listed.
  Touch(root.filePath("other/new.swf"));
  files.BrowseToFile(far);
  EXPECT_EQ(Lines(files), QStringList{"far.swf"});
  // An empty path is ignored as well: the earlier selection survives.
  files.BrowseToFile("");
  EXPECT_EQ(files.FileName(), QDir::toNativeSeparators(far));
}

TEST_F(PanesTest, BrowseToFileRules) {
  struct Case {
    const char* name;
    QString path;
    QString mask;      // the file pane's mask afterwards
    QString selected;  // FileName() afterwards
  };
  const QString dir = Folder();
  // A bracket opens a character set in a mask, so "x[1].txt" taken as a mask would match "x1.txt"
  // and miss the file itself. Writing "[" as the set "[[]" makes it literal. A path with a
  // wildcard names no single file, hence the empty selection.
  const Case cases[] = {
      {"listed file", dir + "/b.swf", "*.swf", dir + "/b.swf"},
      {"relative to the shown folder", "A.swf", "*.swf", dir + "/A.swf"},
      {"name the mask hides", dir + "/notes.txt", "notes.txt", dir + "/notes.txt"},
      {"name with a set bracket", dir + "/x[1].txt", "x[[]1].txt", dir + "/x[1].txt"},
      {"wildcard becomes the mask", dir + "/*.txt", "*.txt", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from the default mask, because the one before may have left its own behind.
    files.SetMask("*.swf");
    files.BrowseToFile(c.path);
    EXPECT_EQ(files.Mask(), c.mask);
    EXPECT_EQ(files.FileName(), QDir::toNativeSeparators(c.selected));
  }
  // Relies on the wildcard case being last in the table, as its mask is still in force here.
  EXPECT_EQ(Lines(files), (QStringList{"notes.txt", "x[1].txt"})) << "the wildcard mask lists its files";
}

TEST_F(PanesTest, BrowseToMissingFileFailsWithItsPathAfterMovingToItsFolder) {
  const QString missing = root.filePath("other/gone.swf");
  // Caught by hand rather than with EXPECT_THROW, so that the message can be compared; it carries
  // the full path.
  try {
    files.BrowseToFile(missing);
    FAIL() << "no error";
  } catch (const InvalidFileName& e) {
    EXPECT_EQ(QString::fromUtf8(e.what()), "Invalid file name - " + missing);
  }
  // The panes move before the file is looked for, so they stay in the new folder after the
  // failure.
  EXPECT_EQ(folders.Directory(), root.filePath("other"));

  // Two other ways to fail: the folder does not exist, or the path names a folder instead of a
  // file.
  for (const QString& bad : {root.filePath("nowhere/x.swf"), root.filePath("other")}) {
    EXPECT_THROW(files.BrowseToFile(bad), InvalidFileName) << bad.toStdString();
  }
}

TEST_F(PanesTest, UserSelectionIsAClickAndDoubleClickIsReportedAnywhere) {
  QSignalSpy clicks(&files, &FileListBox::Click);
  QSignalSpy double_clicks(&files, &FileListBox::DblClick);
  // Row 2 is "b.swf", after ".hidden.swf" and "A.swf".
  QTest::mouseClick(files.viewport(), Qt::LeftButton, {}, files.visualItemRect(files.item(2)).center());
  EXPECT_EQ(clicks.count(), 1);
  EXPECT_EQ(files.FileName(), QDir::toNativeSeparators(Folder() + "/b.swf"));
  QTest::mouseClick(files.viewport(), Qt::LeftButton, {}, files.visualItemRect(files.item(2)).center());
  EXPECT_EQ(clicks.count(), 2) << "a click on the selected line is still a click";

  // Three pixels above the viewport's bottom edge there is no item, so the signal cannot depend on
  // one being hit.
  QTest::mouseDClick(files.viewport(), Qt::LeftButton, {}, QPoint(5, files.viewport()->height() - 3));
  EXPECT_EQ(double_clicks.count(), 1) << "below the last line";
}

}  // namespace
}  // namespace quarrimo
