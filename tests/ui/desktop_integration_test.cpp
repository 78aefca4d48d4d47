// SPDX-License-Identifier: GPL-3.0-or-later
// The window's side of the desktop integration: the first-run rule, the two
// menu items and the settings marker written on close. The entry is a
// desktop entry in the user's data folder on Linux, the context-menu entry
// of every file in the registry on Windows.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include "ui/browsing_panes.h"
#include "ui/controls.h"
#include "ui_test_support.h"

namespace quarrimo::test {
namespace {

class DesktopIntegrationTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    QFile::remove(Path("setting.ini"));
    saved_data_home = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", Path("data").toUtf8());
  }
  void TearDown() override { qputenv("XDG_DATA_HOME", saved_data_home); }

#ifdef Q_OS_WIN
  // The command of the context-menu entry; empty when there is none.
  QString EntryCommand() const {
    return QSettings(R"(HKEY_CLASSES_ROOT\*\Shell\Quarrimo..\command)", QSettings::NativeFormat)
        .value("Default")
        .toString();
  }
  bool EntryPresent() const { return !EntryCommand().isEmpty(); }
  // The program the entry starts, as Windows names it.
  bool EntryStartsTheProgram() const {
    return EntryCommand() == "\"" + QDir::toNativeSeparators(Path("quarrimo")) + "\" \"%1\"";
  }
#else
  // The "Open With" entry the integration writes for SWF files.
  bool EntryPresent() const { return QFileInfo::exists(Path("data/applications/quarrimo.desktop")); }
  bool EntryStartsTheProgram() const {
    return ReadAll(Path("data/applications/quarrimo.desktop")).contains(Path("quarrimo").toUtf8());
  }
#endif

  QByteArray saved_data_home;
};

TEST_F(DesktopIntegrationTest, FirstStartWritesTheEntryLaterStartsLeaveItAlone) {
  Start();
  EXPECT_TRUE(EntryPresent());
  EXPECT_TRUE(EntryStartsTheProgram());

  form->ui().removeContextMenuAction->trigger();
  EXPECT_FALSE(EntryPresent());
  EXPECT_EQ(form->ui().statusPanels->PanelText(0), "已从系统右键删除") << "the command says it is done";
  form->close();  // a normal close leaves the marker behind
  EXPECT_EQ(ReadAll(Path("setting.ini")), QByteArray("[setting]\nver=1.0\n"));

  Start();
  EXPECT_FALSE(EntryPresent()) << "a removed entry stays removed";
  form->ui().addContextMenuAction->trigger();
  EXPECT_TRUE(EntryPresent());
  EXPECT_EQ(form->ui().statusPanels->PanelText(0), "已集成到系统右键");
  EXPECT_TRUE(presenter.shown.empty()) << "in the status bar, not in a box";
}

TEST_F(DesktopIntegrationTest, AFailingFirstRunStepShowsTheErrorAndEndsTheStartUpThere) {
#ifdef Q_OS_WIN
  GTEST_SKIP() << "the registry cannot be made to refuse the entry from a test";
#endif
  QFile blocker(Path("not-a-folder"));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  qputenv("XDG_DATA_HOME", Path("not-a-folder/data").toUtf8());
  const QString movie = WriteEmptyMovie("m.swf");
  Start({movie});
  ASSERT_EQ(Errors().size(), 1u);
  EXPECT_EQ(form->ui().fileList->FileName(), "") << "the argument step did not run";

  form->ui().addContextMenuAction->trigger();  // fails the same way, and says nothing of success
  EXPECT_EQ(Errors().size(), 2u);
  EXPECT_EQ(form->ui().statusPanels->PanelText(0), "");
}

}  // namespace
}  // namespace quarrimo::test
