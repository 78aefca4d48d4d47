// Full mode in the window: the 全部媒体 menu item, remembered for the user,
// transparency shown over a checkerboard, and binary data by its size.
#include <QTest>

#include "ui/browsing_panes.h"
#include "ui/controls.h"
#include "ui_test_support.h"

namespace quarrimo::test {
namespace {

class FullModeWindow : public FullModeWindowTest {
 protected:
  void OpenMovie(const QString& name, const Bytes& movie) {
    WriteBytes(Path(name), movie);
    OpenInFilePane(Path(name));
  }
};

// A 2 × 2 bitmap with alpha: opaque red at the top left, the rest clear.
Bytes AlphaBitmapMovie() {
  const Bytes argb = {255, 255, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  return SwfBuilder()
      .Tag(36, Concat({U16(1), U8(5), U16(2), U16(2), ZlibCompress(argb)}))
      .Tag(87, Concat({U16(2), U32(0), Text("twelve bytes")}))
      .End()
      .Fws();
}

TEST_F(FullModeWindow, TheMenuItemChoosesFullModeAndIsRemembered) {
  ASSERT_NE(form->Options1->actions().indexOf(form->AllMedia1), -1);
  EXPECT_EQ(form->AllMedia1->text(), QStringLiteral("全部媒体"));
  EXPECT_TRUE(form->AllMedia1->isCheckable());
  EXPECT_FALSE(form->AllMedia1->isChecked());

  OpenMovie("alpha.swf", AlphaBitmapMovie());
  EXPECT_EQ(form->ListBox1->Count(), 0);
  form->AllMedia1->trigger();
  OpenMovie("alpha.swf", AlphaBitmapMovie());
  ASSERT_EQ(form->ListBox1->Count(), 2);
  EXPECT_EQ(form->ListBox1->Line(0), "1.PNG");

  Start();  // a new window, as at the next start
  EXPECT_TRUE(form->AllMedia1->isChecked());
}

TEST_F(FullModeWindow, TransparencyShowsOverACheckerboardAndDataShowsItsSize) {
  form->AllMedia1->trigger();
  OpenMovie("alpha.swf", AlphaBitmapMovie());
  ASSERT_EQ(form->Image1->Picture().size(), QSize(2, 2));
  EXPECT_EQ(qAlpha(form->Image1->Picture().pixel(1, 1)), 0);
  // Zoomed up to see it, the clear pixel is the checkerboard's, not the panel's white.
  form->Image1->resize(16, 16);
  const QImage shown = form->Image1->grab().toImage();
  EXPECT_EQ(QColor(shown.pixel(0, 0)), QColor(Qt::red));
  EXPECT_EQ(QColor(shown.pixel(1, 1)), QColor(0xcc, 0xcc, 0xcc));

  SelectLine(1);
  EXPECT_EQ(form->StatusBar1->PanelText(0), "2.BIN");
  EXPECT_EQ(form->StatusBar1->PanelText(1), QStringLiteral("12 字节"));
  EXPECT_TRUE(presenter.shown.empty());
}

}  // namespace
}  // namespace quarrimo::test
