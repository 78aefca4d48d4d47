// SPDX-License-Identifier: GPL-3.0-or-later
// A movie slow to open, with the program's own progress dialog: it shows
// once the open has taken a moment, its button and Escape cancel the open
// (the items found stay, the problem says so, the window goes on), and
// Ctrl+Q in it cancels and then closes the window. An item's making for
// its preview can be cancelled as well.

#include <QApplication>
#include <QElapsedTimer>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>

#include "ui/problem_list.h"
#include "ui_test_support.h"

namespace quarrimo::test {
namespace {

// A bitmap of one pixel: "<id>.BMP".
Bytes SmallBitmap(std::uint16_t id) {
  return Concat({U16(id), U8(5), U16(1), U16(1), ZlibCompress(Bytes{0xFF, 0x10, 0x20, 0x30})});
}

// 2000 × 1000 zero rows whose checksum fails at the very end: each is
// inflated whole, some tens of milliseconds, before it is refused.
Bytes SlowCorruptBitmap(std::uint16_t id) {
  static const Bytes data = [] {
    Bytes rows = ZlibCompress(Bytes(std::size_t{2000} * 4 * 1000, 0), 9);
    rows.back() ^= 0xFF;  // the Adler-32 of the rows
    return rows;
  }();
  return Concat({U16(id), U8(5), U16(2000), U16(1000), data});
}

class CancelOpenTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    Start();
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    presenter.real_progress = true;
    // Three items, then seconds of bitmaps to check, then one more item.
    SwfBuilder movie;
    for (std::uint16_t id = 1; id <= 3; ++id) movie.Tag(20, SmallBitmap(id));
    for (std::uint16_t id = 10; id < 90; ++id) movie.LongTag(20, SlowCorruptBitmap(id));
    movie.Tag(20, SmallBitmap(4));
    slow = Path("slow.swf");
    WriteBytes(slow, movie.End().Fws());
  }

  // Opens the slow movie and, once its dialog is on show, does `act` to it;
  // returns how long the window took to come back after that (ms).
  qint64 OpenAndThen(const std::function<void(QProgressDialog&)>& act) {
    QElapsedTimer since;
    presenter.on_progress = [&](QProgressDialog* dialog) {
      if (dialog == nullptr || !dialog->isVisible() || since.isValid()) return;
      since.start();
      act(*dialog);
    };
    OpenInFilePane(slow);
    presenter.on_progress = nullptr;
    return since.isValid() ? since.elapsed() : -1;
  }

  QString slow;
};

TEST_F(CancelOpenTest, AnOpenCancelledFromItsDialogKeepsWhatItFoundAndTheWindowGoesOn) {
  struct Way {
    const char* name;
    std::function<void(QProgressDialog&)> cancel;
  };
  const Way ways[] = {
      {"its button",
       [](QProgressDialog& dialog) {
         QPushButton* button = dialog.findChild<QPushButton*>();
         ASSERT_NE(button, nullptr);
         EXPECT_EQ(button->text(), "取消");
         QTest::mouseClick(button, Qt::LeftButton);
       }},
      {"Escape", [](QProgressDialog& dialog) { QTest::keyClick(&dialog, Qt::Key_Escape); }},
  };
  const QString pictures = WritePictureMovie("pictures.swf", {{40, 30}});
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    const qint64 back_ms = OpenAndThen(way.cancel);
    ASSERT_GE(back_ms, 0) << "no dialog was shown";
    RecordProperty(std::string("window_back_ms_") + (way.name[0] == 'E' ? "escape" : "button"), static_cast<int>(back_ms));
    EXPECT_EQ(presenter.real.ProgressDialog(), nullptr) << "the dialog is gone";
    EXPECT_EQ(form->windowTitle(), "slow.swf - Quarrimo助手");
    EXPECT_EQ(form->ui().itemTable->Count(), 3) << "what was found before stays";
    EXPECT_TRUE(form->ui().itemTable->isEnabled());
    const ProblemList& problems = *form->ui().problemList;
    ASSERT_GE(problems.Count(), 1);
    const int last = problems.Count() - 1;
    EXPECT_EQ(problems.Text(last, 0), "cancelled");
    EXPECT_EQ(problems.Text(last, 2), "已取消打开这部影片，已列出之前找到的资源，其余部分已跳过");
    EXPECT_TRUE(presenter.shown.empty()) << presenter.shown.front();
    EXPECT_TRUE(form->isVisible());

    // The window takes the next movie as ever.
    OpenInFilePane(pictures);
    EXPECT_EQ(form->ui().itemTable->Count(), 1);
    EXPECT_EQ(form->ui().picture->size(), QSize(40, 30));
    EXPECT_EQ(problems.Count(), 0);
  }
}

TEST_F(CancelOpenTest, CtrlQInTheDialogCancelsTheOpenAndClosesTheWindow) {
  const qint64 back_ms = OpenAndThen([](QProgressDialog& dialog) {
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    QTest::keyClick(&dialog, Qt::Key_Q, Qt::ControlModifier);
  });
  ASSERT_GE(back_ms, 0) << "no dialog was shown";
  RecordProperty("window_closed_ms", static_cast<int>(back_ms));
  EXPECT_FALSE(form->isVisible()) << "closed once the open had ended";
  EXPECT_EQ(presenter.real.ProgressDialog(), nullptr);
  EXPECT_LT(form->ui().itemTable->Count(), 84) << "the open did not run to its end";
}

// A picture with alpha is made into its PNG when it is first previewed:
// cancelled there, the preview says so, and the next choice makes it.
TEST_F(FullModeWindowTest, APreviewCancelledWhileItsItemIsMadeSaysSo) {
  form->ui().allMediaAction->trigger();
  SwfBuilder movie;
  movie.Tag(36, Concat({U16(1), U8(5), U16(64), U16(48), ZlibCompress(Bytes(std::size_t{64} * 48 * 4, 0xFF))}));
  movie.Tag(36, Concat({U16(2), U8(5), U16(2), U16(2), ZlibCompress(Bytes(16, 0x80))}));
  WriteBytes(Path("alpha.swf"), movie.End().Fws());
  OpenInFilePane(Path("alpha.swf"));
  ASSERT_EQ(form->ui().itemTable->Count(), 2);
  ASSERT_EQ(form->ui().picture->Picture().size(), QSize(64, 48)) << "line 0, made as the movie opened";
  presenter.cancel_at = 0;  // the user cancels as soon as asked
  const int ends = presenter.progress_ends;
  SelectLine(1);
  EXPECT_EQ(form->ui().preview->Hint(), "已取消制作位图 2");
  EXPECT_FALSE(form->ui().preview->HasPicture()) << "not the other line's picture";
  EXPECT_GT(presenter.progress_ends, ends) << "the dialog is closed";
  EXPECT_TRUE(presenter.shown.empty()) << presenter.shown.front();

  presenter.cancel_at = -1;
  SelectLine(0);
  SelectLine(1);
  EXPECT_EQ(form->ui().picture->Picture().size(), QSize(2, 2)) << "made when chosen again";
  EXPECT_EQ(form->ui().preview->Hint(), "");
}

}  // namespace
}  // namespace quarrimo::test
