// SPDX-License-Identifier: GPL-3.0-or-later
// The window as assistive technology reads it, through Qt's accessibility
// interface (what AT-SPI passes on to a screen reader), and the tooltips that
// show what the window cuts short.
#include <QAccessible>
#include <QCheckBox>
#include <QHelpEvent>
#include <QProgressBar>
#include <QTest>
#include <QToolTip>

#include "ui/controls.h"
#include "ui/item_table.h"
#include "ui/problem_list.h"
#include "ui_test_support.h"

namespace quarrimo::test {
namespace {

using AccessibilityTest = WindowTest;

QAccessibleInterface* Read(QObject* object) { return QAccessible::queryAccessibleInterface(object); }

TEST_F(AccessibilityTest, EveryButtonListAndPaneHasAName) {
  Start();
  struct Case {
    QWidget* widget;
    QString name;
    QAccessible::Role role;
  };
  const Case cases[] = {
      {form->ui().cacheButton, "IE缓存", QAccessible::Button},
      {form->ui().openButton, "打开", QAccessible::Button},
      {form->ui().saveButton, "保存", QAccessible::Button},
      {form->ui().helpButton, "帮助", QAccessible::Button},
      {form->ui().zoomInButton, "放大", QAccessible::Button},
      {form->ui().zoomOutButton, "缩小", QAccessible::Button},
      {form->ui().fitButton, "适合窗口", QAccessible::CheckBox},  // a toggle
      {form->ui().cacheShownBox, "IE缓存列表", QAccessible::CheckBox},
      {form->ui().folderList, "文件夹", QAccessible::List},
      {form->ui().fileList, "SWF 文件", QAccessible::List},
      {form->ui().cacheList, "IE缓存中的 SWF 文件", QAccessible::List},
      {form->ui().itemTable, "资源列表", QAccessible::Table},
      {form->ui().problemList, "问题列表", QAccessible::Tree},
      {form->ui().preview, "预览", QAccessible::Pane},
      {form->ui().progressBar, "进度", QAccessible::ProgressBar},
      {form->ui().statusPanels, "状态栏", QAccessible::StatusBar},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.widget->objectName().toStdString());
    QAccessibleInterface* seen = Read(c.widget);
    ASSERT_NE(seen, nullptr);
    EXPECT_EQ(seen->text(QAccessible::Name), c.name);
    EXPECT_EQ(seen->role(), c.role);
  }
  QAccessibleInterface* drives = Read(form->ui().driveBox);
  EXPECT_EQ(drives->role(), QAccessible::ComboBox);
  EXPECT_TRUE(drives->text(QAccessible::Name) == "驱动器" || drives->text(QAccessible::Description) == "驱动器")
      << "named where the platform looks for it";
}

// The status bar's panels are text a screen reader can read (the movie's
// header in words, not in the panel's dots), and the preview describes its
// picture, or says what to do while it has none.
TEST_F(AccessibilityTest, TheStatusTextAndThePreviewCanBeRead) {
  Start({WritePictureMovie("pictures.swf", {{40, 30}})});
  const auto panel_texts = [this] {
    QStringList texts;
    QAccessibleInterface* bar = Read(form->ui().statusPanels);
    for (int i = 0; i < bar->childCount(); ++i) texts << bar->child(i)->text(QAccessible::Name);
    return texts;
  };
  EXPECT_EQ(panel_texts(), (QStringList{"", "", "模式：默认", "", "", "进度"}));
  EXPECT_EQ(Read(form->ui().preview)->text(QAccessible::Description), form->ui().preview->Hint());
  EXPECT_NE(form->ui().preview->Hint(), "");

  form->Run(&MainWindow::OpenChosenFile);
  EXPECT_EQ(panel_texts(), (QStringList{"1a21.PNG", "40×30 像素，缩放 100%", "模式：默认", "",
                                        "影片：SWF 10，未压缩，0 × 0 像素，12 帧/秒，1 帧", "进度"}));
  EXPECT_EQ(Read(form->ui().preview)->text(QAccessible::Description), "40×30 像素，缩放 100%");
}

// A line too wide for its list shows whole in a tooltip; one that fits shows
// none. The disabled tick box explains itself the same way.
TEST_F(AccessibilityTest, TooltipsShowWhatIsCutShort) {
  const QString long_name = "a-movie-whose-name-is-far-too-long-for-the-file-pane.swf";
  WriteEmptyMovie("a.swf");
  WriteEmptyMovie(long_name);
  Start({Path("a.swf")});
  form->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  const auto hover = [](QWidget* widget, QPoint at) {
    QHelpEvent event(QEvent::ToolTip, at, widget->mapToGlobal(at));
    QApplication::sendEvent(widget, &event);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
  };
  QListWidget* files = form->ui().fileList;
  const auto line = [files](const QString& name) {
    return files->visualItemRect(files->findItems(name, Qt::MatchExactly).value(0)).center();
  };
  EXPECT_EQ(hover(files->viewport(), line("a.swf")), "") << "a.swf fits";
  EXPECT_EQ(hover(files->viewport(), line(long_name)), long_name);
  QToolTip::hideText();
  EXPECT_FALSE(hover(form->ui().cacheShownBox, QPoint(5, 10)).isEmpty()) << "disabled, yet it says what it is";
  QToolTip::hideText();
}

}  // namespace
}  // namespace quarrimo::test
