// SPDX-License-Identifier: GPL-3.0-or-later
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
    entry.local_file = local_file_name;
    bool cancel = false;
    form->CacheEntryFound(entry, cancel);
    EXPECT_FALSE(cancel) << "the walk is never cancelled";
  }
  QStringList Lines() const {
    QStringList lines;
    for (int i = 0; i < form->ui().cacheList->Count(); ++i) lines << form->ui().cacheList->Line(i);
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
  EXPECT_EQ(form->CacheFileNames(), expected_paths);
}

TEST_F(CacheListTest, ShowingSearchesAfreshHidingKeepsTheLines) {
  form->ui().cacheButton->click();
  EXPECT_FALSE(form->ui().cacheList->isHidden());
  EXPECT_TRUE(form->ui().cacheShownBox->isChecked());
  Offer("/c/one.swf");
  Offer("/c/two.swf");

  form->ui().cacheButton->click();
  EXPECT_TRUE(form->ui().cacheList->isHidden());
  EXPECT_FALSE(form->ui().cacheShownBox->isChecked());
  EXPECT_EQ(Lines(), (QStringList{"one.swf", "two.swf"}));

  // The walk that runs on showing finds no cache in the test's scratch home,
  // so the new search leaves the list empty; the old paths stay behind the
  // list's end until a later search overwrites them.
  form->ui().cacheButton->click();
  EXPECT_FALSE(form->ui().cacheList->isHidden());
  EXPECT_TRUE(form->ui().cacheShownBox->isChecked());
  EXPECT_EQ(form->ui().cacheList->Count(), 0);
  Offer("/c/three.swf");
  EXPECT_EQ(form->CacheFileNames(), (std::vector<std::string>{"/c/three.swf", "/c/two.swf"}));
}

TEST_F(CacheListTest, EqualNamesOpenTheirOwnPathsAndTheListStaysShown) {
  ASSERT_TRUE(QDir(scratch.path()).mkpath("a"));
  ASSERT_TRUE(QDir(scratch.path()).mkpath("b"));
  WriteEmptyMovie("a/m.swf");
  QFile not_movie(Path("b/m.swf"));
  ASSERT_TRUE(not_movie.open(QIODevice::WriteOnly));
  not_movie.write("not a movie at all");
  not_movie.close();

  form->ui().cacheButton->click();
  Offer(Path("a/m.swf").toStdString());
  Offer(Path("b/m.swf").toStdString());
  ASSERT_EQ(Lines(), (QStringList{"m.swf", "m.swf"}));

  form->ui().cacheList->SelectOnly(1);
  form->Run(&MainWindow::OpenCacheEntry);
  EXPECT_EQ(presenter.processed, 1);
  EXPECT_EQ(form->ui().statusPanels->PanelText(0), "wrong");
  EXPECT_EQ(presenter.shown, (std::vector<Shown>{{"box", kNotSwfFile, kMessageCaption}}));

  form->ui().cacheList->SelectOnly(0);
  form->Run(&MainWindow::OpenCacheEntry);
  EXPECT_EQ(form->ui().statusPanels->PanelText(0), "Crack complete!");
  EXPECT_EQ(presenter.shown.size(), 1u);
  EXPECT_FALSE(form->ui().cacheList->isHidden());
  EXPECT_TRUE(form->ui().cacheShownBox->isChecked());
}

TEST_F(CacheListTest, OpeningACachedMovieStartsANewResourceList) {
  form->ui().cacheButton->click();
  Offer(WriteEmptyMovie("cached.swf").toStdString());
  form->ui().cacheList->SelectOnly(0);
  AddItem("WAV", QByteArray("RIFF"), "left over");
  form->Run(&MainWindow::OpenCacheEntry);
  EXPECT_EQ(form->ui().itemTable->Count(), 0) << "the open starts a new resource list";
  EXPECT_EQ(form->ui().statusPanels->PanelText(0), "Crack complete!");
}

TEST_F(CacheListTest, EnterOpensTheCurrentLine) {
  form->ui().cacheButton->click();
  Offer(WriteEmptyMovie("cached.swf").toStdString());
  form->ui().cacheList->SelectOnly(0);
  QTest::keyClick(form->ui().cacheList, Qt::Key_Return);
  EXPECT_EQ(form->ui().statusPanels->PanelText(0), "Crack complete!");
}

TEST_F(CacheListTest, DoubleClickWithoutACurrentLineDoesNothing) {
  form->ui().cacheButton->click();
  form->ui().statusPanels->SetPanelText(0, "before");
  form->Run(&MainWindow::OpenCacheEntry);
  EXPECT_EQ(presenter.processed, 0);
  EXPECT_EQ(form->ui().statusPanels->PanelText(0), "before");
  EXPECT_TRUE(presenter.shown.empty());
}

}  // namespace
}  // namespace quarrimo::test
