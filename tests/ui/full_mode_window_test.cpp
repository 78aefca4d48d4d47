// SPDX-License-Identifier: GPL-3.0-or-later
// Full mode in the window: the 全部媒体 menu item, remembered for the user,
// transparency shown over a checkerboard, binary data by its size, and the
// vector items: a shape's SVG previewed as its picture, the filter's 形状,
// a text's characters in the panel and a button's states under 按钮.
#include <QComboBox>
#include <QTest>

#include "ui/browsing_panes.h"
#include "ui/controls.h"
#include "ui_test_support.h"
#include "vector_fixtures.h"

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
  ASSERT_NE(form->ui().settingsMenu->actions().indexOf(form->ui().allMediaAction), -1);
  EXPECT_EQ(form->ui().allMediaAction->text(), QStringLiteral("全部媒体"));
  EXPECT_TRUE(form->ui().allMediaAction->isCheckable());
  EXPECT_FALSE(form->ui().allMediaAction->isChecked());

  OpenMovie("alpha.swf", AlphaBitmapMovie());
  EXPECT_EQ(form->ui().itemTable->Count(), 0);
  form->ui().allMediaAction->trigger();
  OpenMovie("alpha.swf", AlphaBitmapMovie());
  ASSERT_EQ(form->ui().itemTable->Count(), 2);
  EXPECT_EQ(form->ui().itemTable->Line(0), "1.PNG");

  Start();  // a new window, as at the next start
  EXPECT_TRUE(form->ui().allMediaAction->isChecked());
}

TEST_F(FullModeWindow, TransparencyShowsOverACheckerboardAndDataShowsItsSize) {
  form->ui().allMediaAction->trigger();
  OpenMovie("alpha.swf", AlphaBitmapMovie());
  ASSERT_EQ(form->ui().picture->Picture().size(), QSize(2, 2));
  EXPECT_EQ(qAlpha(form->ui().picture->Picture().pixel(1, 1)), 0);
  // Zoomed up to see it, the clear pixel is the checkerboard's, not the panel's white.
  form->ui().picture->resize(16, 16);
  const QImage shown = form->ui().picture->grab().toImage();
  EXPECT_EQ(QColor(shown.pixel(0, 0)), QColor(Qt::red));
  EXPECT_EQ(QColor(shown.pixel(1, 1)), QColor(0xcc, 0xcc, 0xcc));

  SelectLine(1);
  EXPECT_EQ(form->ui().statusPanels->PanelText(0), "2.BIN");
  EXPECT_EQ(form->ui().statusPanels->PanelText(1), QStringLiteral("12 字节"));
  EXPECT_TRUE(presenter.shown.empty());
}

TEST_F(FullModeWindow, AShapesSvgIsPreviewedAsItsPictureAndTheFilterShowsShapes) {
  form->ui().allMediaAction->trigger();
  OpenMovie("shape.swf", SwfBuilder()
                             .Tag(36, Concat({U16(1), U8(5), U16(2), U16(2), ZlibCompress(Bytes(16, 255))}))
                             .Tag(2, RectangleShape(3, 400, 200, {0, 0, 255}))
                             .End()
                             .Fws());
  ASSERT_EQ(form->ui().itemTable->Count(), 3);
  ASSERT_EQ(form->ui().itemTable->Line(1), "3.SVG");
  SelectLine(1);
  const QImage shown = form->ui().picture->Picture();
  ASSERT_EQ(shown.size(), QSize(20, 10));
  EXPECT_EQ(QColor(shown.pixel(10, 5)), QColor(Qt::blue));
  EXPECT_TRUE(presenter.shown.empty());

  form->ui().kindFilter->setCurrentIndex(5);  // 形状
  EXPECT_EQ(form->ui().kindFilter->currentText(), QStringLiteral("形状"));
  EXPECT_EQ(form->ui().itemTable->ViewRow(0), -1);  // the bitmap is a picture
  EXPECT_EQ(form->ui().itemTable->ViewRow(1), 0);
  EXPECT_EQ(form->ui().itemTable->ViewRow(2), 1);   // its PNG is a shape's
}

TEST_F(FullModeWindow, AFontFileShowsItsNameAndGlyphs) {
  form->ui().allMediaAction->trigger();
  OpenMovie("font.swf", SwfBuilder().Tag(48, Font2Body(5, "Quarrimo Sans", 3)).End().Fws());
  ASSERT_EQ(form->ui().itemTable->Count(), 2);
  SelectLine(0);
  EXPECT_EQ(form->ui().statusPanels->PanelText(0), "5.TTF");
  EXPECT_TRUE(form->ui().preview->Hint().contains(QStringLiteral("Quarrimo Sans")));
  EXPECT_TRUE(form->ui().preview->Hint().contains(QStringLiteral("3 个字形")));
  SelectLine(1);  // its glyphs, painted black on white
  const QImage sheet = form->ui().picture->Picture();
  ASSERT_EQ(sheet.size(), QSize(3 * 64, 80));
  EXPECT_EQ(QColor(sheet.pixel(20, 35)), QColor(Qt::black));  // inside the first square glyph
  EXPECT_EQ(QColor(sheet.pixel(2, 2)), QColor(Qt::white));
}

TEST_F(FullModeWindow, ATextShowsItsCharactersAndTheFilterFindsTextsAndButtons) {
  form->ui().allMediaAction->trigger();
  OpenMovie("texts.swf",
            SwfBuilder()
                .Tag(2, RectangleShape(3, 400, 200, {0, 0, 255}))
                .Tag(37, EditTextBody({.id = 4, .bounds = {0, 2000, 0, 600}, .variable = "v", .text = "Hello, 世界"}))
                .Tag(34, Button2Body(5, {{.character = 3, .depth = 1, .up = true, .hit = true}}))
                .End()
                .Fws());
  ASSERT_EQ(form->ui().itemTable->Count(), 5);
  ASSERT_EQ(form->ui().itemTable->Line(2), "4.TXT");
  SelectLine(2);
  EXPECT_TRUE(form->ui().preview->Hint().contains(QStringLiteral("Hello, 世界")))
      << form->ui().preview->Hint().toStdString();
  EXPECT_FALSE(form->ui().preview->HasPicture());
  SelectLine(4);  // the button's up state, painted
  EXPECT_EQ(form->ui().statusPanels->PanelText(0), "5.up.PNG");
  ASSERT_EQ(form->ui().picture->Picture().size(), QSize(20, 10));
  EXPECT_EQ(QColor(form->ui().picture->Picture().pixel(10, 5)), QColor(Qt::blue));
  EXPECT_TRUE(presenter.shown.empty());

  const auto shown = [&] {
    std::vector<int> rows;
    for (int i = 0; i < form->ui().itemTable->Count(); ++i)
      if (form->ui().itemTable->ViewRow(i) >= 0) rows.push_back(i);
    return rows;
  };
  form->ui().kindFilter->setCurrentText(QStringLiteral("文本"));
  EXPECT_EQ(shown(), std::vector<int>{2});
  form->ui().kindFilter->setCurrentText(QStringLiteral("按钮"));
  EXPECT_EQ(shown(), (std::vector<int>{3, 4}));
}

}  // namespace
}  // namespace quarrimo::test
