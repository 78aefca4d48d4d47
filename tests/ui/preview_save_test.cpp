// SPDX-License-Identifier: GPL-3.0-or-later
// The resource list: preview by kind, the pop-up menu, drag-to-pan, saving,
// and errors that end a handler in the error box.
#include <QFileDialog>
#include <QFileInfo>
#include <QTest>

#include "ui/controls.h"
#include "codec/jpeg_decoder.h"
#include "ui_test_support.h"

namespace quarrimo::test {
namespace {

// Drives the main window's list, preview, drag and save handlers, with a scripted presenter in
// place of dialogs and the mouse cursor. Tests queue file names in presenter.answers, Yes or No in
// presenter.replies and positions in presenter.cursor, then check what the presenter recorded
// against the widgets and the files on disk. The base fixture starts the window; the menu and drag
// fixtures build on it with selected lines or a large picture. Queues and records live as long as
// the test, so tables that loop over cases clear them where an earlier row could show through.
class ListTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    Start();
  }
  // Makes `line` current (and the only selected line), as a user's click does.
  void Pick(int line) {
    // The line has to be selected before the handler runs, since ItemChosen takes no argument and
    // works on the table's current line.
    form->ui().itemTable->setEnabled(true);
    form->ui().itemTable->SelectOnly(line);
    form->Run(&MainWindow::ItemChosen);
  }
};

// Each image is one flat colour of its own, so its size and a single corner pixel are enough to
// tell which line is shown.
TEST_F(ListTest, PreviewShowsImagesAtNaturalSizeFromTheCorner) {
  struct Case {
    const char* kind;
    QByteArray bytes;
    QSize size;
    QRgb corner;
  };
  const Case cases[] = {
      {"png", Encode(Filled(40, 30, Qt::blue), "PNG"), {40, 30}, qRgb(0, 0, 255)},
      {"gif", RedPixelGif(), {1, 1}, qRgb(255, 0, 0)},
      {"bmp", Encode(Filled(20, 10, Qt::green), "BMP"), {20, 10}, qRgb(0, 255, 0)},
  };
  // All lines are added before the first pick, so line i of the table belongs to cases[i].
  for (const Case& c : cases) AddItem(c.kind, c.bytes, std::string("line.") + c.kind);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(cases[i].kind);
    // Starting away from the corner makes the geometry check prove that a new preview also resets
    // the position, not just the size.
    form->ui().picture->move(-70, 25);  // where an earlier drag left it
    Pick(i);
    EXPECT_EQ(form->ui().picture->geometry(), QRect(QPoint(0, 0), cases[i].size));
    EXPECT_EQ(form->ui().picture->Picture().pixel(0, 0), cases[i].corner);
    EXPECT_EQ(form->ui().statusPanels->PanelText(0), QString("line.") + cases[i].kind);
  }
  EXPECT_TRUE(presenter.shown.empty());
}

// A line without a picture never shows another line's: a sound of the
// default mode and a data or movie line each show a panel of their own facts.
TEST_F(ListTest, LinesWithoutAPictureShowTheirOwnPanel) {
  AddItem("png", Encode(Filled(40, 30, Qt::blue), "PNG"), "1.png");
  // Samples count per channel: 44100 / 22050 gives the 2.0 seconds in the hint, although the sound
  // is stereo. Sizes use 1024 bytes to the KB, so 3000 bytes read as 2.9 KB and 2048 as 2.0 KB.
  ItemFacts sound;
  sound.format = "mp3";
  sound.rate = 22050;
  sound.channels = 2;
  sound.samples = 44100;
  form->ItemAdded(form->catalogue().Add(Item{"2.MP3", ItemKind::kMp3, ItemBytes(std::vector<std::uint8_t>(3000)), {}, sound}));
  form->ItemAdded(form->catalogue().Add(Item{"3.bin", ItemKind::kBinary, ItemBytes(std::vector<std::uint8_t>(2048)), {}}));
  form->ItemAdded(form->catalogue().Add(Item{"4.SWF", ItemKind::kSwf, ItemBytes(std::vector<std::uint8_t>(100)), {}}));
  // Two lines under "4/" belong to 4.SWF. The later "44/1.png" must not be counted with them, so
  // the hint says 2 items; a match on the bare digit 4 would give 3.
  AddItem("png", Encode(Filled(4, 3, Qt::red), "PNG"), "4/1.png");
  AddItem("png", Encode(Filled(4, 3, Qt::red), "PNG"), "4/2.png");
  AddItem("png", Encode(Filled(4, 3, Qt::red), "PNG"), "44/1.png");
  struct Case {
    int line;
    QString hint;
  };
  const Case cases[] = {
      {1, "声音数据（mp3）\n22050 Hz，立体声，大小 2.9 KB，时长 0:02.0\n打开“设置→全部媒体”后可以播放。"},
      {2, "数据（bin）\n大小：2.0 KB（2048 字节）"},
      {3, "数据（swf）\n大小：100 字节\n这个嵌入的 SWF 列出 2 个项目"},
  };
  for (const Case& c : cases) {
    // A picture is put up first, otherwise an empty preview after the second pick would not show
    // that the old picture was removed.
    Pick(0);
    ASSERT_TRUE(form->ui().preview->HasPicture());
    Pick(c.line);
    EXPECT_FALSE(form->ui().preview->HasPicture()) << c.line;
    EXPECT_EQ(form->ui().preview->Hint(), c.hint);
    EXPECT_EQ(form->ui().statusPanels->PanelText(0), form->ui().itemTable->Line(c.line));
  }
}

// Both outcomes of decoding are accepted. The test decodes the same bytes itself and expects the
// window to agree: the same size if that works, the same error text if it throws.
TEST_F(ListTest, JpegPreviewShowsWhatTheDecoderGivesOrItsError) {
  const QByteArray jpeg = Encode(Filled(16, 8, Qt::white), "JPG");
  AddItem("jpg", jpeg, "1.jpg");
  const std::vector<std::uint8_t> reference = ToVector(jpeg);
  // A marker text: if it is still there afterwards, the handler ended before it reached the status
  // bar.
  form->ui().statusPanels->SetPanelText(0, "before");
  Pick(0);
  try {
    const DecodedPixels pixels = DecodeJpeg(std::vector<ByteView>{ByteView(reference)}, Limits{}.decoded_pixels);
    EXPECT_EQ(form->ui().picture->size(), QSize(pixels.width, pixels.height));
    EXPECT_EQ(form->ui().statusPanels->PanelText(0), "1.jpg");
  } catch (const CodecError& e) {
    EXPECT_EQ(e.kind(), CodecFailure::kJpegRejected);
    EXPECT_EQ(Errors(), (std::vector<Shown>{{"error", e.what(), "Dormiset"}}));
    EXPECT_EQ(form->ui().statusPanels->PanelText(0), "before") << "the preview stopped before the status";
  }
}

// A picture file that does not decode is said by its kind, in the error box.
TEST_F(ListTest, ADamagedPictureFileIsToldByItsKind) {
  const std::pair<const char*, const char*> cases[] = {
      {"png", "PNG image is not valid"},
      {"gif", "GIF image is not valid"},
      {"bmp", "Bitmap image is not valid"},
  };
  for (const auto& [kind, error] : cases) AddItem(kind, QByteArray("not a picture at all"), std::string("1.") + kind);
  for (int line = 0; line < static_cast<int>(std::size(cases)); ++line) {
    // Emptied for each line, so that Errors() holds just the one box this pick should raise.
    presenter.shown.clear();
    Pick(line);
    EXPECT_EQ(Errors(), (std::vector<Shown>{{"error", cases[line].second, "Dormiset"}})) << cases[line].first;
  }
}

// Order matters in the open flow: the status text comes before the preview, and enabling the save
// commands comes after it. The bitmap's error leaves between the two, which is why the text has
// changed but the commands are still disabled.
TEST_F(ListTest, DamagedBitmapEndsThePreviewInTheErrorBoxAndTheOpenFlowThere) {
  form->ui().preview->Show(Filled(8, 8, Qt::red));  // an earlier movie's picture
  AddItem("bmp", QByteArray("BM this is not a bitmap"), "1.bmp");
  form->ui().statusPanels->SetPanelText(0, "before");
  // Guarded turns the exception from the preview into the error box, as for a handler that the
  // window runs itself.
  form->Guarded([this] { form->HandleOpenResult(true); });
  EXPECT_EQ(Errors(), (std::vector<Shown>{{"error", "Bitmap image is not valid", "Dormiset"}}));
  EXPECT_EQ(form->ui().statusPanels->PanelText(0), "Crack complete!") << "set before the preview failed";
  EXPECT_FALSE(form->ui().saveButton->isEnabled()) << "the save commands keep their state";
  EXPECT_FALSE(form->ui().saveAsAction->isEnabled());
  EXPECT_TRUE(form->ui().picture->Picture().isNull()) << "no other picture stands for the broken one";
}

// Whenever the list is emptied the picture goes with it, and the preview
// says what to do instead.
TEST_F(ListTest, AnOpenThatListsNothingLeavesNoPictureBehind) {
  QFile letter(Path("letter.swf"));
  ASSERT_TRUE(letter.open(QIODevice::WriteOnly));
  letter.write("Dear reader, this is no movie.");
  // Closing writes out the buffered text before the window opens the file.
  letter.close();
  struct Case {
    const char* name;
    QString movie;
  };
  const Case cases[] = {
      {"a file that is no movie", Path("letter.swf")},
      {"a movie without items", WriteEmptyMovie("empty.swf")},
      {"a file that cannot be read", Path("gone.swf")},
  };
  const QString pictures = WritePictureMovie("pictures.swf", {{40, 30}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case starts from a movie with a picture, and the assertions confirm it is on show;
    // without that, the empty state checked below could be left from the previous case.
    OpenInFilePane(pictures);
    ASSERT_EQ(form->ui().picture->size(), QSize(40, 30));
    ASSERT_EQ(form->ui().preview->Hint(), "");
    ASSERT_NE(form->ui().statusPanels->PanelText(1), "");
    // The file must exist while it is being chosen in the file pane, so an empty movie is written,
    // chosen and then removed. The open that follows is the first step to find it gone.
    if (c.movie == Path("gone.swf")) {
      WriteEmptyMovie("gone.swf");
      form->ui().fileList->BrowseToFile(c.movie);
      QFile::remove(c.movie);
      form->Run(&MainWindow::OpenChosenFile);
    } else {
      OpenInFilePane(c.movie);
    }
    EXPECT_EQ(form->ui().itemTable->Count(), 0);
    EXPECT_TRUE(form->ui().picture->Picture().isNull());
    EXPECT_NE(form->ui().preview->Hint(), "") << "the empty preview says what to do";
    EXPECT_EQ(form->ui().statusPanels->PanelText(1), "") << "no picture size is left in the status bar";
    EXPECT_FALSE(form->ui().zoomInAction->isEnabled());
  }
}

// The list is empty here. The odd position and the marker text would both change if ItemChosen
// went ahead, and a recorded dialog would show that the save did.
TEST_F(ListTest, PreviewAndSaveWithoutACurrentLineDoNothing) {
  form->ui().picture->move(-5, -5);
  form->ui().statusPanels->SetPanelText(0, "before");
  form->Run(&MainWindow::ItemChosen);
  form->Run(&MainWindow::SaveAsCommand);
  EXPECT_EQ(form->ui().picture->pos(), QPoint(-5, -5));
  EXPECT_EQ(form->ui().statusPanels->PanelText(0), "before");
  EXPECT_TRUE(presenter.dialogs.empty());
  EXPECT_TRUE(presenter.shown.empty());
}

// ---------------------------------------------------------------- pop-up menu

class PopupTest : public ListTest {
 protected:
  void SetUp() override {
    ListTest::SetUp();
    for (int i = 0; i < 6; ++i) AddItem("WAV", QByteArray(4, static_cast<char>('a' + i)), std::to_string(i) + ".WAV");
    form->ui().itemTable->setEnabled(true);
    form->show();
    QItemSelectionModel* selection = form->ui().itemTable->selectionModel();
    selection->select(form->ui().itemTable->model()->index(2, 0), QItemSelectionModel::Select);
    selection->setCurrentIndex(form->ui().itemTable->model()->index(5, 0), QItemSelectionModel::Select);
  }
  // The point is in viewport coordinates, which is what Press needs because it sends its event to
  // the viewport.
  QPoint LinePoint(int line) const {
    return form->ui().itemTable->visualRect(form->ui().itemTable->model()->index(line, 0)).center();
  }
  void Press(Qt::MouseButton button, QPoint at) { QTest::mousePress(form->ui().itemTable->viewport(), button, {}, at); }
};

TEST_F(PopupTest, RightPressOnASelectedLineOpensTheMenuAtTheWindowRelativePoint) {
  const QPoint at = LinePoint(2);
  Press(Qt::RightButton, at);
  ASSERT_EQ(presenter.popups.size(), 1u);
  EXPECT_EQ(presenter.popups[0].menu, "itemMenu");
  const QRect outer = form->frameGeometry();
  // The expected point adds the press position inside the central widget to the corner of the
  // window's outer frame, then a fixed 5 to the right and 50 down. It is not the press point
  // mapped to the screen.
  const QPoint in_client = form->ui().itemTable->viewport()->mapTo(form->centralWidget(), at);
  EXPECT_EQ(presenter.popups[0].at, QPoint(outer.left() + in_client.x() + 5, outer.top() + in_client.y() + 50));
  EXPECT_EQ(form->ui().itemTable->ItemIndex(), 5) << "the press moves no current line";
  EXPECT_TRUE(form->ui().itemTable->Selected(2));
  EXPECT_FALSE(form->ui().itemTable->Selected(0));

  // "另存为..." saves the current line, 5, not the line pressed.
  presenter.answers.push_back(Path("five"));
  form->ui().itemSaveAsAction->trigger();
  EXPECT_EQ(ReadAll(Path("five.WAV")), QByteArray(4, 'f'));
}

// The menu needs the right button and a selected line under the pointer; each press here lacks one
// of the two.
TEST_F(PopupTest, OtherPressesOpenNoMenu) {
  Press(Qt::RightButton, LinePoint(1));                                            // not selected
  Press(Qt::RightButton, QPoint(5, form->ui().itemTable->viewport()->height() - 2));  // below the last line
  Press(Qt::LeftButton, LinePoint(2));                                             // left button
  EXPECT_TRUE(presenter.popups.empty());
}

// ---------------------------------------------------------------- drag-to-pan

class DragTest : public ListTest {
 protected:
  void SetUp() override {
    ListTest::SetUp();
    // Set directly on the picture widget, so the drag tests need no list item.
    form->ui().picture->SetPicture(Filled(600, 500, Qt::gray));
    // The band is measured from the frame's corner plus the preview's position in its parent, so
    // the tests give cursor positions relative to this point.
    origin = form->frameGeometry().topLeft() + form->ui().preview->pos();
  }
  // A cursor position given as (dx, dy) from the band's reference point.
  void CursorAt(int dx, int dy) { presenter.cursor = {origin + QPoint(dx, dy)}; }

  QPoint origin;
};

TEST_F(DragTest, PictureFollowsTheCursorInsideTheBand) {
  form->PictureMouseDown(Qt::LeftButton, QPoint(100, 80));
  EXPECT_TRUE(form->Dragging());
  CursorAt(200, 200);
  // Mouse positions are relative to the picture. The move adds the distance from the press point,
  // (90, 95) - (100, 80) = (-10, 15). Once the picture has moved, an unmoved cursor reads (100,
  // 80) again and adds nothing.
  form->PictureMouseMove(QPoint(90, 95));
  EXPECT_EQ(form->ui().picture->pos(), QPoint(-10, 15));
  form->PictureMouseMove(QPoint(100, 80));  // the press point is under the cursor again
  EXPECT_EQ(form->ui().picture->pos(), QPoint(-10, 15));
  form->PictureMouseUp(Qt::LeftButton, QPoint(100, 80));
  EXPECT_FALSE(form->Dragging());
  form->PictureMouseMove(QPoint(0, 0));
  EXPECT_EQ(form->ui().picture->pos(), QPoint(-10, 15)) << "no drag after the release";
}

// The picture moves only while dy > 50, dx > 0, dy < height + 50 and dx < width, tested in that
// order. The first four rows each sit exactly on one limit, which is outside, and pass the tests
// before it; the number of cursor reads shows where the checking stopped.
TEST_F(DragTest, TheFourBandTestsRunInOrderEachReadingTheCursorAfresh) {
  struct Case {
    const char* name;
    QPoint cursor;  // (dx, dy)
    int reads;      // cursor reads before the first failing test
    bool moves;
  };
  const int w = form->ui().preview->width(), h = form->ui().preview->height();
  const Case cases[] = {
      {"dy not above 50", {10, 50}, 1, false},         {"dx not above 0", {0, 60}, 2, false},
      {"dy not below height + 50", {10, h + 50}, 3, false}, {"dx not below width", {w, 60}, 4, false},
      {"inside the band", {w - 1, h + 49}, 4, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    form->ui().picture->move(0, 0);
    form->PictureMouseDown(Qt::RightButton, QPoint(10, 10));  // any button starts a drag
    CursorAt(c.cursor.x(), c.cursor.y());
    // Reset after the press, so that only reads made by the move are counted.
    presenter.cursor_reads = 0;
    form->PictureMouseMove(QPoint(13, 14));
    EXPECT_EQ(presenter.cursor_reads, c.reads);
    // The move from (10, 10) to (13, 14) shifts the picture by (3, 4) when all four tests pass.
    EXPECT_EQ(form->ui().picture->pos(), c.moves ? QPoint(3, 4) : QPoint(0, 0));
  }
}

// The first reading passes the dy test with 60, and the second fails the dx test with -1. A
// handler that read the cursor once and reused it would have moved the picture by (10, 10).
TEST_F(DragTest, EachTestSeesTheCursorAsItIsThen) {
  form->PictureMouseDown(Qt::LeftButton, QPoint(10, 10));
  // In the band for the first test, gone left of the panel by the second.
  presenter.cursor = {origin + QPoint(10, 60), origin + QPoint(-1, 60)};
  form->PictureMouseMove(QPoint(20, 20));
  EXPECT_EQ(form->ui().picture->pos(), QPoint(0, 0));
  // Back inside with the button still down: the picture follows again.
  CursorAt(10, 60);
  // Leaving the band does not end the drag or change the press point, so the same mouse position
  // now moves the picture by the full (10, 10).
  form->PictureMouseMove(QPoint(20, 20));
  EXPECT_EQ(form->ui().picture->pos(), QPoint(10, 10));
}

// The other drag tests call the handlers directly; this one sends real events to the picture
// widget to check that they reach those handlers.
TEST_F(DragTest, MouseEventsOnThePictureDriveTheDrag) {
  form->show();
  QTest::mousePress(form->ui().picture, Qt::LeftButton, {}, QPoint(30, 40));
  EXPECT_TRUE(form->Dragging());
  EXPECT_EQ(form->DragOrigin(), QPoint(30, 40));
  QTest::mouseRelease(form->ui().picture, Qt::LeftButton, {}, QPoint(30, 40));
  EXPECT_FALSE(form->Dragging());
}

// ---------------------------------------------------------------- saving

// The dialog offers the line as the name; the kind is appended unless the
// chosen name ends with it already, in any case ("3.BMP" stays "3.BMP").
TEST_F(ListTest, SaveOffersTheLineAndAppendsTheKindOnlyWhenItIsMissing) {
  // `chosen` is the name typed in the dialog and `written` the file expected from it.
  struct Case {
    const char* kind;
    QByteArray bytes;
    std::string line;
    QString chosen;
    QString written;
  };
  // Only the item's own kind counts as an ending: "6.bmp.png" does not end in .bmp, so it becomes
  // "6.bmp.png.bmp". The sound rows state their length because their bytes contain zeros, where a
  // plain literal would be cut off.
  const Case cases[] = {
      {"jpg", Encode(Filled(8, 8, Qt::white), "JPG"), "1a21.JPG", "pic.jpg", "pic.jpg"},
      {"bmp", Encode(Filled(3, 2, Qt::red), "BMP"), "2.BMP", "picture", "picture.bmp"},
      {"WAV", QByteArray("RIFF\0\0\0\0WAVE", 12), "3.WAV", "tune", "tune.WAV"},
      {"MP3", QByteArray("\xff\xfb\x90\x00", 4), "4.MP3", "song.mp3", "song.mp3"},
      {"bmp", Encode(Filled(2, 2, Qt::blue), "BMP"), "5/3.BMP", "3.BMP", "3.BMP"},
      {"bmp", Encode(Filled(2, 1, Qt::blue), "BMP"), "6.BMP", "6.bmp.png", "6.bmp.png.bmp"},
  };
  for (const Case& c : cases) AddItem(c.kind, c.bytes, c.line);
  form->ui().itemTable->setEnabled(true);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.line);
    form->ui().itemTable->SelectOnly(static_cast<int>(i));
    presenter.answers.push_back(Path(c.chosen));
    form->Run(&MainWindow::SaveAsCommand);
    EXPECT_EQ(presenter.dialogs.back().name, "saveDialog");
    EXPECT_EQ(presenter.dialogs.back().filter, QString("*.") + c.kind);
    const QString line = QString::fromStdString(c.line);
    // Only the part after the last slash is offered, "3.BMP" for "5/3.BMP". Without a slash
    // lastIndexOf gives -1, and mid(0) keeps the whole line.
    EXPECT_EQ(presenter.dialogs.back().offered, line.mid(line.lastIndexOf('/') + 1));
    EXPECT_EQ(ReadAll(Path(c.written)), c.bytes);
    EXPECT_FALSE(QFileInfo::exists(Path(c.written + "." + c.kind))) << "no doubled extension";
  }
  EXPECT_TRUE(presenter.shown.empty()) << "no message follows a save";
}

// A name that is taken is replaced only on Yes; No brings the dialog back
// for another name, and cancelling it then keeps the old file.
TEST_F(ListTest, SaveOverAnExistingFileAsksBeforeReplacingIt) {
  const QByteArray bmp = Encode(Filled(5, 5, Qt::yellow), "BMP");
  const QByteArray old_bytes("an older, longer file that must not be lost without a question");
  // The question is about the finished name: "keep" becomes "keep.bmp", which exists, so it is
  // asked even though the typed name is not taken. When `answers` runs out, the next dialog counts
  // as cancelled.
  struct Case {
    const char* name;
    std::deque<QString> answers;  // the names chosen in turn
    std::deque<bool> replies;     // Yes or No to each question
    QByteArray keep_after;        // what keep.bmp then holds
    QString other;                // a second name saved to, or empty
    int questions;
  };
  const Case cases[] = {
      {"yes replaces the file", {"keep"}, {true}, bmp, "", 1},
      {"no asks for another name", {"keep", "other"}, {false}, old_bytes, "other.bmp", 1},
      {"no and then cancel keeps the file", {"keep"}, {false}, old_bytes, "", 1},
      {"a new name asks nothing", {"fresh"}, {}, old_bytes, "fresh.bmp", 0},
  };
  AddItem("bmp", bmp, "1.bmp");
  Pick(0);
  form->ui().saveAsAction->setEnabled(true);  // the command the button runs
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Files saved by an earlier row would otherwise raise questions in a later one, or pass for
    // its result.
    for (const char* name : {"keep.bmp", "other.bmp", "fresh.bmp"}) QFile::remove(Path(name));
    QFile old(Path("keep.bmp"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write(old_bytes);
    // The old bytes must be on disk before the click, since the save checks for and may replace
    // this file.
    old.close();
    presenter.shown.clear();
    presenter.answers.clear();
    for (const QString& answer : c.answers) presenter.answers.push_back(Path(answer));
    presenter.replies = c.replies;
    form->ui().saveButton->click();

    EXPECT_EQ(ReadAll(Path("keep.bmp")), c.keep_after);
    if (!c.other.isEmpty()) {
      EXPECT_EQ(ReadAll(Path(c.other)), bmp);
    }
    ASSERT_EQ(static_cast<int>(presenter.shown.size()), c.questions);
    if (c.questions > 0) {
      EXPECT_EQ(presenter.shown[0].kind, "question");
      EXPECT_TRUE(presenter.shown[0].text.contains("keep.bmp")) << presenter.shown[0].text.toStdString();
    }
  }
}

// With no answer queued the dialog returns as cancelled. It is still opened once, and the folder
// holds just the settings file.
TEST_F(ListTest, CancelledSaveWritesNothing) {
  AddItem("WAV", QByteArray("RIFF"), "1.WAV");
  form->ui().itemTable->SelectOnly(0);
  form->ui().saveAsAction->setEnabled(true);
  form->ui().saveAsAction->trigger();
  EXPECT_EQ(presenter.dialogs.size(), 1u);
  EXPECT_EQ(QDir(scratch.path()).entryList(QDir::Files), QStringList{"setting.ini"});
}

TEST_F(ListTest, SaveThatCannotCreateItsFileShowsTheErrorBoxAndTheWindowCarriesOn) {
  AddItem("WAV", QByteArray("RIFF"), "1.WAV");
  form->ui().itemTable->SelectOnly(0);
  // The missing folder makes creating the file fail. The kind is appended before that, so the
  // message names "tune.WAV" and not the name as typed.
  const QString target = Path("no-such-folder/tune");
  presenter.answers.push_back(target);
  form->ui().saveAsAction->setEnabled(true);
  form->ui().saveAsAction->trigger();
  const std::vector<Shown> errors = Errors();
  ASSERT_EQ(errors.size(), 1u);
  // In Chinese, with the system's reason after it.
  const QString head = "无法创建文件“" + target + ".WAV”：";
  EXPECT_TRUE(errors[0].text.startsWith(head)) << errors[0].text.toStdString();
  EXPECT_GT(errors[0].text.size(), head.size()) << "the system's reason follows";
  EXPECT_EQ(errors[0].caption, "Dormiset");

  presenter.answers.push_back(Path("tune"));  // the window still works
  form->ui().saveAsAction->trigger();
  EXPECT_EQ(ReadAll(Path("tune.WAV")), QByteArray("RIFF"));
}

}  // namespace
}  // namespace quarrimo::test
