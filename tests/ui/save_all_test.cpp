// SPDX-License-Identifier: GPL-3.0-or-later
// 全部另存为… and 保存选中项…: the files and names of the command line's -o,
// byte for byte; one question before replacing; a progress that can be
// cancelled; and the files a drag makes.
#include <QCoreApplication>
#include <QDirIterator>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QProcess>
#include <QUrl>
#include <algorithm>
#include <map>

#include "corpus.h"
#include "extract/item_files.h"
#include "media_fixtures.h"
#include "ui/browsing_panes.h"
#include "ui/controls.h"
#include "ui/item_table.h"
#include "ui/problem_list.h"
#include "ui_test_support.h"
#include "needed_tools.h"
#include "small_filesystem.h"

namespace quarrimo::test {
namespace {

// Every file under `folder`, by its path relative to it.
std::map<QString, QByteArray> Tree(const QString& folder) {
  std::map<QString, QByteArray> files;
  QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    files[QDir(folder).relativeFilePath(path)] = ReadAll(path);
  }
  return files;
}

class SaveAllTest : public FullModeWindowTest {
 protected:
  // What `quarrimo-extract [--all] movie -o folder` writes.
  std::map<QString, QByteArray> CommandLineFiles(const QString& movie, bool all, const QString& folder) {
    QStringList arguments{movie, QStringLiteral("-o"), folder};
    if (all) arguments.prepend(QStringLiteral("--all"));
    QProcess cli;
    cli.start(QStringLiteral(QUARRIMO_CLI_PATH), arguments);
    EXPECT_TRUE(cli.waitForFinished(120000));
    EXPECT_EQ(cli.exitCode(), 0) << cli.readAllStandardError().toStdString();
    return Tree(folder);
  }

  void SaveAllInto(const QString& folder) {
    presenter.folders.push_back(folder);
    form->ui().saveAllAction->trigger();
  }
};

TEST_F(SaveAllTest, SavesWhatTheCommandLineSavesByteForByte) {
  struct Case {
    QString movie;
    bool all;
  };
  std::vector<Case> cases = {{QStringLiteral(QUARRIMO_SOURCE_DIR "/samples/sample.swf"), false}};
  if (HaveCorpus()) {
    for (const char* name : {"binarydata-embedded-movies-plus-lossless2-cws.swf", "video-139-frames-plus-mp3-stream.swf",
                             "jpeg2-x16-png-plus-mp3-fws.swf"})
      for (bool all : {false, true})
        cases.push_back({QString::fromStdString((CorpusDir() / name).string()), all});
  }
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.movie.toStdString() + (c.all ? " --all" : ""));
    if (form->ui().allMediaAction->isChecked() != c.all) form->ui().allMediaAction->trigger();
    OpenInFilePane(c.movie);
    ASSERT_GT(form->ui().itemTable->Count(), 0);
    const QString window = Path(QString("window-%1").arg(n));
    const QString cli = Path(QString("cli-%1").arg(n++));
    ASSERT_TRUE(QDir().mkpath(window));
    SaveAllInto(window);
    const std::map<QString, QByteArray> expected = CommandLineFiles(c.movie, c.all, cli);
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(Tree(window), expected);
    // The record of the movies saved is no item's file.
    const auto records = std::count_if(expected.begin(), expected.end(), [](const auto& file) {
      return file.first.endsWith(QString::fromLatin1(kSavedMoviesRecord));
    });
    EXPECT_EQ(form->ui().statusPanels->PanelText(0),
              QString("已保存 %1 个文件").arg(static_cast<qsizetype>(expected.size()) - records));
  }
  EXPECT_TRUE(Errors().empty());
}

// A video saved or previewed without its damaged frames says so in the
// problem list, as the command line's listing does: once, when it is made.
TEST_F(SaveAllTest, AVideoMadeWithoutItsDamagedFramesSaysSo) {
  QUARRIMO_NEED(HaveTool("ffmpeg"), "needs ffmpeg on the PATH (Debian package ffmpeg)");
  // H.263 from the real encoder, its fourth frame cut to its first bytes.
  EncodedMedia h263 = EncodeWithFfmpeg(scratch.path().toStdString(), "h263.flv",
                                       PictureInput(64, 48, 6) + " -c:v flv -f flv");
  ASSERT_GE(h263.packets.size(), 4u);
  h263.packets[3].resize(3);
  // A picture first: the line the window shows on opening.
  const QImage picture = Filled(8, 8, Qt::red);
  const QString movie = Path("damaged.swf");
  WriteBytes(movie, SwfBuilder()
                        .LongTag(21, Concat({U16(1), ToVector(Encode(picture, "PNG"))}))
                        .Raw(VideoStreamTags(5, 2, 64, 48, h263))
                        .End()
                        .Fws());
  const auto damaged_rows = [&] {
    int rows = 0;
    const ProblemList& problems = *form->ui().problemList;
    for (int i = 0; i < problems.Count(); ++i)
      if (problems.Text(i, 0) == "video-frames-damaged") ++rows;
    return rows;
  };
  if (!form->ui().allMediaAction->isChecked()) form->ui().allMediaAction->trigger();
  for (const bool preview_first : {false, true}) {
    SCOPED_TRACE(preview_first ? "previewed, then saved" : "saved");
    OpenInFilePane(movie);
    ASSERT_EQ(form->ui().itemTable->Count(), 2);
    EXPECT_EQ(damaged_rows(), 0);
    if (preview_first) {
      SelectLine(1);
      SelectLine(1);
      EXPECT_EQ(damaged_rows(), 1);
    }
    const QString folder = Path(preview_first ? "previewed" : "saved");
    ASSERT_TRUE(QDir().mkpath(folder));
    SaveAllInto(folder);
    EXPECT_EQ(damaged_rows(), 1);
  }
  EXPECT_TRUE(Errors().empty());
}

TEST_F(SaveAllTest, SavingTheSelectionWritesItsFilesAlone) {
  OpenInFilePane(QStringLiteral(QUARRIMO_SOURCE_DIR "/samples/sample.swf"));
  QItemSelectionModel* selection = form->ui().itemTable->selectionModel();
  selection->select(form->ui().itemTable->model()->index(2, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
  presenter.folders.push_back(scratch.path());
  form->ui().saveSelectedAction->trigger();
  const auto files = Tree(scratch.path());
  EXPECT_TRUE(files.count("1a21.JPG"));
  EXPECT_TRUE(files.count("3.WAV"));
  EXPECT_FALSE(files.count("2.BMP"));
  EXPECT_EQ(form->ui().statusPanels->PanelText(0), "已保存 2 个文件");
}

// Saving into a place where nothing can be written is a problem of the
// first item, in the problems list and in the error box, both in Chinese
// with the system's reason; the saving ends there.
TEST_F(SaveAllTest, ARefusedSaveIsAProblemInTheListAndTheBox) {
  SmallFilesystem read_only(64 * 1024, /*read_only=*/true);
  if (!read_only.mounted()) GTEST_SKIP() << read_only.why_not();
  OpenInFilePane(QStringLiteral(QUARRIMO_SOURCE_DIR "/samples/sample.swf"));
  ASSERT_EQ(form->ui().itemTable->Count(), 3);
  SaveAllInto(QString::fromStdString(read_only.path().string()));
  const ProblemList& problems = *form->ui().problemList;
  ASSERT_EQ(problems.Count(), 1);
  EXPECT_EQ(problems.Text(0, 0), "read-only");
  const QString text = problems.Text(0, 2);
  EXPECT_TRUE(text.startsWith("保存位置是只读的，\"" + QString::fromStdString((read_only.path() / "1a21.JPG").string())))
      << text.toStdString();
  EXPECT_TRUE(text.endsWith("（Read-only file system）")) << text.toStdString();
  const std::vector<Shown> errors = Errors();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].text, text);
}

// Files already there: one question for all of them. Cancel writes nothing,
// skipping keeps them and writes the rest, replacing writes everything.
TEST_F(SaveAllTest, OneQuestionBeforeReplacingAndTheProgressCanBeCancelled) {
  OpenInFilePane(QStringLiteral(QUARRIMO_SOURCE_DIR "/samples/sample.swf"));
  const QString folder = Path("out");
  ASSERT_TRUE(QDir().mkpath(folder));
  SaveAllInto(folder);
  const auto saved = Tree(folder);
  ASSERT_EQ(saved.size(), 3u);
  EXPECT_TRUE(presenter.shown.empty()) << "no question while nothing is there";

  struct Case {
    Presenter::ReplaceAnswer answer;
    QByteArray jpg_after;  // 1a21.JPG, changed by the user before
    bool bmp_after;        // 2.BMP, deleted by the user before
    QString status;
  };
  const QByteArray changed("the user's own file");
  const Case cases[] = {
      {Presenter::ReplaceAnswer::kCancel, changed, false, "before"},
      {Presenter::ReplaceAnswer::kSkipExisting, changed, true, "已保存 1 个文件"},
      {Presenter::ReplaceAnswer::kReplaceAll, saved.at("1a21.JPG"), true, "已保存 3 个文件"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status.toStdString());
    QFile jpg(folder + "/1a21.JPG");
    ASSERT_TRUE(jpg.open(QIODevice::WriteOnly));
    jpg.write(changed);
    jpg.close();
    QFile::remove(folder + "/2.BMP");
    form->ui().statusPanels->SetPanelText(0, "before");
    presenter.shown.clear();
    presenter.replace_answer = c.answer;
    SaveAllInto(folder);
    ASSERT_EQ(presenter.shown.size(), 1u);
    EXPECT_EQ(presenter.shown[0].kind, "replace");
    EXPECT_EQ(presenter.shown[0].text, "有 2 个文件已存在，第一个是“1a21.JPG”。\n要替换它们吗？");
    EXPECT_EQ(ReadAll(folder + "/1a21.JPG"), c.jpg_after);
    EXPECT_EQ(QFile::exists(folder + "/2.BMP"), c.bmp_after);
    EXPECT_EQ(form->ui().statusPanels->PanelText(0), c.status);
  }

  // Cancelled after the first file: that one is saved, and said so.
  const QString fresh = Path("fresh");
  ASSERT_TRUE(QDir().mkpath(fresh));
  presenter.cancel_at = 1;
  SaveAllInto(fresh);
  EXPECT_EQ(Tree(fresh).size(), 1u);
  EXPECT_EQ(form->ui().statusPanels->PanelText(0), "已保存 1 个文件");
  EXPECT_GT(presenter.progress_ends, 0) << "the progress dialog is closed";
}

// A drag out of the table carries the items' files, made in a private
// folder that goes with the window.
TEST_F(SaveAllTest, ADragCarriesTheItemsFilesMadeOnDemand) {
  OpenInFilePane(QStringLiteral(QUARRIMO_SOURCE_DIR "/samples/sample.swf"));
  ItemTable& table = *form->ui().itemTable;
  table.SelectOnly(1);
  QMimeData* data = table.DragData();  // what a drag starting now carries
  ASSERT_NE(data, nullptr);
  ASSERT_EQ(data->urls().size(), 1);
  const QString file = data->urls().front().toLocalFile();
  EXPECT_EQ(QFileInfo(file).fileName(), "2.BMP");
  EXPECT_EQ(ReadAll(file).size(), static_cast<qsizetype>(form->catalogue().Entry(1)->bytes.Size()));
  delete data;
  form.reset();
  EXPECT_FALSE(QFile::exists(file)) << "removed with the window";
  Start();  // for the fixture to tidy up
}

// A movie dropped on the window is selected in the file pane and opened;
// other files are not taken.
TEST_F(SaveAllTest, AMovieDroppedOnTheWindowOpens) {
  const QString movie = WritePictureMovie("dropped.swf", {{4, 4}});
  WriteBytes(Path("notes.txt"), {'h', 'i'});
  const auto drop = [this](const QString& file) {
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(file)});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(form.get(), &enter);
    if (!enter.isAccepted()) return false;
    QDropEvent dropped(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(form.get(), &dropped);
    return true;
  };
  EXPECT_FALSE(drop(Path("notes.txt")));
  EXPECT_EQ(form->ui().itemTable->Count(), 0);
  EXPECT_TRUE(drop(movie));
  EXPECT_EQ(form->ui().itemTable->Count(), 1);
  EXPECT_EQ(form->ui().fileList->FileName(), QDir::toNativeSeparators(movie));
  EXPECT_EQ(form->windowTitle(), "dropped.swf - Quarrimo助手");
}

}  // namespace
}  // namespace quarrimo::test
