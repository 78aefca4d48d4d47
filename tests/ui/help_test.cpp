// SPDX-License-Identifier: GPL-3.0-or-later
// The help window and the About box, and the real presenter's boxes.
#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include "ui/controls.h"
#include "ui/help_window.h"
#include "ui_test_support.h"

namespace quarrimo::test {
namespace {

// Checks what the help window says and how it is shown, hidden and shown again, then the boxes
// that carry messages. SetUp starts the main window, creates the help window as its child and
// hands it over, so the tests hold the same object that the menu, the button and F1 bring up. The
// About test reads what the fixture's presenter recorded, while the last test does without the
// fixture and puts up real modal boxes, each read and answered by a timer queued beforehand.
class HelpTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    Start();
    help = new HelpWindow(form.get());
    form->SetHelpWindow(help);
  }
  // Owned by the main window, its Qt parent, so the tests never delete it. Null until SetUp has
  // run.
  HelpWindow* help = nullptr;
};

TEST_F(HelpTest, HelpTextStartsWithItsNineLines) {
  const char* const expected[] = {
      "1.本软件特点",
      " ●容易使用.",
      " ●速度快.",
      " ●解析大部分声音图像（本版本只能解析Flash5及其以上版本）.",
      " ●打开IE缓存.",
      " ●如果你有无法解析的FLASH，你可以把它发送给我，我来帮助你解析.",
      "2.欢迎联系我。",
      " support@quarrimo.example",
      " ",
  };
  const QStringList lines = help->Text()->toPlainText().split(u'\n');
  // The text may run on past these lines, as only the first nine are compared. Stopping here on a
  // shorter text keeps lines[i] below within range.
  ASSERT_GE(lines.size(), 9) << "the described lines come first";
  for (int i = 0; i < 9; ++i) EXPECT_EQ(lines[i].toUtf8(), QByteArray(expected[i])) << "line " << i + 1;
}

TEST_F(HelpTest, HelpWindowMakeUp) {
  EXPECT_EQ(help->objectName(), "helpWindow");
  EXPECT_EQ(help->windowTitle(), "帮助");
  EXPECT_EQ(help->size(), QSize(477, 472));
  // Equal limits are what fix the size, so the user cannot drag the window larger or smaller.
  EXPECT_EQ(help->minimumSize(), help->maximumSize());
  // The mask joins both hints, so either button alone would make this fail.
  EXPECT_FALSE(help->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
  EXPECT_EQ(help->Text()->geometry(), QRect(8, 8, 465, 457));
  EXPECT_TRUE(help->Text()->isReadOnly());
  EXPECT_TRUE(help->Text()->textInteractionFlags() & Qt::TextSelectableByMouse) << "text can be selected and copied";
  EXPECT_EQ(help->Text()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  EXPECT_EQ(help->Text()->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  EXPECT_TRUE(help->isHidden()) << "created hidden";
}

TEST_F(HelpTest, ContentsShowsOneNonModalWindowThatComesBackAsLeft) {
  form->show();
  form->ui().helpContentsAction->trigger();
  ASSERT_TRUE(help->isVisible());
  EXPECT_FALSE(help->isModal());
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "the main window stays usable";
  // The length is |dx| + |dy|, so an offset of (2, 1) gives 3 and passes while (3, 2) gives 5 and
  // fails. The slack allows for rounding and frames.
  const QPoint centre_offset = help->geometry().center() - form->geometry().center();
  EXPECT_LE(centre_offset.manhattanLength(), 4) << "centred over the main window";

  // Moved well clear of the centre, so that centring the window a second time would show up as a
  // changed position in the checks below.
  help->move(help->pos() + QPoint(31, 17));  // the user moves it
  const QPoint moved = help->pos();
  form->ui().helpButton->click();  // shown already: nothing changes
  EXPECT_EQ(help->pos(), moved);

  help->close();
  EXPECT_TRUE(help->isHidden());
  form->ui().helpContentsAction->trigger();
  EXPECT_TRUE(help->isVisible());
  EXPECT_EQ(help->pos(), moved);
  EXPECT_EQ(form->findChildren<HelpWindow*>().size(), 1);
}

TEST_F(HelpTest, F1ShowsTheHelpWindow) {
  form->show();
  form->activateWindow();
  // Activation arrives as an event after the request, and a shortcut is only matched in an active
  // window, so the key has to wait for it.
  ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  QTest::keyClick(form.get(), Qt::Key_F1);
  EXPECT_TRUE(help->isVisible());
}

// The maker's line as it has always read, then, apart from it, the
// licence's notice: the program and its version, its terms, no warranty.
TEST_F(HelpTest, AboutIsTheMakersLineThenTheLicenceNoticeInAMessageBox) {
  form->ui().aboutAction->trigger();
  ASSERT_EQ(presenter.shown.size(), 1u);
  EXPECT_EQ(presenter.shown[0].kind, "box");
  EXPECT_EQ(presenter.shown[0].caption, "消息");
  const QStringList lines = presenter.shown[0].text.split(u'\n');
  // The whole list is compared, so an extra or missing line fails too. The empty second entry is
  // the blank line that sets the notice apart.
  EXPECT_EQ(lines, (QStringList{
                       "Quarrimo 项目组制作(support@quarrimo.example)",
                       "",
                       QStringLiteral("Quarrimo ") + QUARRIMO_VERSION,
                       "本程序是自由软件：你可以按 GNU 通用公共许可证第 3 版或（由你选择）任何更新版本"
                       "（GPL-3.0-or-later）的条款复制、修改和发布它。",
                       "本程序不提供任何担保。",
                   }));
}

// The real presenter: each box is modal to the application, with its caption
// and text, and returns once OK is pressed.
TEST(QtPresenterTest, BoxesAreApplicationModalWithTheirCaptions) {
  struct Case {
    std::function<void(QtPresenter&)> show;
    QString caption;
    QMessageBox::Icon icon;
  };
  const Case cases[] = {
      {[](QtPresenter& p) { p.ShowMessage("plain"); }, "Dormiset", QMessageBox::NoIcon},
      {[](QtPresenter& p) { p.ShowMessageBox("plain", "消息"); }, "消息", QMessageBox::NoIcon},
      {[](QtPresenter& p) { p.ShowError("plain"); }, "Dormiset", QMessageBox::Critical},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caption.toStdString());
    // These start at values that no case expects, so a box that was never found fails the checks
    // instead of passing by chance.
    QString seen_caption, seen_text;
    Qt::WindowModality seen_modality = Qt::NonModal;
    QMessageBox::Icon seen_icon = QMessageBox::Warning;
    int buttons = 0;
    // Queued before the box is shown, because the show call blocks: the timer fires inside the
    // box's own event loop. The locals captured by reference are still alive then.
    QTimer::singleShot(0, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box) return;
      seen_caption = box->windowTitle();
      seen_text = box->text();
      seen_modality = box->windowModality();
      seen_icon = box->icon();
      buttons = static_cast<int>(box->buttons().size());
      // Pressed last, after everything has been read, as this ends the box's loop and lets the
      // show call return.
      box->button(QMessageBox::Ok)->click();
    });
    QtPresenter presenter;
    c.show(presenter);  // returns only when the box has been answered
    EXPECT_EQ(seen_caption, c.caption);
    EXPECT_EQ(seen_text, "plain");
    EXPECT_EQ(seen_modality, Qt::ApplicationModal);
    EXPECT_EQ(seen_icon, c.icon);
    EXPECT_EQ(buttons, 1);
  }
}

}  // namespace
}  // namespace quarrimo::test
