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

QStringList Lines(const ListBox& list) {
  QStringList lines;
  for (int i = 0; i < list.Count(); ++i) lines << list.Line(i);
  return lines;
}

TEST_F(RealMovieTest, SampleMovieOpensPreviewsEachKindAndSavesIt) {
  const QString sample = QStringLiteral(QUARRIMO_SOURCE_DIR "/samples/sample.swf");
  Start({sample});
  form->Run(&Tform1::FileListBox1DblClick);
  ASSERT_EQ(Lines(*form->ListBox1), (QStringList{"1a21.JPG", "2.BMP", "3.WAV"}));
  EXPECT_EQ(form->StatusBar1->PanelText(0), "1a21.JPG");
  EXPECT_TRUE(form->SpeedButton4->isEnabled());

  // Each saved file, read back by Qt's own readers, has the size the preview showed.
  struct Step {
    int line;
    QString chosen;
    const char* format;
  };
  for (const Step& s : {Step{0, "picture", "JPG"}, Step{1, "bitmap", "BMP"}}) {
    form->ListBox1->SelectOnly(s.line);
    form->Run(&Tform1::ListBox1Click);
    presenter.answers.push_back(Path(s.chosen));
    form->Run(&Tform1::SpeedButton4Click);
    const QString kind = s.line == 0 ? "jpg" : "bmp";
    const QImage saved = QImage::fromData(ReadAll(Path(s.chosen + "." + kind)), s.format);
    ASSERT_FALSE(saved.isNull()) << s.chosen.toStdString();
    EXPECT_EQ(form->Image1->size(), saved.size());
    EXPECT_EQ(form->Image1->Picture().pixel(3, 3), saved.pixel(3, 3));
  }
  const QSize bitmap_size = form->Image1->size();
  form->ListBox1->SelectOnly(2);
  form->Run(&Tform1::ListBox1Click);
  EXPECT_EQ(form->Image1->size(), bitmap_size) << "a sound leaves the picture";
  EXPECT_EQ(form->StatusBar1->PanelText(0), "3.WAV");
  presenter.answers.push_back(Path("sound"));
  form->Run(&Tform1::Saveas2Click);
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
    form->FileListBox1->BrowseToFile(QString::fromStdString(movie.string()));
    form->Run(&Tform1::FileListBox1DblClick);
    EXPECT_TRUE(Errors().empty());
    const QString status = form->StatusBar1->PanelText(0);
    if (form->ListBox1->Count() > 0) {
      EXPECT_EQ(status, form->ListBox1->Line(0));
      EXPECT_TRUE(form->SpeedButton4->isEnabled());
    } else {
      EXPECT_TRUE(status == "Crack complete!" || status == "wrong") << status.toStdString();
      EXPECT_FALSE(form->SpeedButton4->isEnabled());
    }
  }
}

}  // namespace
}  // namespace quarrimo::test
