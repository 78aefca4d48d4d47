// SPDX-License-Identifier: GPL-3.0-or-later
// Real movies through the window: the bundled sample and the test corpus,
// opened with a double-click in the file pane as a user does.
#include <algorithm>

#include "corpus.h"
#include "ui/browsing_panes.h"
#include "ui/controls.h"
#include "ui_test_support.h"

namespace quarrimo::test {
namespace {

using RealMovieTest = WindowTest;

template <typename List>
QStringList Lines(const List& list) {
  QStringList lines;
  for (int i = 0; i < list.Count(); ++i) lines << list.Line(i);
  return lines;
}

TEST_F(RealMovieTest, SampleMovieOpensPreviewsEachKindAndSavesIt) {
  const QString sample = QStringLiteral(QUARRIMO_SOURCE_DIR "/samples/sample.swf");
  Start({sample});
  form->Run(&MainWindow::OpenChosenFile);
  ASSERT_EQ(Lines(*form->ui().itemTable), (QStringList{"1a21.JPG", "2.BMP", "3.WAV"}));
  EXPECT_EQ(form->ui().statusPanels->PanelText(0), "1a21.JPG");
  EXPECT_TRUE(form->ui().saveButton->isEnabled());

  // Each saved file, read back by Qt's own readers, has the size the preview showed.
  struct Step {
    int line;
    QString chosen;
    const char* format;
  };
  for (const Step& s : {Step{0, "picture", "JPG"}, Step{1, "bitmap", "BMP"}}) {
    form->ui().itemTable->SelectOnly(s.line);
    form->Run(&MainWindow::ItemChosen);
    presenter.answers.push_back(Path(s.chosen));
    form->Run(&MainWindow::SaveAsCommand);
    const QString kind = s.line == 0 ? "jpg" : "bmp";
    const QImage saved = QImage::fromData(ReadAll(Path(s.chosen + "." + kind)), s.format);
    ASSERT_FALSE(saved.isNull()) << s.chosen.toStdString();
    EXPECT_EQ(form->ui().picture->size(), saved.size());
    EXPECT_EQ(form->ui().picture->Picture().pixel(3, 3), saved.pixel(3, 3));
  }
  form->ui().itemTable->SelectOnly(2);
  form->Run(&MainWindow::ItemChosen);
  EXPECT_FALSE(form->ui().preview->HasPicture()) << "no other line's picture stays on show";
  EXPECT_TRUE(form->ui().preview->Hint().startsWith("声音数据")) << form->ui().preview->Hint().toStdString();
  EXPECT_EQ(form->ui().statusPanels->PanelText(0), "3.WAV");
  presenter.answers.push_back(Path("sound"));
  form->Run(&MainWindow::SaveAsCommand);
  EXPECT_EQ(ReadAll(Path("sound.WAV")).size(), 22055);
  EXPECT_TRUE(Errors().empty());
}

// Every corpus movie, damaged ones included, ends in one of the three results
// and never in the error box: whatever the walk listed can be previewed.
TEST_F(RealMovieTest, EveryCorpusMovieEndsInAResultWithoutAnErrorBox) {
  QUARRIMO_REQUIRE_CORPUS();
  Start();
  for (const auto& movie : CorpusMovies()) {
    SCOPED_TRACE(movie.filename().string());
    presenter.shown.clear();
    form->ui().fileList->BrowseToFile(QString::fromStdString(movie.string()));
    form->Run(&MainWindow::OpenChosenFile);
    EXPECT_TRUE(Errors().empty());
    const QString status = form->ui().statusPanels->PanelText(0);
    if (form->ui().itemTable->Count() > 0) {
      EXPECT_EQ(status, form->ui().itemTable->Line(0));
      EXPECT_TRUE(form->ui().saveButton->isEnabled());
    } else {
      EXPECT_TRUE(status == "Crack complete!" || status == "wrong") << status.toStdString();
      EXPECT_FALSE(form->ui().saveButton->isEnabled());
    }
  }
}

}  // namespace
}  // namespace quarrimo::test
