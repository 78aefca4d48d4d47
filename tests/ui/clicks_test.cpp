// SPDX-License-Identifier: GPL-3.0-or-later
// The user's mouse and keys on the window's three kinds of list, as the
// Click, DblClick and MouseDown their handlers take: the cache list
// (ListBox), the item table and the file pane. Each case runs on all three;
// they differ only where the window needs them to.
#include <gtest/gtest.h>

#include "qt_printers.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <string>
#include <vector>

#include "ui/browsing_panes.h"
#include "ui/controls.h"
#include "ui/item_table.h"

namespace quarrimo {
namespace {

constexpr int kLines = 5;

struct CacheList {
  static constexpr bool kRightPressSelects = false;
  CacheList() {
    for (int i = 0; i < kLines; ++i) view.Add(QStringLiteral("%1.swf").arg(i));
  }
  void ChooseByProgram(int row) { view.SelectOnly(row); }
  ListBox view{12, true, nullptr};
};

struct Items {
  static constexpr bool kRightPressSelects = false;
  Items() {
    for (int i = 0; i < kLines; ++i)
      view.Add(Item{std::to_string(i) + ".WAV", ItemKind::kWav, ItemBytes(std::vector<std::uint8_t>(4)), {}});
  }
  void ChooseByProgram(int row) { view.SelectOnly(row); }
  ItemTable view{12, nullptr};
};

struct FilePane {
  static constexpr bool kRightPressSelects = true;
  FilePane() {
    EXPECT_TRUE(folder.isValid());
    for (int i = 0; i < kLines; ++i) {
      QFile file(folder.filePath(QStringLiteral("%1.swf").arg(i)));
      EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    }
    view.SetDirectory(folder.path());
  }
  void ChooseByProgram(int row) { view.BrowseToFile(folder.filePath(view.item(row)->text())); }
  QTemporaryDir folder;
  FileListBox view;
};

template <typename Subject>
class ClicksTest : public ::testing::Test {
 protected:
  using View = decltype(Subject::view);

  void SetUp() override {
    ASSERT_EQ(view().model()->rowCount(), kLines);
    view().resize(240, 200);
    view().show();
  }

  View& view() { return subject.view; }
  QWidget* viewport() { return view().viewport(); }
  QPoint LinePoint(int row) { return view().visualRect(view().model()->index(row, 0)).center(); }
  QPoint BelowTheLines() { return {5, viewport()->height() - 3}; }
  int Current() { return view().currentIndex().row(); }

  Subject subject;
  QSignalSpy clicks{&subject.view, &View::Click};
  QSignalSpy double_clicks{&subject.view, &View::DblClick};
};

using Subjects = ::testing::Types<CacheList, Items, FilePane>;
TYPED_TEST_SUITE(ClicksTest, Subjects);

TYPED_TEST(ClicksTest, AClickChoosingALineAndAClickOnTheChosenLineAreOneClickEach) {
  QTest::mouseClick(this->viewport(), Qt::LeftButton, {}, this->LinePoint(2));
  EXPECT_EQ(this->Current(), 2);
  EXPECT_EQ(this->clicks.count(), 1);
  QTest::mouseClick(this->viewport(), Qt::LeftButton, {}, this->LinePoint(2));
  EXPECT_EQ(this->clicks.count(), 2) << "a click on the chosen line is still a click";
  QTest::mouseClick(this->viewport(), Qt::LeftButton, {}, this->LinePoint(4));
  EXPECT_EQ(this->clicks.count(), 3);
  QTest::mouseClick(this->viewport(), Qt::LeftButton, {}, this->BelowTheLines());
  EXPECT_EQ(this->clicks.count(), 3) << "no line under the click";
  EXPECT_EQ(this->double_clicks.count(), 0);
}

TYPED_TEST(ClicksTest, WhatTheProgramChoosesIsNoClickButAClickOnItIs) {
  this->subject.ChooseByProgram(3);
  EXPECT_EQ(this->Current(), 3);
  EXPECT_EQ(this->clicks.count(), 0);
  QTest::mouseClick(this->viewport(), Qt::LeftButton, {}, this->LinePoint(3));
  EXPECT_EQ(this->clicks.count(), 1);
}

TYPED_TEST(ClicksTest, ArrowKeysChooseEnterAndADoubleClickAnywhereAreDoubleClicks) {
  this->subject.ChooseByProgram(1);
  QTest::keyClick(&this->view(), Qt::Key_Down);
  EXPECT_EQ(this->Current(), 2);
  EXPECT_EQ(this->clicks.count(), 1);
  QTest::keyClick(&this->view(), Qt::Key_Return);
  EXPECT_EQ(this->double_clicks.count(), 1);
  EXPECT_EQ(this->Current(), 2);
  QTest::mouseDClick(this->viewport(), Qt::LeftButton, {}, this->BelowTheLines());
  EXPECT_EQ(this->double_clicks.count(), 2) << "below the last line";
  EXPECT_EQ(this->clicks.count(), 1);
}

// The lists with a pop-up menu keep their lines under a right press and tell
// of it; the file pane selects with it.
TYPED_TEST(ClicksTest, ARightPressChoosesOnlyInTheFilePane) {
  this->subject.ChooseByProgram(1);
  std::vector<std::pair<Qt::MouseButton, QPoint>> downs;
  using ThisView = typename TestFixture::View;
  if constexpr (requires { &ThisView::MouseDown; }) {
    QObject::connect(&this->view(), &ThisView::MouseDown,
                     [&](Qt::MouseButton button, QPoint point) { downs.emplace_back(button, point); });
  }
  QTest::mousePress(this->viewport(), Qt::RightButton, {}, this->LinePoint(3));
  QTest::mouseRelease(this->viewport(), Qt::RightButton, {}, this->LinePoint(3));
  if constexpr (TypeParam::kRightPressSelects) {
    EXPECT_EQ(this->Current(), 3);
    EXPECT_EQ(this->clicks.count(), 1);
  } else {
    EXPECT_EQ(this->Current(), 1);
    EXPECT_EQ(this->clicks.count(), 0);
    EXPECT_EQ(downs, (std::vector<std::pair<Qt::MouseButton, QPoint>>{{Qt::RightButton, this->LinePoint(3)}}));
  }
}

// The table's current cell moves along its row with the arrow keys: the
// same line, so no click.
TEST(ItemTableClicksTest, MovingAlongTheRowIsNoClick) {
  Items items;
  items.view.resize(240, 200);
  items.view.show();
  QSignalSpy clicks(&items.view, &ItemTable::Click);
  items.ChooseByProgram(1);
  QTest::keyClick(&items.view, Qt::Key_Right);
  EXPECT_EQ(items.view.currentIndex().column(), 1);
  EXPECT_EQ(clicks.count(), 0);
  QTest::keyClick(&items.view, Qt::Key_Down);
  EXPECT_EQ(clicks.count(), 1);
}

}  // namespace
}  // namespace quarrimo
