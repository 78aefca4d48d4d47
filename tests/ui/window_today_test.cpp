// The window as users work it today: resized and restored, its title, the
// item table's columns, sorting and filter, the problems list in place of
// boxes, and the mode switch that lists the open movie again.
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QScreen>
#include <QSplitter>
#include <QTest>
#include <QTreeWidget>

#include "ui/browsing_panes.h"
#include "ui/controls.h"
#include "ui/item_table.h"
#include "ui/preview.h"
#include "ui_test_support.h"

namespace quarrimo::test {
namespace {

using WindowTodayTest = WindowTest;

int Width(const QWidget* w) { return w->width(); }

// The preview takes what the window gains; the panes beside it keep their
// widths. Size, place, splitters and fitting come back in the next window.
TEST_F(WindowTodayTest, ResizesIntoThePreviewAndComesBackAsLeft) {
  Start();
  form->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  const int left = Width(form->ui().fileList);
  const int right = Width(form->ui().itemTable);
  const int preview = Width(form->ui().preview);
  form->resize(form->width() + 300, form->height() + 200);
  QTRY_COMPARE(Width(form->ui().preview), preview + 300);
  EXPECT_EQ(Width(form->ui().fileList), left);
  EXPECT_EQ(Width(form->ui().itemTable), right);
  EXPECT_EQ(form->ui().preview->height(), 385 + 200);

  form->ui().mainSplitter->setSizes({200, 500, 300});
  const QList<int> panes = form->ui().mainSplitter->sizes();
  form->ui().fitAction->trigger();
  const QSize size = form->size();
  form->close();

  Start();
  form->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  EXPECT_EQ(form->size(), size);
  EXPECT_EQ(form->ui().mainSplitter->sizes(), panes);
  EXPECT_TRUE(form->ui().fitAction->isChecked());
  EXPECT_TRUE(form->ui().preview->Fitting());
}

// A saved place that no screen shows any more is not restored: the window
// opens at its first size, centred.
TEST_F(WindowTodayTest, AGeometryOffEveryScreenIsIgnored) {
  Start();
  form->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  const QRect first = form->geometry();
  form->move(first.topLeft() + QPoint(50000, 50000));
  form->close();
  Start();
  EXPECT_EQ(form->centralWidget()->size(), QSize(755, 448)) << "the first size";
  EXPECT_TRUE(form->screen()->availableGeometry().contains(form->geometry())) << "centred on the screen";
}

// "<movie> - Quarrimo助手" while a movie is open, the name alone otherwise.
TEST_F(WindowTodayTest, TheTitleNamesTheOpenMovie) {
  WriteBytes(Path("broken.swf"), {'X', 'Y', 'Z', 9, 0, 0, 0, 0});
  const QString pictures = WritePictureMovie("pictures.swf", {{4, 4}});
  Start();
  EXPECT_EQ(form->windowTitle(), "Quarrimo助手");
  OpenInFilePane(pictures);
  EXPECT_EQ(form->windowTitle(), "pictures.swf - Quarrimo助手");
  OpenInFilePane(Path("broken.swf"));
  ASSERT_EQ(presenter.shown.size(), 1u) << presenter.shown.front();
  EXPECT_EQ(form->windowTitle(), "Quarrimo助手") << "a failed open leaves no movie open";
}

// The columns after the line, each sorting its own way, and the first one
// back to movie order; the filter shows one family of kinds.
TEST_F(WindowTodayTest, TheTableHasItsColumnsSortsAndFilters) {
  Start();
  ItemFacts picture;
  picture.width = 640;
  picture.height = 400;
  ItemFacts sound;
  sound.rate = 11025;
  sound.samples = 11025 * 3;
  ItemFacts short_sound;
  short_sound.rate = 44100;
  short_sound.samples = 22050;
  const auto add = [this](std::string line, ItemKind kind, std::size_t size, ItemFacts facts) {
    form->ItemAdded(form->catalogue().Add(
        Item{std::move(line), kind, ItemBytes(std::vector<std::uint8_t>(size)), {}, std::move(facts)}));
  };
  add("1a21.JPG", ItemKind::kJpeg, 3 * 1024 * 1024 / 2, picture);
  add("2.WAV", ItemKind::kWav, 500, sound);
  add("3.bin", ItemKind::kBinary, 2048, {});
  add("4.MP3", ItemKind::kMp3, 1000, short_sound);
  form->ui().itemTable->setEnabled(true);
  form->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  form->ui().mainSplitter->setSizes({145, 100, 600});  // every column in view
  ItemTable& table = *form->ui().itemTable;
  const QAbstractItemModel& model = *table.model();
  ASSERT_EQ(model.columnCount(), 5);
  QStringList headers;
  for (int c = 0; c < 5; ++c) headers << model.headerData(c, Qt::Horizontal).toString();
  EXPECT_EQ(headers, (QStringList{"名称", "类型", "大小", "尺寸", "时长"}));
  const auto row = [&](int r) {
    QStringList cells;
    for (int c = 0; c < 5; ++c) cells << model.index(r, c).data().toString();
    return cells;
  };
  EXPECT_EQ(row(0), (QStringList{"1a21.JPG", "jpg", "1.5 MB", "640 × 400", ""}));
  EXPECT_EQ(row(1), (QStringList{"2.WAV", "WAV", "500 字节", "", "0:03.0"}));
  EXPECT_EQ(row(2), (QStringList{"3.bin", "bin", "2.0 KB", "", ""}));
  EXPECT_EQ(row(3), (QStringList{"4.MP3", "MP3", "1000 字节", "", "0:00.5"}));

  const auto column = [&](int c) {
    QStringList cells;
    for (int r = 0; r < model.rowCount(); ++r) cells << model.index(r, 0).data().toString();
    static_cast<void>(c);
    return cells;
  };
  struct Sort {
    int column;
    QStringList order;
  };
  const Sort sorts[] = {
      {2, {"2.WAV", "4.MP3", "3.bin", "1a21.JPG"}},  // by size, not by its text
      {4, {"1a21.JPG", "3.bin", "4.MP3", "2.WAV"}},  // by duration, equal ones in movie order
      {0, {"1a21.JPG", "2.WAV", "3.bin", "4.MP3"}},  // movie order again
  };
  for (const Sort& s : sorts) {
    table.SortBy(s.column);
    EXPECT_EQ(column(s.column), s.order) << "column " << s.column;
    EXPECT_EQ(table.horizontalHeader()->sortIndicatorSection(), s.column);
  }
  // Rows are named by their place in the movie whatever the view shows.
  table.SortBy(2);
  table.SelectOnly(3);
  EXPECT_EQ(table.ItemIndex(), 3);
  EXPECT_EQ(table.ViewRow(3), 1);
  table.SortBy(0);

  form->ui().kindFilter->setCurrentIndex(2);  // 声音
  EXPECT_EQ(model.rowCount(), 2);
  form->ui().kindFilter->setCurrentIndex(4);  // 数据
  ASSERT_EQ(model.rowCount(), 1);
  EXPECT_EQ(model.index(0, 0).data().toString(), "3.bin");
  form->ui().kindFilter->setCurrentIndex(0);
  EXPECT_EQ(model.rowCount(), 4);
  EXPECT_EQ(form->ui().kindFilter->count(), 5);
  EXPECT_EQ(form->ui().kindFilter->itemText(1), "图片");
}

// Skipped tags go into the problems list with their code, place and text,
// counted in the status bar, without a box; the described boxes stay.
TEST_F(WindowTodayTest, ProblemsAreListedNotBoxed) {
  Start();
  SwfBuilder movie;
  movie.LongTag(21, Concat({U16(1), ToVector(Encode(Filled(4, 4, Qt::red), "PNG"))}));
  movie.Tag(20, {7, 0});  // a lossless bitmap cut short
  movie.Tag(6, {9});      // a JPEG cut short
  WriteBytes(Path("damaged.swf"), movie.End().Fws());
  OpenInFilePane(Path("damaged.swf"));
  EXPECT_TRUE(presenter.shown.empty()) << presenter.shown.front();
  const QTreeWidget& problems = *form->ui().problemList;
  ASSERT_EQ(problems.topLevelItemCount(), 2);
  EXPECT_EQ(problems.topLevelItem(0)->text(0), "tag-truncated");
  EXPECT_EQ(problems.topLevelItem(0)->text(1), "标签 20");
  EXPECT_FALSE(problems.topLevelItem(0)->text(2).isEmpty());
  EXPECT_EQ(form->ui().statusPanels->PanelText(3), "2 个问题");
  EXPECT_EQ(form->ui().itemTable->Count(), 1);

  // The refusals keep their boxes, and the list goes with the movie.
  WriteBytes(Path("not.swf"), {'X', 'Y', 'Z', 9, 0, 0, 0, 0});
  OpenInFilePane(Path("not.swf"));
  ASSERT_EQ(presenter.shown.size(), 1u);
  EXPECT_EQ(presenter.shown[0].text, "这个文件不是SWF文件");
  EXPECT_EQ(problems.topLevelItemCount(), 0);
  EXPECT_EQ(form->ui().statusPanels->PanelText(3), "");
}

// Switching 全部媒体 lists the open movie again at once, keeps the selected
// line when the new list has it, and the status bar shows the mode.
TEST_F(WindowTodayTest, SwitchingTheModeListsTheOpenMovieAgain) {
  Start();
  const Bytes movie = SwfBuilder()
                          .Tag(87, Concat({U16(1), U32(0), Text("twelve bytes")}))
                          .LongTag(21, Concat({U16(2), ToVector(Encode(Filled(4, 4, Qt::red), "PNG"))}))
                          .End()
                          .Fws();
  WriteBytes(Path("mixed.swf"), movie);
  OpenInFilePane(Path("mixed.swf"));
  EXPECT_EQ(form->ui().statusPanels->PanelText(2), "模式：默认");
  ASSERT_EQ(form->ui().itemTable->Count(), 1);
  EXPECT_EQ(form->ui().itemTable->Line(0), "2a21.PNG");

  form->ui().allMediaAction->trigger();
  EXPECT_EQ(form->ui().statusPanels->PanelText(2), "模式：全部媒体");
  ASSERT_EQ(form->ui().itemTable->Count(), 2);
  EXPECT_EQ(form->ui().itemTable->Line(0), "1.BIN");
  EXPECT_EQ(form->ui().itemTable->ItemIndex(), 1) << "the selected line stays selected";
  EXPECT_EQ(form->ui().statusPanels->PanelText(0), "2a21.PNG");
  EXPECT_TRUE(form->ui().preview->HasPicture());

  form->ui().allMediaAction->trigger();
  EXPECT_EQ(form->ui().itemTable->Count(), 1);
  EXPECT_EQ(form->ui().itemTable->ItemIndex(), 0);
}

// A click on the picture gives the preview the keyboard.
TEST_F(WindowTodayTest, AClickOnThePictureGivesItTheKeyboard) {
  Start({WritePictureMovie("pictures.swf", {{300, 300}})});
  form->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  form->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  form->Run(&MainWindow::OpenChosenFile);
  form->ui().fileList->setFocus();
  QTest::mousePress(form->ui().picture, Qt::LeftButton, {}, QPoint(5, 5));
  QTest::mouseRelease(form->ui().picture, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_TRUE(form->ui().preview->hasFocus());
}

// Typing a folder's name finds it in the folder pane, whatever its indentation.
TEST_F(WindowTodayTest, TypingAFoldersNameFindsIt) {
  for (const char* folder : {"alpha", "beta", "bravo"}) ASSERT_TRUE(QDir(scratch.path()).mkdir(folder));
  Start();
  form->ui().folderList->SetDirectory(scratch.path());
  DirectoryListBox& folders = *form->ui().folderList;
  folders.setCurrentRow(0);
  QTest::keyClicks(&folders, "br");
  ASSERT_NE(folders.currentItem(), nullptr);
  EXPECT_EQ(folders.currentItem()->text().trimmed(), "bravo");
  QTest::qWait(QApplication::keyboardInputInterval() + 50);
  QTest::keyClicks(&folders, "A");
  EXPECT_EQ(folders.currentItem()->text().trimmed(), "alpha");
}

}  // namespace
}  // namespace quarrimo::test
