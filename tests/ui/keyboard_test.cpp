// SPDX-License-Identifier: GPL-3.0-or-later
// The window driven with the keyboard alone, as a user without a mouse does:
// the file dialogs are run for real and typed into.
#include <QApplication>
#include <QCompleter>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QTimer>

#include "ui/controls.h"
#include "ui/help_window.h"
#include "ui_test_support.h"

namespace quarrimo::test {
namespace {

class KeyboardTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    WriteEmptyMovie("a.swf");
    movie = WritePictureMovie("pictures.swf", {{40, 30}, {12, 7}, {20, 10}});
    Start({Path("a.swf")});
    form->SetHelpWindow(new HelpWindow(form.get()));
    presenter.run_dialogs = true;
    form->show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  }

  // The window manager gives the main window back its activation when a
  // dialog closes; the offscreen platform leaves that to the test. (Waiting
  // for the window to be active is not enough: a hidden dialog of its own
  // still counts as the window being active.)
  void BackToWindow() {
    if (QApplication::activeWindow() == form.get()) return;
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([this] { return QApplication::activeWindow() == form.get(); }));
  }

  // Presses `keys` on the window as a user would: to whatever has the focus.
  void Press(QKeyCombination keys) {
    BackToWindow();
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : form.get();
    QTest::keyClick(target, keys.key(), keys.keyboardModifiers());
  }

  // Once the file dialog the next command opens is up, types `text` into its
  // name box and ends with `last` (Return or Escape).
  void TypeIntoNextDialog(const QString& text, Qt::Key last) {
    auto* poll = new QTimer(form.get());
    // Not under 20 ms: Qt on Windows runs such timers on the multimedia
    // timer, whose ticks did not wake the dialog's own event loop under Wine;
    // the test then went on only when another timer fired, half a minute on.
    poll->setInterval(25);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, text, last] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      if (dialog == nullptr || !dialog->isVisible()) return;
      poll->deleteLater();
      poll->stop();
      ASSERT_NE(qobject_cast<QLineEdit*>(dialog->focusWidget()), nullptr) << "the name box has the focus";
      // Keys come through the dialog's window as the system delivers them,
      // so they reach the completer's list while it is up, as it grabs the
      // keyboard.
      QWindow* window = dialog->windowHandle();
      QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);  // over what an earlier run left there
      for (const QChar c : text) QTest::keyClick(window, c.toLatin1());
      QTest::keyClick(window, last);
    });
    poll->start();
  }

  QString movie;
};

TEST_F(KeyboardTest, AMovieIsOpenedBrowsedAndSavedWithoutAMouse) {
  // The file pane has the focus from the start: pick the movie, Enter opens it.
  EXPECT_EQ(form->focusWidget(), form->ui().fileList);
  Press(Qt::Key_Down);
  EXPECT_EQ(form->ui().fileList->FileName(), QDir::toNativeSeparators(movie));
  Press(Qt::Key_Return);
  ASSERT_EQ(form->ui().itemTable->Count(), 3);
  EXPECT_EQ(form->ui().statusPanels->PanelText(0), "1a21.PNG");
  EXPECT_EQ(form->ui().picture->size(), QSize(40, 30));

  // Tab reaches the preview, then the list; the arrow keys preview each line.
  Press(Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), form->ui().preview);
  Press(Qt::Key_Tab);
  ASSERT_EQ(QApplication::focusWidget(), form->ui().itemTable);
  const QSize sizes[] = {{40, 30}, {12, 7}, {20, 10}};
  for (const auto& [key, line] : {std::pair{Qt::Key_Down, 1}, {Qt::Key_Down, 2}, {Qt::Key_Up, 1}}) {
    Press(key);
    EXPECT_EQ(form->ui().itemTable->ItemIndex(), line);
    EXPECT_EQ(form->ui().picture->size(), sizes[line]);
    EXPECT_EQ(form->ui().statusPanels->PanelText(0), QString("%1a21.PNG").arg(line + 1));
  }

  // The save command by its shortcut: Escape closes the dialog, nothing is written.
  TypeIntoNextDialog("ignored", Qt::Key_Escape);
  Press(Qt::CTRL | Qt::Key_S);
  ASSERT_EQ(presenter.dialogs.size(), 1u);
  EXPECT_EQ(presenter.dialogs[0].name, "saveDialog");
  EXPECT_FALSE(QFileInfo::exists(Path("ignored.png")));
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

  // Again, with a name and Return: line 1 is written under it.
  TypeIntoNextDialog("small", Qt::Key_Return);
  Press(Qt::CTRL | Qt::Key_S);
  EXPECT_EQ(QImage(Path("small.png")).size(), QSize(12, 7));
  EXPECT_EQ(form->focusWidget(), form->ui().itemTable) << "the keyboard goes back where it was";

  // The help window: F1 shows it, Escape closes it.
  Press(Qt::Key_F1);
  ASSERT_TRUE(form->Help()->isVisible());
  QTest::keyClick(form->Help(), Qt::Key_Escape);
  EXPECT_FALSE(form->Help()->isVisible());
  EXPECT_TRUE(presenter.shown.empty());
}

// 打开 by its shortcut with a typed path: the file is selected, the focus is
// where Enter opens it, and no completion list is left over the window.
TEST_F(KeyboardTest, OpenByItsShortcutWithATypedPathThenEnter) {
  TypeIntoNextDialog(movie, Qt::Key_Return);
  Press(Qt::CTRL | Qt::Key_O);
  ASSERT_EQ(presenter.dialogs.size(), 1u);
  EXPECT_EQ(form->ui().fileList->FileName(), QDir::toNativeSeparators(movie));
  EXPECT_EQ(form->focusWidget(), form->ui().fileList);
  for (const QCompleter* completer : form->OpenDialog().findChildren<QCompleter*>())
    EXPECT_FALSE(completer->popup()->isVisible()) << "the completer's list went with its dialog";
  for (const QWidget* top : QApplication::topLevelWidgets())
    EXPECT_FALSE(top->isVisible() && top->windowType() == Qt::Popup) << top->metaObject()->className();

  Press(Qt::Key_Return);
  EXPECT_EQ(form->ui().itemTable->Count(), 3);
}

// Alt and a menu's initial open it with its first command highlighted; the
// captions stay as they are.
TEST_F(KeyboardTest, AltKeysOpenTheMenus) {
  struct Case {
    Qt::Key key;
    QMenu* menu;
    QAction* first;
  };
  const Case cases[] = {
      {Qt::Key_F, form->ui().fileMenu, form->ui().openAction},
      {Qt::Key_V, form->ui().viewMenu, form->ui().fitAction},  // the zoom commands wait for a picture
      {Qt::Key_S, form->ui().settingsMenu, form->ui().addContextMenuAction},
      {Qt::Key_H, form->ui().helpMenu, form->ui().helpContentsAction},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.menu->title().toStdString());
    Press(Qt::ALT | c.key);
    EXPECT_TRUE(c.menu->isVisible());
    EXPECT_EQ(c.menu->activeAction(), c.first);
    EXPECT_FALSE(c.menu->title().contains(u'&'));
    QTest::keyClick(c.menu, Qt::Key_Escape);
    EXPECT_FALSE(c.menu->isVisible());
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  }
  // Enter runs the highlighted command: 内容 shows the help window.
  Press(Qt::ALT | Qt::Key_H);
  QTest::keyClick(form->ui().helpMenu, Qt::Key_Return);
  EXPECT_TRUE(form->Help()->isVisible());
}

}  // namespace
}  // namespace quarrimo::test
