// The browser-cache list: which entries it takes, how it is shown and hidden,
// and opening a listed movie.
#include <QCheckBox>
#include <QTest>

#include "extract/messages.h"
#include "ui/controls.h"
#include "ui_test_support.h"

namespace quarrimo::test {
namespace {

class CacheListTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    Start();
  }
  void Offer(const std::string& local_file_name) {
    BrowserCache::Entry entry;
    entry.LocalFileName = local_file_name;
    bool cancel = false;
    form->IECache1Entry(entry, cancel);
    EXPECT_FALSE(cancel) << "the walk is never cancelled";
  }
  QStringList Lines() const {
    QStringList lines;
    for (int i = 0; i < form->ListBox2->Count(); ++i) lines << form->ListBox2->Line(i);
    return lines;
  }
};

TEST_F(CacheListTest, EntryFilterAndLineText) {
  struct Case {
    std::string path;
    QString line;  // empty: not listed
  };
  const Case cases[] = {
      {"/cache/ab.swf/data_1", "data_1"},         // ".swf" in a folder's name
      {"/cache/x.swf.tmp", "x.swf.tmp"},          // anywhere in the name
      {"/cache/LOUD.SWF", "LOUD.SWF"},            //
      {"/cache/x.Swf", ""},                       // mixed case is not taken
      {"C:\\Cache\\IE\\AB12\\intro[1].swf", "intro[1].swf"},
      {"C:movie.swf", "movie.swf"},               // a drive colon ends the folder part
      {"plain.swf", "plain.swf"},                 // no folder at all
      {"", ""},                                   // an entry with no local copy
      {"/cache/index.html", ""},
  };
  QStringList expected_lines;
  std::vector<std::string> expected_paths;
  for (const Case& c : cases) {
    Offer(c.path);
    if (c.line.isEmpty()) continue;
    expected_lines << c.line;
    expected_paths.push_back(c.path);
  }
  EXPECT_EQ(Lines(), expected_lines);
  EXPECT_EQ(form->CacheFileNames, expected_paths);
}

TEST_F(CacheListTest, ShowingSearchesAfreshHidingKeepsTheLines) {
  form->SpeedButton2->click();
  EXPECT_FALSE(form->ListBox2->isHidden());
  EXPECT_TRUE(form->CheckBox1->isChecked());
  Offer("/c/one.swf");
  Offer("/c/two.swf");

  form->SpeedButton2->click();
  EXPECT_TRUE(form->ListBox2->isHidden());
  EXPECT_FALSE(form->CheckBox1->isChecked());
  EXPECT_EQ(Lines(), (QStringList{"one.swf", "two.swf"}));

  // The walk that runs on showing finds no cache in the test's scratch home,
  // so the new search leaves the list empty; the old paths stay behind the
  // list's end until a later search overwrites them.
  form->SpeedButton2->click();
  EXPECT_FALSE(form->ListBox2->isHidden());
  EXPECT_TRUE(form->CheckBox1->isChecked());
  EXPECT_EQ(form->ListBox2->Count(), 0);
  Offer("/c/three.swf");
  EXPECT_EQ(form->CacheFileNames, (std::vector<std::string>{"/c/three.swf", "/c/two.swf"}));
}

TEST_F(CacheListTest, EqualNamesOpenTheirOwnPathsAndTheListStaysShown) {
  ASSERT_TRUE(QDir(scratch.path()).mkpath("a"));
  ASSERT_TRUE(QDir(scratch.path()).mkpath("b"));
  WriteEmptyMovie("a/m.swf");
  QFile not_movie(Path("b/m.swf"));
  ASSERT_TRUE(not_movie.open(QIODevice::WriteOnly));
  not_movie.write("not a movie at all");
  not_movie.close();

  form->SpeedButton2->click();
  Offer(Path("a/m.swf").toStdString());
  Offer(Path("b/m.swf").toStdString());
  ASSERT_EQ(Lines(), (QStringList{"m.swf", "m.swf"}));

  form->ListBox2->SelectOnly(1);
  form->Run(&Tform1::ListBox2DblClick);
  EXPECT_EQ(presenter.processed, 1);
  EXPECT_EQ(form->StatusBar1->PanelText(0), "wrong");
  EXPECT_EQ(presenter.shown, (std::vector<Shown>{{"box", kNotSwfFile, kMessageCaption}}));

  form->ListBox2->SelectOnly(0);
  form->Run(&Tform1::ListBox2DblClick);
  EXPECT_EQ(form->StatusBar1->PanelText(0), "Crack complete!");
  EXPECT_EQ(presenter.shown.size(), 1u);
  EXPECT_FALSE(form->ListBox2->isHidden());
  EXPECT_TRUE(form->CheckBox1->isChecked());
}

TEST_F(CacheListTest, OpeningACachedMovieStartsANewResourceList) {
  form->SpeedButton2->click();
  Offer(WriteEmptyMovie("cached.swf").toStdString());
  form->ListBox2->SelectOnly(0);
  AddItem("WAV", QByteArray("RIFF"), "left over");
  form->Run(&Tform1::ListBox2DblClick);
  EXPECT_EQ(form->ListBox1->Count(), 0) << "the open starts a new resource list";
  EXPECT_EQ(form->StatusBar1->PanelText(0), "Crack complete!");
}

TEST_F(CacheListTest, EnterOpensTheCurrentLine) {
  form->SpeedButton2->click();
  Offer(WriteEmptyMovie("cached.swf").toStdString());
  form->ListBox2->SelectOnly(0);
  QTest::keyClick(form->ListBox2, Qt::Key_Return);
  EXPECT_EQ(form->StatusBar1->PanelText(0), "Crack complete!");
}

TEST_F(CacheListTest, DoubleClickWithoutACurrentLineDoesNothing) {
  form->SpeedButton2->click();
  form->StatusBar1->SetPanelText(0, "before");
  form->Run(&Tform1::ListBox2DblClick);
  EXPECT_EQ(presenter.processed, 0);
  EXPECT_EQ(form->StatusBar1->PanelText(0), "before");
  EXPECT_TRUE(presenter.shown.empty());
}

}  // namespace
}  // namespace quarrimo::test
