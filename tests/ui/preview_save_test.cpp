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

class ListTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    Start();
  }
  // Makes `line` current (and the only selected line), as a user's click does.
  void Pick(int line) {
    form->ListBox1->setEnabled(true);
    form->ListBox1->SelectOnly(line);
    form->Run(&Tform1::ListBox1Click);
  }
};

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
  for (const Case& c : cases) AddItem(c.kind, c.bytes, std::string("line.") + c.kind);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(cases[i].kind);
    form->Image1->move(-70, 25);  // where an earlier drag left it
    Pick(i);
    EXPECT_EQ(form->Image1->geometry(), QRect(QPoint(0, 0), cases[i].size));
    EXPECT_EQ(form->Image1->Picture().pixel(0, 0), cases[i].corner);
    EXPECT_EQ(form->StatusBar1->PanelText(0), QString("line.") + cases[i].kind);
  }
  EXPECT_TRUE(presenter.shown.empty());
}

TEST_F(ListTest, SoundLineKeepsThePictureButMovesItHomeAndShowsItsText) {
  AddItem("png", Encode(Filled(40, 30, Qt::blue), "PNG"), "1.png");
  AddItem("MP3", QByteArray("ID3"), "2.MP3");
  Pick(0);
  form->Image1->move(-12, -7);
  Pick(1);
  EXPECT_EQ(form->Image1->geometry(), QRect(0, 0, 40, 30));
  EXPECT_EQ(form->Image1->Picture().pixel(0, 0), qRgb(0, 0, 255));
  EXPECT_EQ(form->StatusBar1->PanelText(0), "2.MP3");
}

TEST_F(ListTest, JpegPreviewShowsWhatTheDecoderGivesOrItsError) {
  const QByteArray jpeg = Encode(Filled(16, 8, Qt::white), "JPG");
  AddItem("jpg", jpeg, "1.jpg");
  const std::vector<std::uint8_t> reference = ToVector(jpeg);
  form->StatusBar1->SetPanelText(0, "before");
  Pick(0);
  try {
    const DecodedPixels pixels = DecodeJpeg(std::vector<ByteView>{ByteView(reference)}, Limits{}.decoded_pixels);
    EXPECT_EQ(form->Image1->size(), QSize(pixels.width, pixels.height));
    EXPECT_EQ(form->StatusBar1->PanelText(0), "1.jpg");
  } catch (const JpegError& e) {
    EXPECT_EQ(Errors(), (std::vector<Shown>{{"error", e.what(), "Dormiset"}}));
    EXPECT_EQ(form->StatusBar1->PanelText(0), "before") << "the preview stopped before the status";
  }
}

TEST_F(ListTest, DamagedBitmapEndsThePreviewInTheErrorBoxAndTheOpenFlowThere) {
  form->Panel1->Show(Filled(8, 8, Qt::red));  // an earlier movie's picture
  AddItem("bmp", QByteArray("BM this is not a bitmap"), "1.bmp");
  form->StatusBar1->SetPanelText(0, "before");
  form->Guarded([this] { form->HandleOpenResult(true); });
  EXPECT_EQ(Errors(), (std::vector<Shown>{{"error", "Bitmap image is not valid", "Dormiset"}}));
  EXPECT_EQ(form->StatusBar1->PanelText(0), "Crack complete!") << "set before the preview failed";
  EXPECT_FALSE(form->SpeedButton4->isEnabled()) << "the save commands keep their state";
  EXPECT_FALSE(form->Saveas2->isEnabled());
  EXPECT_TRUE(form->Image1->Picture().isNull()) << "no other picture stands for the broken one";
}

// Whenever the list is emptied the picture goes with it, and the preview
// says what to do instead.
TEST_F(ListTest, AnOpenThatListsNothingLeavesNoPictureBehind) {
  QFile letter(Path("letter.swf"));
  ASSERT_TRUE(letter.open(QIODevice::WriteOnly));
  letter.write("Dear reader, this is no movie.");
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
    OpenInFilePane(pictures);
    ASSERT_EQ(form->Image1->size(), QSize(40, 30));
    ASSERT_EQ(form->Panel1->Hint(), "");
    ASSERT_NE(form->StatusBar1->PanelText(1), "");
    if (c.movie == Path("gone.swf")) {
      WriteEmptyMovie("gone.swf");
      form->FileListBox1->BrowseToFile(c.movie);
      QFile::remove(c.movie);
      form->Run(&Tform1::FileListBox1DblClick);
    } else {
      OpenInFilePane(c.movie);
    }
    EXPECT_EQ(form->ListBox1->Count(), 0);
    EXPECT_TRUE(form->Image1->Picture().isNull());
    EXPECT_NE(form->Panel1->Hint(), "") << "the empty preview says what to do";
    EXPECT_EQ(form->StatusBar1->PanelText(1), "") << "no picture size is left in the status bar";
    EXPECT_FALSE(form->ZoomIn1->isEnabled());
  }
}

TEST_F(ListTest, PreviewAndSaveWithoutACurrentLineDoNothing) {
  form->Image1->move(-5, -5);
  form->StatusBar1->SetPanelText(0, "before");
  form->Run(&Tform1::ListBox1Click);
  form->Run(&Tform1::Saveas1Click);
  EXPECT_EQ(form->Image1->pos(), QPoint(-5, -5));
  EXPECT_EQ(form->StatusBar1->PanelText(0), "before");
  EXPECT_TRUE(presenter.dialogs.empty());
  EXPECT_TRUE(presenter.shown.empty());
}

// ---------------------------------------------------------------- pop-up menu

class PopupTest : public ListTest {
 protected:
  void SetUp() override {
    ListTest::SetUp();
    for (int i = 0; i < 6; ++i) AddItem("WAV", QByteArray(4, static_cast<char>('a' + i)), std::to_string(i) + ".WAV");
    form->ListBox1->setEnabled(true);
    form->show();
    QItemSelectionModel* selection = form->ListBox1->selectionModel();
    selection->select(form->ListBox1->model()->index(2, 0), QItemSelectionModel::Select);
    selection->setCurrentIndex(form->ListBox1->model()->index(5, 0), QItemSelectionModel::Select);
  }
  QPoint LinePoint(int line) const {
    return form->ListBox1->visualRect(form->ListBox1->model()->index(line, 0)).center();
  }
  void Press(Qt::MouseButton button, QPoint at) { QTest::mousePress(form->ListBox1->viewport(), button, {}, at); }
};

TEST_F(PopupTest, RightPressOnASelectedLineOpensTheMenuAtTheWindowRelativePoint) {
  const QPoint at = LinePoint(2);
  Press(Qt::RightButton, at);
  ASSERT_EQ(presenter.popups.size(), 1u);
  EXPECT_EQ(presenter.popups[0].menu, "PopupMenu1");
  const QRect outer = form->frameGeometry();
  EXPECT_EQ(presenter.popups[0].at, QPoint(outer.left() + 611 + at.x() + 5, outer.top() + 40 + at.y() + 50));
  EXPECT_EQ(form->ListBox1->ItemIndex(), 5) << "the press moves no current line";
  EXPECT_TRUE(form->ListBox1->Selected(2));
  EXPECT_FALSE(form->ListBox1->Selected(0));

  // "另存为..." saves the current line, 5, not the line pressed.
  presenter.answers.push_back(Path("five"));
  form->Saveas1->trigger();
  EXPECT_EQ(ReadAll(Path("five.WAV")), QByteArray(4, 'f'));
}

TEST_F(PopupTest, OtherPressesOpenNoMenu) {
  Press(Qt::RightButton, LinePoint(1));                                            // not selected
  Press(Qt::RightButton, QPoint(5, form->ListBox1->viewport()->height() - 2));  // below the last line
  Press(Qt::LeftButton, LinePoint(2));                                             // left button
  EXPECT_TRUE(presenter.popups.empty());
}

// ---------------------------------------------------------------- drag-to-pan

class DragTest : public ListTest {
 protected:
  void SetUp() override {
    ListTest::SetUp();
    form->Image1->SetPicture(Filled(600, 500, Qt::gray));
    origin = form->frameGeometry().topLeft() + form->Panel1->pos();
  }
  // A cursor position given as (dx, dy) from the band's reference point.
  void CursorAt(int dx, int dy) { presenter.cursor = {origin + QPoint(dx, dy)}; }

  QPoint origin;
};

TEST_F(DragTest, PictureFollowsTheCursorInsideTheBand) {
  form->Image1MouseDown(Qt::LeftButton, QPoint(100, 80));
  EXPECT_TRUE(form->PanDragging);
  CursorAt(200, 200);
  form->Image1MouseMove(QPoint(90, 95));
  EXPECT_EQ(form->Image1->pos(), QPoint(-10, 15));
  form->Image1MouseMove(QPoint(100, 80));  // the press point is under the cursor again
  EXPECT_EQ(form->Image1->pos(), QPoint(-10, 15));
  form->Image1MouseUp(Qt::LeftButton, QPoint(100, 80));
  EXPECT_FALSE(form->PanDragging);
  form->Image1MouseMove(QPoint(0, 0));
  EXPECT_EQ(form->Image1->pos(), QPoint(-10, 15)) << "no drag after the release";
}

TEST_F(DragTest, TheFourBandTestsRunInOrderEachReadingTheCursorAfresh) {
  struct Case {
    const char* name;
    QPoint cursor;  // (dx, dy)
    int reads;      // cursor reads before the first failing test
    bool moves;
  };
  const int w = form->Panel1->width(), h = form->Panel1->height();
  const Case cases[] = {
      {"dy not above 50", {10, 50}, 1, false},         {"dx not above 0", {0, 60}, 2, false},
      {"dy not below height + 50", {10, h + 50}, 3, false}, {"dx not below width", {w, 60}, 4, false},
      {"inside the band", {w - 1, h + 49}, 4, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    form->Image1->move(0, 0);
    form->Image1MouseDown(Qt::RightButton, QPoint(10, 10));  // any button starts a drag
    CursorAt(c.cursor.x(), c.cursor.y());
    presenter.cursor_reads = 0;
    form->Image1MouseMove(QPoint(13, 14));
    EXPECT_EQ(presenter.cursor_reads, c.reads);
    EXPECT_EQ(form->Image1->pos(), c.moves ? QPoint(3, 4) : QPoint(0, 0));
  }
}

TEST_F(DragTest, EachTestSeesTheCursorAsItIsThen) {
  form->Image1MouseDown(Qt::LeftButton, QPoint(10, 10));
  // In the band for the first test, gone left of the panel by the second.
  presenter.cursor = {origin + QPoint(10, 60), origin + QPoint(-1, 60)};
  form->Image1MouseMove(QPoint(20, 20));
  EXPECT_EQ(form->Image1->pos(), QPoint(0, 0));
  // Back inside with the button still down: the picture follows again.
  CursorAt(10, 60);
  form->Image1MouseMove(QPoint(20, 20));
  EXPECT_EQ(form->Image1->pos(), QPoint(10, 10));
}

TEST_F(DragTest, MouseEventsOnThePictureDriveTheDrag) {
  form->show();
  QTest::mousePress(form->Image1, Qt::LeftButton, {}, QPoint(30, 40));
  EXPECT_TRUE(form->PanDragging);
  EXPECT_EQ(QPoint(form->PanOriginX, form->PanOriginY), QPoint(30, 40));
  QTest::mouseRelease(form->Image1, Qt::LeftButton, {}, QPoint(30, 40));
  EXPECT_FALSE(form->PanDragging);
}

// ---------------------------------------------------------------- saving

TEST_F(ListTest, SaveWritesTheItemsBytesUnderTheChosenNamePlusItsKind) {
  struct Case {
    const char* kind;
    QByteArray bytes;
    QString chosen;
    QString written;
  };
  const Case cases[] = {
      {"jpg", Encode(Filled(8, 8, Qt::white), "JPG"), "pic.jpg", "pic.jpg.jpg"},
      {"bmp", Encode(Filled(3, 2, Qt::red), "BMP"), "picture", "picture.bmp"},
      {"WAV", QByteArray("RIFF\0\0\0\0WAVE", 12), "tune", "tune.WAV"},
      {"MP3", QByteArray("\xff\xfb\x90\x00", 4), "song.mp3", "song.mp3.MP3"},
  };
  for (const Case& c : cases) AddItem(c.kind, c.bytes, std::string("x.") + c.kind);
  form->ListBox1->setEnabled(true);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(cases[i].kind);
    form->ListBox1->SelectOnly(i);
    presenter.answers.push_back(Path(cases[i].chosen));
    form->Run(&Tform1::Saveas1Click);
    EXPECT_EQ(presenter.dialogs.back().name, "SaveDialog1");
    EXPECT_EQ(presenter.dialogs.back().filter, QString("*.") + cases[i].kind);
    EXPECT_EQ(ReadAll(Path(cases[i].written)), cases[i].bytes);
    EXPECT_FALSE(QFileInfo::exists(Path(cases[i].chosen))) << "only the name with the kind is written";
  }
  EXPECT_TRUE(presenter.shown.empty()) << "no message follows a save";
}

// A name that is taken is replaced only on Yes; No brings the dialog back
// for another name, and cancelling it then keeps the old file.
TEST_F(ListTest, SaveOverAnExistingFileAsksBeforeReplacingIt) {
  const QByteArray bmp = Encode(Filled(5, 5, Qt::yellow), "BMP");
  const QByteArray old_bytes("an older, longer file that must not be lost without a question");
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
  form->Saveas2->setEnabled(true);  // the command the button runs
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const char* name : {"keep.bmp", "other.bmp", "fresh.bmp"}) QFile::remove(Path(name));
    QFile old(Path("keep.bmp"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write(old_bytes);
    old.close();
    presenter.shown.clear();
    presenter.answers.clear();
    for (const QString& answer : c.answers) presenter.answers.push_back(Path(answer));
    presenter.replies = c.replies;
    form->SpeedButton4->click();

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

TEST_F(ListTest, CancelledSaveWritesNothing) {
  AddItem("WAV", QByteArray("RIFF"), "1.WAV");
  form->ListBox1->SelectOnly(0);
  form->Saveas2->setEnabled(true);
  form->Saveas2->trigger();
  EXPECT_EQ(presenter.dialogs.size(), 1u);
  EXPECT_EQ(QDir(scratch.path()).entryList(QDir::Files), QStringList{"setting.ini"});
}

TEST_F(ListTest, SaveThatCannotCreateItsFileShowsTheErrorBoxAndTheWindowCarriesOn) {
  AddItem("WAV", QByteArray("RIFF"), "1.WAV");
  form->ListBox1->SelectOnly(0);
  const QString target = Path("no-such-folder/tune");
  presenter.answers.push_back(target);
  form->Saveas2->setEnabled(true);
  form->Saveas2->trigger();
  const std::vector<Shown> errors = Errors();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_TRUE(errors[0].text.startsWith("Cannot create file")) << errors[0].text.toStdString();
  EXPECT_TRUE(errors[0].text.contains(target + ".WAV")) << errors[0].text.toStdString();
  EXPECT_EQ(errors[0].caption, "Dormiset");

  presenter.answers.push_back(Path("tune"));  // the window still works
  form->Saveas2->trigger();
  EXPECT_EQ(ReadAll(Path("tune.WAV")), QByteArray("RIFF"));
}

}  // namespace
}  // namespace quarrimo::test
