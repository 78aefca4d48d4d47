// SPDX-License-Identifier: GPL-3.0-or-later
// The file dialogs: in the user's language (Chinese when Qt has none for it),
// starting where the user's movie is.
#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QTranslator>

#include "ui_test_support.h"
#include "ui/translations.h"

namespace quarrimo::test {
namespace {

using DialogsTest = WindowTest;

// The text of the button that accepts `dialog`.
QString AcceptButtonText(QFileDialog& dialog) {
  auto* buttons = dialog.findChild<QDialogButtonBox*>();
  if (buttons == nullptr) return QString();
  QAbstractButton* accept = buttons->button(dialog.acceptMode() == QFileDialog::AcceptSave ? QDialogButtonBox::Save
                                                                                            : QDialogButtonBox::Open);
  return accept != nullptr ? accept->text().remove(u'&') : QString();
}

TEST_F(DialogsTest, QtsOwnTextsFollowTheLocaleAndFallBackToChinese) {
  struct Case {
    const char* locale;
    QString open;  // the open dialog's accept button
    QString save;  // the save dialog's
  };
  const Case cases[] = {
      {"zh_CN", "打开(O)", "保存(S)"},
      {"th_TH", "打开(O)", "保存(S)"},  // Qt has no Thai: Chinese, as the window
      {"C", "打开(O)", "保存(S)"},
      {"de_DE", "Öffnen", "Speichern"},  // a language Qt speaks is the user's own choice
      {"en_US", "Open", "Save"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locale);
    QTranslator* translator = InstallQtTranslations(QLocale(QString::fromLatin1(c.locale)));
    ASSERT_NE(translator, nullptr) << "qt6-translations-l10n is installed";
    Start();
    EXPECT_EQ(AcceptButtonText(form->OpenDialog()), c.open);
    EXPECT_EQ(AcceptButtonText(form->SaveDialog()), c.save);
    form.reset();
    QCoreApplication::removeTranslator(translator);
    delete translator;
  }
}

// The replace question's buttons come from Qt too.
TEST_F(DialogsTest, TheReplaceQuestionAsksInChineseWithNoAsTheDefault) {
  QTranslator* translator = InstallQtTranslations(QLocale(QLocale::Chinese, QLocale::China));
  ASSERT_NE(translator, nullptr);
  QStringList buttons;
  QString default_button;
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr) return;
    for (QAbstractButton* b : box->buttons()) buttons << b->text().remove(u'&');
    default_button = box->defaultButton()->text().remove(u'&');
    box->defaultButton()->click();
  });
  QtPresenter real;
  EXPECT_FALSE(real.AskYesNo("“x.bmp”已存在。", "确认另存为"));
  buttons.sort();
  EXPECT_EQ(buttons, (QStringList{"否(N)", "是(Y)"}));
  EXPECT_EQ(default_button, "否(N)");
  QCoreApplication::removeTranslator(translator);
  delete translator;
}

// Open and save start in the folder of the movie opened last (before any,
// where the file pane is); a movie's later saves go where its last one went.
TEST_F(DialogsTest, DialogsStartInTheCurrentMoviesFolder) {
  for (const char* folder : {"first", "second", "elsewhere", "browsed"}) ASSERT_TRUE(QDir(scratch.path()).mkdir(folder));
  const QString first = WritePictureMovie("first/one.swf", {{4, 4}});
  const QString second = WritePictureMovie("second/two.swf", {{4, 4}});
  Start({first});
  form->ui().openAction->trigger();
  EXPECT_EQ(presenter.dialogs.back().folder, Path("first")) << "no movie yet: the file pane's folder";

  OpenInFilePane(first);
  form->ui().fileList->BrowseToFile(Path("browsed/*.swf"));  // the pane moves on; the movie stays
  form->ui().openAction->trigger();
  EXPECT_EQ(presenter.dialogs.back().folder, Path("first"));

  presenter.answers.push_back(Path("elsewhere/saved"));
  form->ui().saveAsAction->trigger();
  EXPECT_EQ(presenter.dialogs.back().folder, Path("first"));
  ASSERT_TRUE(QFileInfo::exists(Path("elsewhere/saved.png")));
  form->ui().saveAsAction->trigger();  // cancelled
  EXPECT_EQ(presenter.dialogs.back().folder, Path("elsewhere")) << "the same movie's next save";

  OpenInFilePane(second);
  form->ui().saveAsAction->trigger();
  EXPECT_EQ(presenter.dialogs.back().folder, Path("second")) << "a new movie's first save";
  form->ui().openAction->trigger();
  EXPECT_EQ(presenter.dialogs.back().folder, Path("second"));
}

}  // namespace
}  // namespace quarrimo::test
