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
#include "ui_test_support.h"

namespace quarrimo::test {
namespace {

using MainWindowTest = WindowTest;

TEST_F(MainWindowTest, ComponentsSitWhereTheLayoutPutsThem) {
  Start();
  struct Place {
    const char* name;
    QRect geometry;  // in the client area; toolbar children inside ToolBar1
  };
  const Place places[] = {
      {"CoolBar1", {0, 0, 755, 38}},          {"ToolBar1", {9, 0, 738, 40}},
      {"SpeedButton2", {0, 2, 100, 30}},      {"CheckBox1", {100, 2, 13, 30}},
      {"ToolButton3", {113, 2, 8, 30}},       {"SpeedButton1", {121, 2, 40, 30}},
      {"ToolButton4", {161, 2, 8, 30}},       {"SpeedButton4", {169, 2, 42, 30}},
      {"ToolButton6", {211, 2, 8, 30}},       {"SpeedButton3", {219, 2, 30, 30}},
      {"DriveComboBox1", {0, 40, 145, 18}},   {"DirectoryListBox1", {0, 64, 145, 113}},
      {"FileListBox1", {0, 184, 145, 241}},   {"ListBox2", {0, 40, 145, 385}},
      {"Panel1", {152, 40, 457, 385}},        {"Image1", {0, 0, 33, 33}},
      {"ListBox1", {611, 40, 137, 385}},      {"StatusBar1", {0, 429, 755, 19}},
      {"ProgressBar1", {152, 432, 601, 15}},
  };
  for (const Place& p : places) {
    const auto* widget = form->findChild<QWidget*>(p.name);
    ASSERT_NE(widget, nullptr) << p.name;
    EXPECT_EQ(widget->geometry(), p.geometry) << p.name;
  }
  EXPECT_EQ(form->windowTitle(), "Quarrimo助手");
  EXPECT_EQ(form->centralWidget()->size(), QSize(755, 448));
  EXPECT_EQ(form->minimumSize(), form->maximumSize()) << "fixed size";
  EXPECT_FALSE(form->windowFlags() & Qt::WindowMaximizeButtonHint);
  EXPECT_TRUE(form->windowFlags() & Qt::WindowMinimizeButtonHint);
  EXPECT_EQ(form->font().pixelSize(), 12);
  EXPECT_EQ(form->font().families().front(), "SimSun");
  EXPECT_EQ(form->Image1->parentWidget()->parentWidget(), form->Panel1) << "the panel clips the picture";

  EXPECT_EQ(form->SpeedButton2->Glyph().size(), QSize(88, 35));
  EXPECT_EQ(form->SpeedButton1->Glyph().size(), QSize(37, 35));
  EXPECT_EQ(form->SpeedButton4->Glyph().size(), QSize(34, 35));
  EXPECT_EQ(form->SpeedButton3->Glyph().size(), QSize(30, 33));
  EXPECT_EQ(form->ListBox1->selectionMode(), QAbstractItemView::ExtendedSelection);
  EXPECT_EQ(form->ListBox1->ItemHeight(), 12);
  EXPECT_EQ(form->ProgressBar1->minimum(), 0);
  EXPECT_EQ(form->ProgressBar1->maximum(), 100);
  EXPECT_EQ(form->OpenDialog().nameFilters(), QStringList{"*.swf (*.swf)"});
}

TEST_F(MainWindowTest, MenuTreeHasItsCaptionsStatesAndShortcut) {
  Start();
  struct Entry {
    const char* menu;
    const char* item;
    QString caption;
    bool enabled;
  };
  const Entry entries[] = {
      {"File1", "Open1", "打开..", true},
      {"File1", "Saveas2", "另存为..", false},
      {"File1", "Exit1", "退出", true},
      {"tools1", "EXESWF1", "EXE->SWF", false},
      {"tools1", "SWFEXE1", "SWF->EXE", false},
      {"Options1", "Addtorightmenu1", " 集成到系统右键", true},
      {"Options1", "Deletefromrightmenu1", "从系统右键删除", true},
      {"Options1", "AllMedia1", "全部媒体", true},
      {"Help1", "Contents1", "内容", true},
      {"Help1", "About1", "关于...", true},
      {"PopupMenu1", "Saveas1", "另存为...", true},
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
  for (const QAction* top : form->MainMenu1->actions()) titles << top->text();
  EXPECT_EQ(titles, (QStringList{"文件", "查看", "工具", "设置", "帮助"}));
  EXPECT_EQ(form->Contents1->shortcut(), QKeySequence(Qt::Key_F1));
}

TEST_F(MainWindowTest, StartWithoutArgumentShowsTheCurrentFolderAndAnIdleWindow) {
  Start();
  EXPECT_EQ(form->FileListBox1->Directory(), QDir::currentPath());
  EXPECT_FALSE(form->ListBox1->isEnabled());
  EXPECT_FALSE(form->Saveas2->isEnabled());
  EXPECT_FALSE(form->SpeedButton4->isEnabled());
  EXPECT_TRUE(form->ListBox2->isHidden());
  EXPECT_FALSE(form->CheckBox1->isChecked());
  EXPECT_FALSE(form->CheckBox1->isEnabled());
  EXPECT_EQ(form->StatusBar1->PanelText(0), "");
  EXPECT_EQ(form->StatusBar1->PanelText(1), "");
  EXPECT_EQ(form->ProgressBar1->value(), 0);
  EXPECT_TRUE(form->ProgressBar1->isHidden()) << "the status bar's second panel can be seen";
  EXPECT_NE(form->Panel1->Hint(), "") << "the empty preview says what to do";
  EXPECT_FALSE(form->ZoomIn1->isEnabled());
  EXPECT_FALSE(form->PanDragging);
  EXPECT_TRUE(presenter.shown.empty());
}

TEST_F(MainWindowTest, StartWithAMovieElsewhereSelectsItWithoutOpeningIt) {
  ASSERT_TRUE(QDir(scratch.path()).mkdir("elsewhere"));
  const QString movie = WriteEmptyMovie("elsewhere/intro.swf");
  Start({movie, Path("second-is-ignored.swf")});
  EXPECT_EQ(form->DirectoryListBox1->Directory(), Path("elsewhere"));
  EXPECT_EQ(form->FileListBox1->FileName(), movie);
  EXPECT_EQ(form->StatusBar1->PanelText(0), "") << "selecting by argument is no user click";
  EXPECT_EQ(form->ListBox1->Count(), 0);
  EXPECT_FALSE(form->ListBox1->isEnabled());
  EXPECT_TRUE(presenter.shown.empty()) << "the second argument is not looked at";
}

TEST_F(MainWindowTest, StartWithANameTheMaskHidesMakesItTheMask) {
  QFile(Path("readme.txt")).open(QIODevice::WriteOnly);
  Start({Path("readme.txt")});
  EXPECT_EQ(form->FileListBox1->Mask(), "readme.txt");
  EXPECT_EQ(form->FileListBox1->FileName(), Path("readme.txt"));
}

TEST_F(MainWindowTest, StartWithAMissingFileShowsTheErrorAndTheWindowStillOpens) {
  Start({Path("missing.swf")});
  EXPECT_EQ(presenter.shown, (std::vector<Shown>{{"error", "Invalid file name - " + Path("missing.swf"), "Dormiset"}}));
  EXPECT_EQ(form->DirectoryListBox1->Directory(), scratch.path());
  form->show();
  EXPECT_TRUE(form->isVisible());
}

TEST_F(MainWindowTest, FileClickPutsTheFileNameIntoTheStatus) {
  WriteEmptyMovie("a.swf");
  WriteEmptyMovie("b.swf");
  Start({Path("a.swf")});
  form->show();
  QListWidget* files = form->FileListBox1;
  QTest::mouseClick(files->viewport(), Qt::LeftButton, {}, files->visualItemRect(files->item(1)).center());
  EXPECT_EQ(form->StatusBar1->PanelText(0), "b.swf");
}

TEST_F(MainWindowTest, OpeningAMovieWithoutMediaCompletesWithTheListDisabled) {
  Start({WriteEmptyMovie("plain.swf")});
  form->Run(&Tform1::FileListBox1DblClick);
  EXPECT_EQ(form->StatusBar1->PanelText(0), "Crack complete!");
  EXPECT_FALSE(form->ListBox1->isEnabled());
  EXPECT_FALSE(form->Saveas2->isEnabled());
  EXPECT_FALSE(form->SpeedButton4->isEnabled());
  EXPECT_TRUE(presenter.shown.empty());
}

TEST_F(MainWindowTest, OpenResultWithItemsSelectsAndPreviewsLineZero) {
  Start();
  AddItem("png", Encode(Filled(40, 30, Qt::blue), "PNG"), "1.png");
  AddItem("WAV", QByteArray("RIFF"), "2.WAV");
  form->HandleOpenResult(true);
  EXPECT_EQ(form->StatusBar1->PanelText(0), "1.png") << "line 0's text replaces Crack complete!";
  EXPECT_TRUE(form->ListBox1->isEnabled());
  EXPECT_EQ(form->ListBox1->ItemIndex(), 0);
  EXPECT_TRUE(form->ListBox1->Selected(0));
  EXPECT_EQ(form->Image1->size(), QSize(40, 30));
  EXPECT_TRUE(form->Saveas2->isEnabled());
  EXPECT_TRUE(form->SpeedButton4->isEnabled());
}

TEST_F(MainWindowTest, AFailedOpenAfterASuccessfulOneEmptiesAndDisablesEverything) {
  Start();
  AddItem("png", Encode(Filled(4, 4, Qt::red), "PNG"), "1.png");
  form->HandleOpenResult(true);
  ASSERT_TRUE(form->SpeedButton4->isEnabled());

  QFile text(Path("letter.swf"));
  ASSERT_TRUE(text.open(QIODevice::WriteOnly));
  text.write("Dear reader, this is no movie.");
  text.close();
  form->FileListBox1->BrowseToFile(Path("letter.swf"));
  form->Run(&Tform1::FileListBox1DblClick);

  EXPECT_EQ(presenter.shown, (std::vector<Shown>{{"box", kNotSwfFile, kMessageCaption}}));
  EXPECT_EQ(form->StatusBar1->PanelText(0), "wrong");
  EXPECT_EQ(form->ListBox1->Count(), 0);
  EXPECT_FALSE(form->ListBox1->isEnabled());
  EXPECT_FALSE(form->Saveas2->isEnabled());
  EXPECT_FALSE(form->SpeedButton4->isEnabled());
}

TEST_F(MainWindowTest, DoubleClickWithNoFileSelectedReportsTheFileAccessError) {
  Start();
  form->Run(&Tform1::FileListBox1DblClick);
  EXPECT_EQ(presenter.shown, (std::vector<Shown>{{"message", kFileAccessError, "Dormiset"}}));
  EXPECT_EQ(form->StatusBar1->PanelText(0), "wrong");
}

TEST_F(MainWindowTest, OpenFlowProcessesQueuedEventsBeforeTheListIsCleared) {
  Start({WriteEmptyMovie("plain.swf")});
  AddItem("WAV", QByteArray("RIFF"), "1.WAV");
  int lines_when_processing = -1;
  presenter.on_process = [&] { lines_when_processing = form->ListBox1->Count(); };
  form->Run(&Tform1::FileListBox1DblClick);
  EXPECT_EQ(lines_when_processing, 1);
  EXPECT_EQ(form->ListBox1->Count(), 0);
}

TEST_F(MainWindowTest, OpenCommandSelectsTheChosenFileOnly) {
  Start();
  const QString movie = WriteEmptyMovie("chosen.swf");
  presenter.answers.push_back(movie);
  form->Open1->trigger();
  ASSERT_EQ(presenter.dialogs.size(), 1u);
  EXPECT_EQ(presenter.dialogs[0].name, "OpenDialog1");
  EXPECT_EQ(form->FileListBox1->FileName(), movie);
  EXPECT_EQ(form->StatusBar1->PanelText(0), "") << "nothing is opened";

  form->SpeedButton1->click();  // cancelled: nothing changes
  EXPECT_EQ(presenter.dialogs.size(), 2u);
  EXPECT_EQ(form->FileListBox1->FileName(), movie);
}

TEST_F(MainWindowTest, ProgressBarFollowsTheWalkAndEndsAtZero) {
  Start();
  form->show();
  form->SetProgress(37);
  EXPECT_EQ(form->ProgressBar1->value(), 37);
  EXPECT_TRUE(form->ProgressBar1->isVisible());
  EXPECT_EQ(form->ProgressMax(), 100);
  form->SetProgress(0);
  EXPECT_EQ(form->ProgressBar1->value(), 0);
  EXPECT_FALSE(form->ProgressBar1->isVisible()) << "shown only while a movie is read";
}

TEST_F(MainWindowTest, ExitClosesTheWindow) {
  Start();
  form->show();
  form->Exit1->trigger();
  EXPECT_FALSE(form->isVisible());
  EXPECT_TRUE(Errors().empty());
}

}  // namespace
}  // namespace quarrimo::test
