// SPDX-License-Identifier: GPL-3.0-or-later
// The window as users work it today: resized and restored, its title, the
// item table's columns, sorting and filter, the problems list in place of
// boxes, the movie's header in the status bar, and the mode switch that
// lists the open movie again.
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QScreen>
#include <QSplitter>
#include <QTest>

#include "ui/browsing_panes.h"
#include "ui/controls.h"
#include "ui/item_table.h"
#include "ui/preview.h"
#include "ui/problem_list.h"
#include "ui/texts.h"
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
  EXPECT_EQ(form->ui().kindFilter->count(), 9);
  EXPECT_EQ(form->ui().kindFilter->itemText(1), "图片");
  EXPECT_EQ(form->ui().kindFilter->itemText(5), "形状");
  EXPECT_EQ(form->ui().kindFilter->itemText(8), "按钮");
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
  const ProblemList& problems = *form->ui().problemList;
  ASSERT_EQ(problems.Count(), 2);
  EXPECT_EQ(problems.Text(0, 0), "tag-truncated");
  EXPECT_EQ(problems.Text(0, 1), "标签 20");
  EXPECT_FALSE(problems.Text(0, 2).isEmpty());
  EXPECT_EQ(form->ui().statusPanels->PanelText(3), "2 个问题");
  EXPECT_EQ(form->ui().itemTable->Count(), 1);

  // The refusals keep their boxes, and the list goes with the movie.
  WriteBytes(Path("not.swf"), {'X', 'Y', 'Z', 9, 0, 0, 0, 0});
  OpenInFilePane(Path("not.swf"));
  ASSERT_EQ(presenter.shown.size(), 1u);
  EXPECT_EQ(presenter.shown[0].text, "这个文件不是SWF文件");
  EXPECT_EQ(problems.Count(), 0);
  EXPECT_EQ(form->ui().statusPanels->PanelText(3), "");
}

// A movie of a hundred and twenty thousand problems (one-byte sounds) lists
// the first of their code, the stop and the count of the rest, and the
// count covers them all; the list itself holds any number of rows, which the
// view asks for only as it shows them.
TEST_F(WindowTodayTest, AMovieOfProblemsWithoutEndIsListedWithinItsBounds) {
  Start();
  Bytes sounds;
  for (int i = 0; i < 120'000; ++i) sounds.insert(sounds.end(), {0x81, 0x03, 0x00});  // DefineSound, 1 byte
  WriteBytes(Path("noisy.swf"), SwfBuilder().Raw(sounds).End().Cws());
  OpenInFilePane(Path("noisy.swf"));
  EXPECT_TRUE(presenter.shown.empty()) << presenter.shown.front();
  const Limits limits;
  const ProblemList& problems = *form->ui().problemList;
  ASSERT_EQ(problems.Count(), static_cast<int>(limits.problems_per_code) + 2);
  EXPECT_EQ(problems.Text(0, 0), "sound-too-short");
  EXPECT_EQ(problems.Text(problems.Count() - 2, 0), "too-many-problems");
  EXPECT_EQ(problems.Text(problems.Count() - 1, 0), "problems-folded");
  EXPECT_EQ(form->ui().statusPanels->PanelText(3), texts::ProblemCount(limits.problems_per_movie + 1));

  std::vector<Problem> many(200'000, Problem(ReadCode::kTagTruncated));
  many.back().AtTag(21);
  form->ui().problemList->Add(many);
  const int rows = problems.Count();
  EXPECT_EQ(rows, static_cast<int>(limits.problems_per_code) + 2 + 200'000);
  form->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  form->ui().problemList->scrollToBottom();
  QApplication::processEvents();
  // The last row is in view, where the view finds it again.
  const QModelIndex last = problems.model()->index(rows - 1, 0);
  const QRect shown = problems.visualRect(last);
  EXPECT_TRUE(problems.viewport()->rect().contains(shown.center())) << shown.x() << ", " << shown.y();
  EXPECT_EQ(problems.indexAt(shown.center()), last);
  EXPECT_EQ(last.sibling(last.row(), 1).data().toString(), "标签 21");
}

// The status bar's movie panel says what the open movie's header says, in
// each of the three forms, and goes when the next open fails. Long or not,
// the panel leaves the preview's panel room and never widens the window: it
// is cut, with its whole text in the tooltip and for screen readers.
TEST_F(WindowTodayTest, TheStatusBarShowsTheMoviesHeader) {
  struct Case {
    const char* name;
    Bytes movie;
    QString panel;
  };
  // The last with a picture, so that the panel of what the preview shows has a text.
  SwfBuilder lzma;
  lzma.Version(13).Stage(14, 0, 4000, 0, 3000).FrameRate(0x1800).Frames(65535);
  lzma.LongTag(21, Concat({U16(1), ToVector(Encode(Filled(40, 30, Qt::blue), "PNG"))})).End();
  const Case cases[] = {
      {"zlib.swf", SwfBuilder().Version(9).Stage(15, 0, 11000, 0, 8000).FrameRate(0x1DF8).Frames(120).End().Cws(),
       "SWF 9 · zlib · 550 × 400 · 29.97 帧/秒 · 120 帧"},
      // Pixels are twentieths of twips and the stage need not start at 0.
      {"plain.swf", SwfBuilder().Version(6).Stage(16, 20, 11021, -10, 7980).FrameRate(0x0C80).Frames(0).End().Fws(),
       "SWF 6 · 未压缩 · 550.05 × 399.5 · 12.5 帧/秒 · 0 帧"},
      {"lzma.swf", lzma.Zws(), "SWF 13 · LZMA · 200 × 150 · 24 帧/秒 · 65535 帧"},
  };
  Start();
  StatusBar& bar = *form->ui().statusPanels;
  form->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  const int minimum_width = form->minimumSizeHint().width();
  EXPECT_EQ(bar.PanelText(StatusBar::kMoviePanel), "");
  EXPECT_TRUE(bar.PanelRect(StatusBar::kMoviePanel).isNull()) << "no movie, no panel";
  EXPECT_EQ(bar.PanelRect(1).left(), 152);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteBytes(Path(c.name), c.movie);
    OpenInFilePane(Path(c.name));
    ASSERT_EQ(form->windowTitle(), QString(c.name) + " - Quarrimo助手") << "opened";
    EXPECT_EQ(bar.PanelText(StatusBar::kMoviePanel), c.panel);
  }
  EXPECT_TRUE(presenter.shown.empty()) << presenter.shown.front();

  // Where it stands and what it tells beyond its text: the last case.
  const QList<QLabel*> labels = bar.findChildren<QLabel*>(Qt::FindDirectChildrenOnly);
  const QLabel* label = labels.at(StatusBar::kMoviePanel);
  const QRect panel = bar.PanelRect(StatusBar::kMoviePanel);
  EXPECT_EQ(panel.left(), 152) << "beside the status text";
  EXPECT_EQ(bar.PanelRect(1).left(), panel.right() + 3);
  EXPECT_EQ(bar.PanelText(1), "40×30 像素，缩放 100%");
  // How the two panels share their room, whatever the fonts make of the
  // texts (Wine's are wider than Linux's): both whole when both fit; else
  // panel 1 whole as far as three quarters go, the movie's panel cut, with
  // "…", to what is left and never below a quarter.
  const auto expect_shared = [&](const char* when) {
    SCOPED_TRACE(when);
    const int room = bar.PanelRect(1).right() + 1 - bar.PanelRect(StatusBar::kMoviePanel).left();
    const auto needs = [](const QLabel* l, const QString& text) { return l->fontMetrics().horizontalAdvance(text); };
    const int header = needs(label, cases[2].panel), preview = needs(labels.at(1), bar.PanelText(1));
    if (header + preview + 24 <= room) {
      EXPECT_EQ(label->text(), cases[2].panel) << "both whole";
      EXPECT_GE(labels.at(1)->width(), preview);
      return;
    }
    EXPECT_TRUE(label->text().endsWith(u'…')) << label->text().toStdString();
    EXPECT_GE(bar.PanelRect(StatusBar::kMoviePanel).width() * 4, room - 16) << "at least a quarter";
    if (preview + 24 <= room * 3 / 4) {
      EXPECT_GE(labels.at(1)->width(), preview) << "panel 1 whole";
    }
  };
  expect_shared("at the first size");
  EXPECT_EQ(label->accessibleName(), "影片：SWF 13，LZMA 压缩，200 × 150 像素，24 帧/秒，65535 帧");
  const std::size_t uncompressed = lzma.Fws().size();
  EXPECT_EQ(label->toolTip(), QString("SWF 版本 13，LZMA 压缩\n舞台：200 × 150 像素\n帧频：24 帧/秒\n帧数：65535\n长度：%1 "
                                      "字节（解压后）").arg(uncompressed));

  // A longer text in panel 1 (a video's) takes the room it needs, and the
  // movie's panel is cut, down to a quarter; a narrow window cuts the panel
  // rather than growing.
  bar.SetPanelText(1, "视频，25 帧/秒，时长 0:05.6；320×240 像素，缩放 100%");
  expect_shared("beside a video's text");
  bar.SetPanelText(1, QString(40, u'长'));
  const int cut = bar.PanelRect(StatusBar::kMoviePanel).width();
  EXPECT_TRUE(label->text().endsWith(u'…')) << label->text().toStdString();
  EXPECT_NEAR(cut * 4, cut + bar.PanelRect(1).width(), 12) << "a quarter";
  bar.SetPanelText(1, "40×30 像素，缩放 100%");
  expect_shared("back beside the picture's text");
  form->resize(500, form->height());
  QTRY_COMPARE(form->width(), 500);
  EXPECT_EQ(form->minimumSizeHint().width(), minimum_width);
  EXPECT_TRUE(label->text().endsWith(u'…')) << label->text().toStdString();
  EXPECT_EQ(bar.PanelText(StatusBar::kMoviePanel), cases[2].panel) << "the whole text stays";
  EXPECT_LE(bar.PanelRect(3).right(), bar.width());

  // A refused movie leaves no header behind, and panel 1 has its place again.
  WriteBytes(Path("not.swf"), {'X', 'Y', 'Z', 9, 0, 0, 0, 0});
  OpenInFilePane(Path("not.swf"));
  EXPECT_EQ(bar.PanelText(0), "wrong");
  EXPECT_EQ(bar.PanelText(StatusBar::kMoviePanel), "");
  EXPECT_EQ(label->accessibleName(), "");
  EXPECT_EQ(label->toolTip(), "");
  EXPECT_FALSE(label->isVisible());
  EXPECT_EQ(bar.PanelRect(1).left(), 152);

  // Each open starts without the last movie's header, so that a walk cut
  // short by an error leaves none behind, and the progress bar over panel 1
  // starts where it always has.
  OpenInFilePane(Path("lzma.swf"));
  ASSERT_EQ(bar.PanelText(StatusBar::kMoviePanel), cases[2].panel);
  form->ClearList();
  EXPECT_EQ(bar.PanelText(StatusBar::kMoviePanel), "");
  EXPECT_EQ(bar.PanelRect(1).left(), 152);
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
