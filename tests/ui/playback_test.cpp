// SPDX-License-Identifier: GPL-3.0-or-later
// Sounds and videos in the preview (full mode): a play/stop control, what
// the status bar says of them, video pictures that follow one another, and
// a window that stays usable without a sound device.
#include <QLabel>
#include <QSlider>
#include <QTest>
#include <QToolButton>
#include <cmath>

#include "corpus.h"
#include "media_fixtures.h"
#include "temp_dir.h"
#include "ui/browsing_panes.h"
#include "ui/controls.h"
#include "ui/player.h"
#include "ui/preview.h"
#include "ui_test_support.h"
#include "needed_tools.h"

namespace quarrimo::test {
namespace {

class PlaybackTest : public FullModeWindowTest {
 protected:
  bool ControlShown() const { return form->ui().preview->PlayButton()->isVisibleTo(form->ui().preview); }
};

// One second of a 440 Hz tone, 16-bit mono at 11 kHz, then a bitmap.
QString WriteToneMovie(const QString& path) {
  Bytes pcm;
  for (int i = 0; i < 11025; ++i) {
    const auto v = static_cast<std::int16_t>(8000 * std::sin(2 * 3.14159265 * 440 * i / 11025.0));
    pcm.push_back(static_cast<std::uint8_t>(v & 0xFF));
    pcm.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
  }
  const std::uint8_t format = 3 << 4 | 1 << 2 | 1 << 1;  // PCM little-endian, 11 kHz, 16-bit, mono
  WriteBytes(path, SwfBuilder()
                       .Tag(14, Concat({U16(1), U8(format), U32(11025), pcm}))
                       .Tag(36, Concat({U16(2), U8(5), U16(1), U16(1), ZlibCompress({255, 0, 0, 255})}))
                       .End()
                       .Fws());
  return path;
}

TEST_F(PlaybackTest, ASoundOffersItsControlAndSaysWhatItIsOnlyInFullMode) {
  const QString movie = WriteToneMovie(Path("tone.swf"));
  OpenInFilePane(movie);  // the default mode: the sound is the movie's own data
  ASSERT_EQ(form->ui().itemTable->Line(0), "1");
  EXPECT_FALSE(ControlShown());
  EXPECT_FALSE(form->ui().playAction->isEnabled());

  form->ui().allMediaAction->trigger();
  OpenInFilePane(movie);
  ASSERT_EQ(form->ui().itemTable->Line(0), "1.WAV");
  EXPECT_TRUE(ControlShown());
  EXPECT_TRUE(form->ui().playAction->isEnabled());
  EXPECT_EQ(form->ui().playAction->text(), QStringLiteral("播放"));
  EXPECT_EQ(form->ui().statusPanels->PanelText(1), QStringLiteral("声音，11025 Hz，单声道，时长 0:01.0"));
  EXPECT_FALSE(form->ui().preview->Hint().isEmpty()) << "the preview says how to listen";

  // A picture takes the control away again.
  SelectLine(1);
  EXPECT_FALSE(ControlShown());
  EXPECT_FALSE(form->ui().playAction->isEnabled());
  EXPECT_TRUE(form->ui().preview->HasPicture());
}

// Tests run without a sound device (or with one): either way the window
// says what happened and stays usable.
TEST_F(PlaybackTest, PlayingASoundWithOrWithoutADeviceLeavesTheWindowUsable) {
  form->ui().allMediaAction->trigger();
  OpenInFilePane(WriteToneMovie(Path("tone.swf")));
  form->ui().playAction->trigger();
  if (form->ui().player->Playing()) {
    EXPECT_EQ(form->ui().playAction->text(), QStringLiteral("停止"));
    SelectLine(1);  // another line stops it
    EXPECT_FALSE(form->ui().player->Playing());
  } else {
    EXPECT_EQ(form->ui().playAction->text(), QStringLiteral("播放"));
    EXPECT_FALSE(form->ui().statusPanels->PanelText(1).isEmpty());
    EXPECT_EQ(form->ui().statusPanels->PanelText(1), form->ui().player->Message());
    EXPECT_EQ(form->ui().preview->Hint(), form->ui().player->Message()) << "said in the preview too";
    SelectLine(1);
  }
  EXPECT_TRUE(form->ui().preview->HasPicture());
  EXPECT_TRUE(presenter.shown.empty());
}

TEST_F(PlaybackTest, AVideoShowsItsFirstPictureThenPlaysToItsEnd) {
  QUARRIMO_REQUIRE_CORPUS();
  form->ui().allMediaAction->trigger();
  OpenInFilePane(QString::fromStdString((CorpusDir() / "video-139-frames-plus-mp3-stream.swf").string()));
  ASSERT_EQ(form->ui().itemTable->Line(0), "0.FLV");
  SelectLine(0);
  ASSERT_TRUE(form->ui().preview->HasPicture());
  EXPECT_EQ(form->ui().picture->Picture().size(), QSize(320, 240));
  EXPECT_TRUE(ControlShown());
  EXPECT_EQ(form->ui().statusPanels->PanelText(1), QStringLiteral("视频，25 帧/秒，时长 0:05.6；320×240 像素，缩放 100%"));

  // Pictures follow one another; the zoom and place of the first stay.
  form->ui().preview->ZoomIn();
  const double zoom = form->ui().preview->Zoom();
  const QImage first = form->ui().picture->Picture();
  form->ui().playAction->trigger();
  ASSERT_TRUE(form->ui().player->Playing());
  EXPECT_EQ(form->ui().playAction->text(), QStringLiteral("停止"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return form->ui().picture->Picture() != first; }, 5000));
  EXPECT_EQ(form->ui().preview->Zoom(), zoom);
  // To the end (5.6 s of pictures), after which the control offers to play again.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !form->ui().player->Playing(); }, 15000));
  EXPECT_EQ(form->ui().playAction->text(), QStringLiteral("播放"));

  // Opening a movie stops a video that plays and takes its control away.
  form->ui().playAction->trigger();
  ASSERT_TRUE(form->ui().player->Playing());
  OpenInFilePane(WriteToneMovie(Path("tone.swf")));
  EXPECT_FALSE(form->ui().player->Playing());
  EXPECT_EQ(form->ui().itemTable->Line(0), "1.WAV");
}

TEST(PlayerDuration, ReadsAsAClock) {
  const std::pair<double, const char*> cases[] = {
      {0, "0:00.0"}, {5.56, "0:05.6"}, {59.96, "1:00.0"}, {62.04, "1:02.0"}, {3723.4, "1:02:03.4"}};
  for (const auto& [seconds, text] : cases) EXPECT_EQ(Player::Duration(seconds), QString::fromLatin1(text)) << seconds;
}

// Playing a video can pause, resume and jump: the slider and the time follow.
TEST_F(PlaybackTest, AVideoPausesResumesAndSeeks) {
  QUARRIMO_REQUIRE_CORPUS();
  form->ui().allMediaAction->trigger();
  OpenInFilePane(QString::fromStdString((CorpusDir() / "video-139-frames-plus-mp3-stream.swf").string()));
  SelectLine(0);
  EXPECT_FALSE(form->ui().playBar->isHidden());
  EXPECT_EQ(form->ui().playTime->text(), "0:00.0 / 0:05.6");
  // Its movie's MP3 stream runs in the same (main) timeline.
  EXPECT_EQ(form->ui().playNote->text(), QStringLiteral("与声音流 0.MP3 一起播放"));
  form->ui().playAction->trigger();
  ASSERT_TRUE(form->ui().player->Playing());
  form->ui().pauseAction->trigger();
  EXPECT_TRUE(form->ui().player->Paused());
  EXPECT_EQ(form->ui().pauseAction->text(), QStringLiteral("继续"));
  const QImage before = form->ui().picture->Picture();

  form->ui().seekSlider->setSliderDown(true);
  emit form->ui().seekSlider->sliderMoved(500);  // half way
  form->ui().seekSlider->setSliderDown(false);
  EXPECT_NEAR(form->ui().player->Position(), 2.78, 0.05);
  EXPECT_EQ(form->ui().playTime->text(), "0:02.8 / 0:05.6");
  EXPECT_NE(form->ui().picture->Picture(), before) << "the picture of that place";
  EXPECT_TRUE(form->ui().player->Paused()) << "a jump keeps the pause";

  form->ui().pauseAction->trigger();
  EXPECT_FALSE(form->ui().player->Paused());
  QTRY_VERIFY(form->ui().player->Position() > 2.9);
  form->ui().volumeSlider->setValue(40);
  EXPECT_DOUBLE_EQ(form->ui().player->Volume(), 0.4);
  form->ui().playAction->trigger();  // 停止
  EXPECT_FALSE(form->ui().player->Playing());
}

// A video plays with the sound stream of its timeline, made by real
// encoders: H.263 pictures and an ADPCM stream, each with their own frames of
// the timeline.
struct SoundBesideRow {
  const char* name;
  enum class Stream { kNone, kSameTimeline, kSprite } stream;
  bool heard;  // the note names the stream (else: it says the video plays silently)
};

TEST_F(PlaybackTest, AVideoPlaysWithTheSoundStreamOfItsTimelineOrSaysItIsSilent) {
  QUARRIMO_NEED(HaveTool("ffmpeg") && HaveTool("ffprobe"), "needs ffmpeg (Debian package ffmpeg)");
  TempDir dir;
  const EncodedMedia video = EncodeWithFfmpeg(dir.path(), "h263.flv", PictureInput(64, 48, 12) + " -c:v flv -f flv");
  const EncodedMedia adpcm =
      EncodeWithFfmpeg(dir.path(), "adpcm.flv", ToneInput(11025, 1, 3 * 4096) + " -c:a adpcm_swf -f flv");
  const std::uint8_t format = 1 << 4 | 1 << 2 | 1 << 1;  // ADPCM, 11 kHz, 16-bit, mono
  const Bytes stream = Concat({StreamHeadTag(format, 4096), StreamBlockTags(format, adpcm.packets, 4096)});
  const SoundBesideRow rows[] = {
      {"a stream in the video's timeline", SoundBesideRow::Stream::kSameTimeline, true},
      {"a stream in a sprite, the video in the movie's own timeline", SoundBesideRow::Stream::kSprite, false},
      {"no sound at all", SoundBesideRow::Stream::kNone, false},
  };
  form->ui().allMediaAction->trigger();
  for (const SoundBesideRow& row : rows) {
    SCOPED_TRACE(row.name);
    SwfBuilder movie;
    if (row.stream == SoundBesideRow::Stream::kSameTimeline) movie.Raw(stream);
    if (row.stream == SoundBesideRow::Stream::kSprite)
      movie.Raw(SpriteTag(7, static_cast<std::uint16_t>(adpcm.packets.size()), stream));
    movie.Raw(VideoStreamTags(3, 2, 64, 48, video));
    const QString path = Path(QStringLiteral("video-%1.swf").arg(static_cast<int>(row.stream)));
    WriteBytes(path, movie.End().Fws());
    OpenInFilePane(path);
    int line = -1;
    for (int i = 0; i < form->ui().itemTable->Count(); ++i)
      if (form->ui().itemTable->Line(i) == "3.FLV") line = i;
    ASSERT_GE(line, 0);
    SelectLine(line);

    const QLabel* note = form->ui().playNote;
    EXPECT_FALSE(note->isHidden());
    EXPECT_EQ(note->text(), row.heard ? QStringLiteral("与声音流 0.WAV 一起播放")
                                      : QStringLiteral("无声播放：影片在这段视频的时间轴上没有声音流"));
    EXPECT_EQ(form->ui().player->HasSoundTrack(), row.heard);

    form->ui().playAction->trigger();
    ASSERT_TRUE(form->ui().player->Playing()) << "a video plays, with a sound device or without";
    if (row.heard && form->ui().player->TrackPlaying()) {
      // Both go together: a pause, a jump and the volume are the sound's too.
      form->ui().pauseAction->trigger();
      EXPECT_TRUE(form->ui().player->Paused());
      form->ui().pauseAction->trigger();
      form->ui().volumeSlider->setValue(30);
      EXPECT_DOUBLE_EQ(form->ui().player->Volume(), 0.3);
      EXPECT_EQ(note->text(), QStringLiteral("与声音流 0.WAV 一起播放"));
    } else if (row.heard) {
      EXPECT_EQ(note->text(), form->ui().player->TrackMessage()) << "why it is silent, in the preview";
      EXPECT_TRUE(note->text().startsWith(QStringLiteral("无声播放：")));
    }
    form->ui().playAction->trigger();  // 停止
    EXPECT_FALSE(form->ui().player->Playing());

    // Another line takes the note away.
    if (form->ui().itemTable->Count() > 1) {
      SelectLine(line == 0 ? 1 : 0);
      EXPECT_TRUE(note->isHidden());
    }
  }
}

}  // namespace
}  // namespace quarrimo::test
