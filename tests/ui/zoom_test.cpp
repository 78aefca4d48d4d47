// SPDX-License-Identifier: GPL-3.0-or-later
// The preview's zoom: the commands and their keys, Ctrl+wheel, fitting, the
// picture's size and scale in the status bar, and the drag that can no
// longer lose the picture.
#include <QTest>
#include <QWheelEvent>

#include "ui/controls.h"
#include "ui_test_support.h"

namespace quarrimo::test {
namespace {

// Drives the main window with a movie of four pictures of known size and compares the picture's
// geometry and the status text after each command, wheel turn, drag or key. SetUp has to open the
// movie and wait for an active window before a test body runs; Pick then shows one picture by its
// line, 0 to 3 in the order they were written. The expected positions rest on a picked picture
// starting at natural size at (0, 0), which holds unless fitting is on.
class ZoomTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    movie = WritePictureMovie("pictures.swf", {{1, 1}, {12, 7}, {2000, 1000}, {600, 500}});
    Start({movie});
    form->show();
    form->activateWindow();
    // Shortcuts and keyboard focus need an active window. A failed assertion in SetUp is fatal, so
    // the test body does not run against a half-ready form.
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    form->Run(&MainWindow::OpenChosenFile);
    ASSERT_EQ(form->ui().itemTable->Count(), 4);
  }
  // ItemChosen takes no argument and works from the table's selection, so the line has to be
  // selected before it runs.
  void Pick(int line) {
    form->ui().itemTable->SelectOnly(line);
    form->Run(&MainWindow::ItemChosen);
  }
  QSize Room() const { return form->ui().preview->contentsRect().size(); }
  QString Status() const { return form->ui().statusPanels->PanelText(1); }

  QString movie;
};

TEST_F(ZoomTest, KeysStepThroughTheScalesFromTheCornerAndBack) {
  Pick(1);  // 12 × 7
  EXPECT_EQ(form->ui().picture->geometry(), QRect(0, 0, 12, 7)) << "natural size in the corner by default";
  EXPECT_EQ(Status(), "12×7 像素，缩放 100%");
  struct Step {
    QKeySequence keys;
    QSize size;
    QString status;
  };
  // Sizes are rounded to whole pixels: at 150% the height is 7 × 1.5 = 10.5, shown as 11, and at
  // 66.7% it is 4.67, shown as 5. The order matters, since each step starts from the scale the one
  // before it left.
  const Step steps[] = {
      {QKeySequence(Qt::CTRL | Qt::Key_Plus), {18, 11}, "12×7 像素，缩放 150%"},
      {QKeySequence(Qt::CTRL | Qt::Key_Equal), {24, 14}, "12×7 像素，缩放 200%"},
      {QKeySequence(Qt::CTRL | Qt::Key_Plus), {36, 21}, "12×7 像素，缩放 300%"},
      {QKeySequence(Qt::CTRL | Qt::Key_Minus), {24, 14}, "12×7 像素，缩放 200%"},
      {QKeySequence(Qt::CTRL | Qt::Key_0), {12, 7}, "12×7 像素，缩放 100%"},
      {QKeySequence(Qt::CTRL | Qt::Key_Minus), {8, 5}, "12×7 像素，缩放 66.7%"},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.status.toStdString());
    QTest::keySequence(form.get(), s.keys);
    EXPECT_EQ(form->ui().picture->geometry(), QRect(QPoint(0, 0), s.size)) << "a picture that fits stays in the corner";
    EXPECT_EQ(Status(), s.status);
  }
  // Picture 1 was left at 66.7%; a scale carried over would show this one at about 1333 × 667.
  Pick(2);
  EXPECT_EQ(form->ui().picture->size(), QSize(2000, 1000)) << "each new picture starts at natural size";
}

TEST_F(ZoomTest, ATinyPictureCanBeZoomedUntilItIsSeenAndNoFurther) {
  Pick(0);  // 1 × 1
  int steps = 0;
  // The loop is meant to end when the command disables itself; the cap of 100 keeps the test from
  // hanging if it stays enabled.
  while (form->ui().zoomInAction->isEnabled() && steps < 100) {
    form->ui().zoomInAction->trigger();
    ++steps;
  }
  EXPECT_EQ(form->ui().picture->size(), QSize(64, 64));
  EXPECT_EQ(form->ui().picture->pos(), QPoint(0, 0));
  EXPECT_FALSE(form->ui().zoomInButton->isEnabled()) << "the button follows its command";
  EXPECT_EQ(form->ui().picture->Picture().size(), QSize(1, 1)) << "the picture itself is not resampled";
  // The count runs on from the first loop, which leaves at least 100 steps for the way down.
  while (form->ui().zoomOutAction->isEnabled() && steps < 200) {
    form->ui().zoomOutAction->trigger();
    ++steps;
  }
  EXPECT_EQ(form->ui().picture->size(), QSize(1, 1)) << "never smaller than a pixel";
}

TEST_F(ZoomTest, FittingScalesEveryPictureToThePanelAndCentresIt) {
  const QSize room = Room();
  form->ui().fitButton->click();
  EXPECT_TRUE(form->ui().fitAction->isChecked());
  // Fitting was switched on once, before the loop, and has to survive each change of picture,
  // unlike a zoom step. The 1 × 1 picture is enlarged and the 2000 × 1000 one reduced by the same
  // rule.
  for (int line : {0, 1, 2, 3}) {
    Pick(line);
    const QSize natural = form->ui().picture->Picture().size();
    SCOPED_TRACE(line);
    const QSize fitted = form->ui().picture->size();
    EXPECT_TRUE(fitted.width() == room.width() || fitted.height() == room.height()) << "touches two sides";
    EXPECT_LE(fitted.width(), room.width());
    EXPECT_LE(fitted.height(), room.height());
    // Rounding to whole pixels shifts the ratio slightly, hence the tolerance.
    EXPECT_NEAR(double(fitted.width()) / fitted.height(), double(natural.width()) / natural.height(), 0.2);
    EXPECT_LE((form->ui().picture->geometry().center() - QRect(QPoint(0, 0), room).center()).manhattanLength(), 2);
    EXPECT_TRUE(Status().endsWith("（适合窗口）")) << Status().toStdString();
  }
  // Picture 3 was picked last. 75.8% of 600 × 500 is about 455 × 379, so this number depends on
  // the panel's size and changes if the window's layout does.
  EXPECT_EQ(Status(), "600×500 像素，缩放 75.8%（适合窗口）");

  form->ui().zoomInAction->trigger();  // zooming ends fitting
  EXPECT_FALSE(form->ui().fitAction->isChecked());
  // From 75.8% the next step up is 100%: zooming moves to the next fixed scale instead of
  // multiplying the fitted one.
  EXPECT_EQ(form->ui().picture->size(), QSize(600, 500));
  form->ui().fitAction->trigger();
  form->ui().fitAction->trigger();  // off again: natural size in the corner
  EXPECT_EQ(form->ui().picture->geometry(), QRect(0, 0, 600, 500));
}

TEST_F(ZoomTest, ControlWheelZoomsAboutTheCursorPlainWheelDoesNot) {
  Pick(3);  // 600 × 500
  const QPoint cursor(100, 80);  // in the panel, over the picture
  // Qt passes a wheel event up from the picture to the panel only when it
  // comes from the system, so the test gives it to the panel.
  const auto wheel = [&](int delta, Qt::KeyboardModifiers modifiers) {
    // The cursor is counted from inside the panel's frame, so the frame's offset is added to get
    // the panel's own coordinates.
    const QPoint at = cursor + form->ui().preview->contentsRect().topLeft();
    QWheelEvent event(at, form->ui().preview->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, modifiers,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(form->ui().preview, &event);
  };
  wheel(120, Qt::NoModifier);
  EXPECT_EQ(form->ui().picture->geometry(), QRect(0, 0, 600, 500));
  // A full notch is 120, so this half is only remembered; the next 60 completes the step.
  wheel(60, Qt::ControlModifier);  // half a notch from a touchpad
  EXPECT_EQ(form->ui().picture->size(), QSize(600, 500));
  wheel(60, Qt::ControlModifier);
  // At 100% the cursor is over picture point (100, 80). At 150% that point lies at (150, 120), so
  // the corner has to move to (-50, -40).
  EXPECT_EQ(form->ui().picture->size(), QSize(900, 750));
  // The picture point under the cursor stays under it.
  EXPECT_EQ(form->ui().picture->pos(), QPoint(100 - 150, 80 - 120));
  wheel(-120, Qt::ControlModifier);
  EXPECT_EQ(form->ui().picture->geometry(), QRect(0, 0, 600, 500));
}

// However far the picture is dragged, part of it stays in view to drag back.
TEST_F(ZoomTest, DraggingKeepsPartOfThePictureInView) {
  const QSize room = Room();
  struct Case {
    const char* name;
    int line;
    QPoint drag;  // how far the cursor moves
    QPoint ends;
  };
  // At the limit 24 pixels stay in view on each axis: the 600 wide picture stops at 24 - 600 =
  // -576, with its last 24 columns showing. The 12 × 7 picture is smaller than that margin, so it
  // stops with its whole width inside.
  const Case cases[] = {
      {"large, far up and left", 3, {-5000, -5000}, {24 - 600, 24 - 500}},
      {"large, far down and right", 3, {5000, 5000}, {room.width() - 24, room.height() - 24}},
      {"large, a little", 3, {-30, 40}, {-30, 40}},
      {"small, far right: wholly in view", 1, {5000, 0}, {room.width() - 12, 0}},
  };
  const QPoint origin = form->frameGeometry().topLeft() + form->ui().preview->pos();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Picking puts the picture back at (0, 0), so a case does not start where the last drag ended
    // and a short drag equals the final position.
    Pick(c.line);
    presenter.cursor = {origin + QPoint(100, 100)};  // inside the band
    form->PictureMouseDown(Qt::LeftButton, QPoint(5, 5));
    form->PictureMouseMove(QPoint(5, 5) + c.drag);
    form->PictureMouseUp(Qt::LeftButton, QPoint(5, 5) + c.drag);
    EXPECT_EQ(form->ui().picture->pos(), c.ends);
  }
}

TEST_F(ZoomTest, ArrowKeysMoveThePictureWhenThePreviewHasTheFocus) {
  Pick(3);
  form->ui().preview->setFocus(Qt::TabFocusReason);
  // Looking 32 pixels further right means moving the picture 32 to the left, hence the negative
  // position.
  QTest::keyClick(form->ui().preview, Qt::Key_Right);
  QTest::keyClick(form->ui().preview, Qt::Key_Down);
  EXPECT_EQ(form->ui().picture->pos(), QPoint(-32, -32)) << "the arrows look further that way";
  QTest::keyClick(form->ui().preview, Qt::Key_Home);
  EXPECT_EQ(form->ui().picture->pos(), QPoint(0, 0));
}

}  // namespace
}  // namespace quarrimo::test
