// SPDX-License-Identifier: GPL-3.0-or-later
// The main window: its make-up, start-up with and without an argument, and
// the open flow with its result handling.
#include <QAbstractButton>
#include <QCheckBox>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTest>

#include "ui/browsing_panes.h"
#include "extract/messages.h"
#include "ui/controls.h"
#include "ui/problem_list.h"
#include "ui_test_support.h"

namespace quarrimo::test {
namespace {

using MainWindowTest = WindowTest;

// Looks each widget up by its object name and compares its rectangle with the table. The toolbar's
// children follow one another without gaps: 0 + 100 = 100, + 13 = 113, + 8 = 121, and so on to
// 219, so a changed width moves everything to its right. The cache list takes the same area as the
// drive box, folder list and file list together, from 40 down to 184 + 241 = 425.
TEST_F(MainWindowTest, ComponentsSitWhereTheLayoutPutsThem) {
  Start();
  struct Place {
    const char* name;
    QRect geometry;  // in the client area; toolbar children inside the toolbar
  };
  const Place places[] = {
      {"toolStrip", {0, 0, 755, 38}},        {"toolBar", {9, 0, 738, 40}},
      {"cacheButton", {0, 2, 100, 30}},      {"cacheShownBox", {100, 2, 13, 30}},
      {"cacheSeparator", {113, 2, 8, 30}},   {"openButton", {121, 2, 40, 30}},
      {"openSeparator", {161, 2, 8, 30}},    {"saveButton", {169, 2, 42, 30}},
      {"saveSeparator", {211, 2, 8, 30}},    {"helpButton", {219, 2, 30, 30}},
      {"driveBox", {0, 40, 145, 18}},        {"folderList", {0, 64, 145, 113}},
      {"fileList", {0, 184, 145, 241}},      {"cacheList", {0, 40, 145, 385}},
      {"preview", {152, 40, 457, 385}},      {"picture", {0, 0, 33, 33}},
      {"statusPanels", {0, 429, 755, 19}},
  };
  QWidget* client = form->centralWidget();
  for (const Place& p : places) {
    const auto* widget = form->findChild<QWidget*>(p.name);
    ASSERT_NE(widget, nullptr) << p.name;
    // These widgets are compared in their parent's coordinates, the rest after mapping to the
    // client area. The open button's (121, 2), for example, counts from the toolbar's corner,
    // which itself lies at x = 9.
    const bool inside = widget->parentWidget() == form->ui().toolBar || widget->objectName() == "picture" ||
                        widget->objectName() == "toolBar";
    const QRect rect = inside ? widget->geometry() : QRect(widget->mapTo(client, QPoint()), widget->size());
    EXPECT_EQ(rect, p.geometry) << p.name;
  }
  // The items' column: the kind filter over the table, the problems list under it.
  const QRect table(form->ui().itemTable->mapTo(client, QPoint()), form->ui().itemTable->size());
  const QRect filter(form->ui().kindFilter->mapTo(client, QPoint()), form->ui().kindFilter->size());
  const QRect problems(form->ui().problemList->mapTo(client, QPoint()), form->ui().problemList->size());
  // The union is the smallest rectangle around all three, so the column has to reach exactly from
  // 40 to 425, level with the preview beside it, and end at 616 + 139 = 755, the client's right
  // edge.
  EXPECT_EQ(QRect(616, 40, 139, 385), table | filter | problems);
  // QRect's bottom is the last row inside it, top + height - 1, so a strict comparison is enough
  // to rule out a shared row.
  EXPECT_LT(filter.bottom(), table.top());
  EXPECT_LT(table.bottom(), problems.top());
  // The progress bar lies over the status bar's second panel.
  const QRect bar(form->ui().progressBar->mapTo(client, QPoint()), form->ui().progressBar->size());
  // Only the corner is fixed here, not the size: level with the preview's left edge and 3 pixels
  // below the status bar's top at 429.
  EXPECT_EQ(bar.left(), 152);
  EXPECT_EQ(bar.top(), 432);

  EXPECT_EQ(form->windowTitle(), "Quarrimo助手");
  EXPECT_EQ(client->size(), QSize(755, 448)) << "the first size";
  EXPECT_NE(form->minimumSize(), form->maximumSize()) << "the window can be resized";
  EXPECT_TRUE(form->windowFlags() & Qt::WindowMaximizeButtonHint);
  EXPECT_TRUE(form->windowFlags() & Qt::WindowMinimizeButtonHint);
  EXPECT_EQ(form->font().pixelSize(), 12);
  // This is the family asked for, not the one the system found for it, so the check holds on a
  // machine without that font.
  EXPECT_EQ(form->font().families().front(), "SimSun");
  EXPECT_EQ(form->ui().picture->parentWidget()->parentWidget(), form->ui().preview) << "the panel clips the picture";

  // The glyph's size is its own and need not match the button's: this one is 88 by 35 on a button
  // of 100 by 30.
  EXPECT_EQ(form->ui().cacheButton->Glyph().size(), QSize(88, 35));
  EXPECT_EQ(form->ui().openButton->Glyph().size(), QSize(37, 35));
  EXPECT_EQ(form->ui().saveButton->Glyph().size(), QSize(34, 35));
  EXPECT_EQ(form->ui().helpButton->Glyph().size(), QSize(30, 33));
  EXPECT_EQ(form->ui().itemTable->selectionMode(), QAbstractItemView::ExtendedSelection);
  EXPECT_EQ(form->ui().itemTable->ItemHeight(), 12);
  EXPECT_EQ(form->ui().progressBar->minimum(), 0);
  EXPECT_EQ(form->ui().progressBar->maximum(), 100);
  EXPECT_EQ(form->OpenDialog().nameFilters(), QStringList{"*.swf (*.swf)"});
}

// Finds each action as a child of its menu by object name, then checks that the menu lists it too,
// because a QAction can be a menu's child without having been added to it. The enabled column is
// the state straight after start, with nothing open: saving is off, while the context menu's own
// save command stays on.
TEST_F(MainWindowTest, MenuTreeHasItsCaptionsStatesAndShortcut) {
  Start();
  struct Entry {
    const char* menu;
    const char* item;
    QString caption;
    bool enabled;
  };
  const Entry entries[] = {
      {"fileMenu", "openAction", "打开..", true},
      {"fileMenu", "saveAsAction", "另存为..", false},
      {"fileMenu", "exitAction", "退出", true},
      {"toolsMenu", "exeToSwfAction", "EXE->SWF", false},
      {"toolsMenu", "swfToExeAction", "SWF->EXE", false},
      {"settingsMenu", "addContextMenuAction", " 集成到系统右键", true},
      {"settingsMenu", "removeContextMenuAction", "从系统右键删除", true},
      {"settingsMenu", "allMediaAction", "全部媒体", true},
      {"helpMenu", "helpContentsAction", "内容", true},
      {"helpMenu", "aboutAction", "关于...", true},
      {"itemMenu", "itemSaveAsAction", "另存为...", true},
  };
  for (const Entry& e : entries) {
    const auto* menu = form->findChild<QMenu*>(e.menu);
    ASSERT_NE(menu, nullptr) << e.menu;
    const auto* action = menu->findChild<QAction*>(e.item);
    ASSERT_NE(action, nullptr) << e.item;
    EXPECT_TRUE(menu->actions().contains(action)) << e.item;
    EXPECT_EQ(action->text(), e.caption) << e.item;
    EXPECT_EQ(action->isEnabled(), e.enabled) << e.item;
  }
  QStringList titles;
  for (const QAction* top : form->ui().mainMenu->actions()) titles << top->text();
  // Comparing whole lists checks the order and the number of the menus as well as their titles.
  EXPECT_EQ(titles, (QStringList{"文件", "查看", "工具", "设置", "帮助"}));
  EXPECT_EQ(form->ui().helpContentsAction->shortcut(), QKeySequence(Qt::Key_F1));
}

// Sets down the idle state that the open tests depart from: nothing to save, nothing in the status
// panels, no progress bar and no boxes shown.
TEST_F(MainWindowTest, StartWithoutArgumentShowsTheCurrentFolderAndAnIdleWindow) {
  Start();
  EXPECT_EQ(form->ui().fileList->Directory(), QDir::currentPath());
  EXPECT_FALSE(form->ui().itemTable->isEnabled());
  EXPECT_FALSE(form->ui().saveAsAction->isEnabled());
  EXPECT_FALSE(form->ui().saveButton->isEnabled());
  EXPECT_TRUE(form->ui().cacheList->isHidden());
  EXPECT_FALSE(form->ui().cacheShownBox->isChecked());
  EXPECT_FALSE(form->ui().cacheShownBox->isEnabled());
  EXPECT_EQ(form->ui().statusPanels->PanelText(0), "");
  EXPECT_EQ(form->ui().statusPanels->PanelText(1), "");
  EXPECT_EQ(form->ui().progressBar->value(), 0);
  EXPECT_TRUE(form->ui().progressBar->isHidden()) << "the status bar's second panel can be seen";
  EXPECT_NE(form->ui().preview->Hint(), "") << "the empty preview says what to do";
  EXPECT_FALSE(form->ui().zoomInAction->isEnabled());
  EXPECT_FALSE(form->Dragging());
  EXPECT_TRUE(presenter.shown.empty());
}

// Both the folder and the file pane follow the argument, but the movie is only selected, so the
// list stays empty and disabled. The second path names a file that is never written, so looking at
// it would risk the kind of error a missing file gives.
TEST_F(MainWindowTest, StartWithAMovieElsewhereSelectsItWithoutOpeningIt) {
  ASSERT_TRUE(QDir(scratch.path()).mkdir("elsewhere"));
  const QString movie = WriteEmptyMovie("elsewhere/intro.swf");
  Start({movie, Path("second-is-ignored.swf")});
  EXPECT_EQ(form->ui().folderList->Directory(), Path("elsewhere"));
  EXPECT_EQ(form->ui().fileList->FileName(), QDir::toNativeSeparators(movie));
  EXPECT_EQ(form->ui().statusPanels->PanelText(0), "") << "selecting by argument is no user click";
  EXPECT_EQ(form->ui().itemTable->Count(), 0);
  EXPECT_FALSE(form->ui().itemTable->isEnabled());
  EXPECT_TRUE(presenter.shown.empty()) << "the second argument is not looked at";
}

TEST_F(MainWindowTest, StartWithANameTheMaskHidesMakesItTheMask) {
  // Opening for writing creates the file, and the temporary QFile closes it at the end of the
  // statement, so it exists, empty, before the window starts.
  QFile(Path("readme.txt")).open(QIODevice::WriteOnly);
  Start({Path("readme.txt")});
  EXPECT_EQ(form->ui().fileList->Mask(), "readme.txt");
  EXPECT_EQ(form->ui().fileList->FileName(), QDir::toNativeSeparators(Path("readme.txt")));
}

TEST_F(MainWindowTest, StartWithAMissingFileShowsTheErrorAndTheWindowStillOpens) {
  Start({Path("missing.swf")});
  // The vector is compared whole, so exactly one error may have been shown, with this text and
  // caption.
  EXPECT_EQ(presenter.shown, (std::vector<Shown>{{"error", "Invalid file name - " + Path("missing.swf"), "Dormiset"}}));
  EXPECT_EQ(form->ui().folderList->Directory(), scratch.path());
  form->show();
  EXPECT_TRUE(form->isVisible());
}

// Starts with the first file selected and clicks the second row, so the name in the status can
// only come from the click. The panel gets the bare name, not the full path.
TEST_F(MainWindowTest, FileClickPutsTheFileNameIntoTheStatus) {
  WriteEmptyMovie("a.swf");
  WriteEmptyMovie("b.swf");
  Start({Path("a.swf")});
  form->show();
  QListWidget* files = form->ui().fileList;
  QTest::mouseClick(files->viewport(), Qt::LeftButton, {}, files->visualItemRect(files->item(1)).center());
  EXPECT_EQ(form->ui().statusPanels->PanelText(0), "b.swf");
}

TEST_F(MainWindowTest, OpeningAMovieWithoutMediaCompletesWithTheListDisabled) {
  Start({WriteEmptyMovie("plain.swf")});
  form->Run(&MainWindow::OpenChosenFile);
  EXPECT_EQ(form->ui().statusPanels->PanelText(0), "Crack complete!");
  EXPECT_FALSE(form->ui().itemTable->isEnabled());
  EXPECT_FALSE(form->ui().saveAsAction->isEnabled());
  EXPECT_FALSE(form->ui().saveButton->isEnabled());
  EXPECT_TRUE(presenter.shown.empty());
}

TEST_F(MainWindowTest, OpenResultWithItemsSelectsAndPreviewsLineZero) {
  Start();
  AddItem("png", Encode(Filled(40, 30, Qt::blue), "PNG"), "1.png");
  AddItem("WAV", QByteArray("RIFF"), "2.WAV");
  form->HandleOpenResult(true);
  EXPECT_EQ(form->ui().statusPanels->PanelText(0), "1.png") << "line 0's text replaces Crack complete!";
  EXPECT_TRUE(form->ui().itemTable->isEnabled());
  EXPECT_EQ(form->ui().itemTable->ItemIndex(), 0);
  EXPECT_TRUE(form->ui().itemTable->Selected(0));
  EXPECT_EQ(form->ui().picture->size(), QSize(40, 30));
  EXPECT_TRUE(form->ui().saveAsAction->isEnabled());
  EXPECT_TRUE(form->ui().saveButton->isEnabled());
}

TEST_F(MainWindowTest, AFailedOpenAfterASuccessfulOneEmptiesAndDisablesEverything) {
  Start();
  AddItem("png", Encode(Filled(4, 4, Qt::red), "PNG"), "1.png");
  form->HandleOpenResult(true);
  // Makes sure that everything was enabled first, otherwise the disabled state at the end would
  // prove nothing about the failed open.
  ASSERT_TRUE(form->ui().saveButton->isEnabled());

  // The name fits the movie mask, so the file can be selected and is refused for its contents
  // alone.
  QFile text(Path("letter.swf"));
  ASSERT_TRUE(text.open(QIODevice::WriteOnly));
  text.write("Dear reader, this is no movie.");
  // Closing writes out what QFile still buffers, so that the window reads the whole text.
  text.close();
  form->ui().fileList->BrowseToFile(Path("letter.swf"));
  form->Run(&MainWindow::OpenChosenFile);

  EXPECT_EQ(presenter.shown, (std::vector<Shown>{{"box", kNotSwfFile, kMessageCaption}}));
  EXPECT_EQ(form->ui().statusPanels->PanelText(0), "wrong");
  EXPECT_EQ(form->ui().itemTable->Count(), 0);
  EXPECT_FALSE(form->ui().itemTable->isEnabled());
  EXPECT_FALSE(form->ui().saveAsAction->isEnabled());
  EXPECT_FALSE(form->ui().saveButton->isEnabled());
}

// With no argument no file is selected, and the open flow reports that as a plain message, not as
// the box used for a file that is no movie. The status reads the same in both cases.
TEST_F(MainWindowTest, DoubleClickWithNoFileSelectedReportsTheFileAccessError) {
  Start();
  form->Run(&MainWindow::OpenChosenFile);
  EXPECT_EQ(presenter.shown, (std::vector<Shown>{{"message", kFileAccessError, "Dormiset"}}));
  EXPECT_EQ(form->ui().statusPanels->PanelText(0), "wrong");
}

// The presenter's hook runs when the open flow lets queued events through, and notes how many
// lines the list holds then. Seeing 1 means that the old line was still there; the movie has no
// media, so the list ends at 0.
TEST_F(MainWindowTest, OpenFlowProcessesQueuedEventsBeforeTheListIsCleared) {
  Start({WriteEmptyMovie("plain.swf")});
  AddItem("WAV", QByteArray("RIFF"), "1.WAV");
  // No real count is negative, so a value still at -1 would show that the hook never ran. A later
  // run overwrites an earlier one, so the last count is the one checked.
  int lines_when_processing = -1;
  presenter.on_process = [&] { lines_when_processing = form->ui().itemTable->Count(); };
  form->Run(&MainWindow::OpenChosenFile);
  EXPECT_EQ(lines_when_processing, 1);
  EXPECT_EQ(form->ui().itemTable->Count(), 0);
}

TEST_F(MainWindowTest, OpenCommandSelectsTheChosenFileOnly) {
  Start();
  const QString movie = WriteEmptyMovie("chosen.swf");
  // One answer for two dialogs: the first takes it, and the second finds none left and counts as
  // cancelled.
  presenter.answers.push_back(movie);
  form->ui().openAction->trigger();
  ASSERT_EQ(presenter.dialogs.size(), 1u);
  EXPECT_EQ(presenter.dialogs[0].name, "openDialog");
  EXPECT_EQ(form->ui().fileList->FileName(), QDir::toNativeSeparators(movie));
  EXPECT_EQ(form->ui().statusPanels->PanelText(0), "") << "nothing is opened";

  form->ui().openButton->click();  // cancelled: nothing changes
  EXPECT_EQ(presenter.dialogs.size(), 2u);
  EXPECT_EQ(form->ui().fileList->FileName(), QDir::toNativeSeparators(movie));
}

// The bar's range is 0 to 100, so 37 is stored as it is. Zero both resets the value and hides the
// bar.
TEST_F(MainWindowTest, ProgressBarFollowsTheWalkAndEndsAtZero) {
  Start();
  // isVisible is false for any child of a window that is not shown, so without this the first
  // visibility check would fail and the last would pass whatever the bar did.
  form->show();
  form->SetProgress(37);
  EXPECT_EQ(form->ui().progressBar->value(), 37);
  EXPECT_TRUE(form->ui().progressBar->isVisible());
  EXPECT_EQ(form->ProgressMax(), 100);
  form->SetProgress(0);
  EXPECT_EQ(form->ui().progressBar->value(), 0);
  EXPECT_FALSE(form->ui().progressBar->isVisible()) << "shown only while a movie is read";
}

TEST_F(MainWindowTest, ExitClosesTheWindow) {
  Start();
  // Shown first, so that the window being invisible afterwards is the work of the exit command.
  form->show();
  form->ui().exitAction->trigger();
  EXPECT_FALSE(form->isVisible());
  EXPECT_TRUE(Errors().empty());
}

}  // namespace
}  // namespace quarrimo::test
