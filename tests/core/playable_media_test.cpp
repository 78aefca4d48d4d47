// SPDX-License-Identifier: GPL-3.0-or-later
// Full mode's sounds and video, checked by real tools. Each fixture is made
// at test time by a real encoder (ffmpeg, lame), taken apart into the
// encoder's packets with libavformat and wrapped in sound or video tags; the
// item we make of it is saved as the window and the command line save it and
// must then be, to ffprobe and ffmpeg's decoders, a file of the right
// container, rate, channels, length, frame count and size that decodes
// without a single complaint. Damaged sound and video must cost their own
// item alone, with one problem that says why; and every sound and video of
// the corpus must decode.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "corpus.h"
#include "extract/catalogue.h"
#include "extract/extractor.h"
#include "extract/messages.h"
#include "hostile_support.h"
#include "media_fixtures.h"
#include "needed_tools.h"
#include "platform/file_io.h"
#include "recording_front_end.h"
#include "sound_support.h"
#include "swf_builder.h"

namespace quarrimo {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::Concat;
using test::EncodedMedia;
using test::SwfBuilder;

bool HaveFfmpeg() { return test::HaveTool("ffmpeg") && test::HaveTool("ffprobe"); }

#define REQUIRE_FFMPEG() QUARRIMO_NEED(HaveFfmpeg(), "needs ffmpeg and ffprobe on the PATH (Debian package ffmpeg)")

// The movie's frame rate as SwfBuilder writes it.
constexpr double kMovieFps = 12;

struct Opened {
  test::RecordingFrontEnd ui;
  Catalogue catalogue;
};

std::unique_ptr<Opened> OpenAll(ByteView movie) {
  auto o = std::make_unique<Opened>();
  SwfExtractor extractor(o->catalogue, o->ui, Limits{}, ExtractMode::kAllMedia);
  extractor.ExtractSwfFromBytes(movie);
  return o;
}

// The item saved under its list line (an embedded movie's "5/3.WAV" as
// "5-3.WAV"), as saving does: its bytes made, then written atomically.
fs::path Save(const Item& item, const fs::path& dir) {
  std::string name = item.line;
  for (char& c : name)
    if (c == '/') c = '-';
  const fs::path path = dir / name;
  SaveFileAtomically(path, item.bytes.Pieces());
  return path;
}

// What ffmpeg's decoders say of the whole file: nothing, when it plays.
std::string DecodeComplaints(const fs::path& file) {
  const test::CommandResult run = test::RunCommand("ffmpeg -nostdin -v error -i " + test::Quoted(file) + " -f null -");
  if (run.status != 0 && run.output.empty()) return "ffmpeg exited with status " + std::to_string(run.status);
  return run.output;
}

// ffprobe's view of the file, with every frame read and counted.
nlohmann::json Probe(const fs::path& file) {
  const test::CommandResult run = test::RunCommand(
      "ffprobe -v error -count_frames -show_streams -show_format -of json " + test::Quoted(file), false);
  if (run.status != 0) {
    ADD_FAILURE() << "ffprobe refuses " << file << ": " << run.output;
    return nlohmann::json::object();
  }
  return nlohmann::json::parse(run.output);
}

std::string Describe(const std::vector<Problem>& problems) {
  std::string text;
  for (const Problem& p : problems) text += std::string(ProblemCodeName(p.code)) + ": " + ProblemText(p) + "\n";
  return text;
}

double Number(const nlohmann::json& j) { return j.is_string() ? std::stod(j.get<std::string>()) : j.get<double>(); }

// ---------------------------------------------------------------------------
// One row per format: how the encoder makes it, how the movie holds it, and
// what the saved file must be.

enum class Holder { kEventSound, kStream, kSpriteStream, kVideo, kSpriteVideo };

struct MediaRow {
  const char* name;
  // ffmpeg's arguments (input and encoding), or empty for a tone that lame
  // encodes to MP3 at `rate` and `channels`.
  std::string encode;
  Holder holder;
  std::uint8_t format;  // the sound format byte, or the video codec id
  std::string line;     // the item the movie lists
  const char* container;
  const char* codec;
  int rate = 0;
  int channels = 0;
  // Sounds: samples per channel of one codec frame of the encoder, and for
  // event sounds the samples the tag states (the tone's length). A stated
  // count is kept to the sample; otherwise the packets' samples to a frame.
  int frame_samples = 0;
  int stated = 0;
  // Video.
  int width = 0;
  int height = 0;
};

std::string Tone(int rate, int channels, int samples) { return test::ToneInput(rate, channels, samples); }
// Six frames: half a second of the movie.
std::string Picture(int width, int height) { return test::PictureInput(width, height, 6); }

const MediaRow kRows[] = {
    {"Mp3Event", "", Holder::kEventSound, 0x2E, "1.MP3", "mp3", "mp3", 44100, 1, 1152, 22050},
    // MPEG-2 Layer III at 22 kHz, stereo: 576 samples a frame.
    {"Mp3StreamInSprite", "", Holder::kSpriteStream, 0x2B, "7s0.MP3", "mp3", "mp3", 22050, 2, 576},
    {"Pcm8BitMono", Tone(11025, 1, 4000) + " -c:a pcm_u8 -f wav", Holder::kEventSound, 0x04, "1.WAV", "wav",
     "pcm_u8", 11025, 1, 1, 4000},
    {"Pcm16BitStereo", Tone(22050, 2, 6000) + " -c:a pcm_s16le -f wav", Holder::kEventSound, 0x3B, "1.WAV", "wav",
     "pcm_s16le", 22050, 2, 1, 6000},
    // One ADPCM packet always holds 4096 samples; the tag states the 3000 of
    // the tone, and the encoder's padding after them must go.
    {"AdpcmEventTrimmedToItsCount", Tone(22050, 1, 3000) + " -c:a adpcm_swf -f flv", Holder::kEventSound, 0x1A,
     "1.WAV", "wav", "pcm_s16le", 22050, 1, 4096, 3000},
    {"AdpcmStereoStream", Tone(44100, 2, 3 * 4096) + " -c:a adpcm_swf -f flv", Holder::kStream, 0x1F, "0.WAV", "wav",
     "pcm_s16le", 44100, 2, 4096},
    // Format 6 takes its rate from the flags (here 22 kHz); 5 is 8 kHz alone.
    {"NellymoserAtTheFlagsRate", Tone(22050, 1, 5000) + " -c:a nellymoser -f flv", Holder::kEventSound, 0x6A,
     "1.WAV", "wav", "pcm_s16le", 22050, 1, 256, 5000},
    {"Nellymoser8kHz", Tone(8000, 1, 2000) + " -c:a nellymoser -f flv", Holder::kEventSound, 0x52, "1.WAV", "wav",
     "pcm_s16le", 8000, 1, 256, 2000},
    // Speex data is its frames back to back, padded at the end alone: the
    // encoder's packet of 8 frames (160 ms) holds the whole event sound, and
    // each block of the stream is one such packet.
    {"SpeexEvent", Tone(16000, 1, 2000) + " -c:a libspeex -frames_per_packet 8 -f flv", Holder::kEventSound, 0xB2,
     "1.WAV", "wav", "pcm_s16le", 16000, 1, 320, 2000},
    {"SpeexStream", Tone(16000, 1, 4 * 2560) + " -c:a libspeex -frames_per_packet 8 -f flv", Holder::kStream, 0xB2,
     "0.WAV", "wav", "pcm_s16le", 16000, 1, 8 * 320},
    // G.711 is 8 kHz whatever the rate bits say (here 11 and 44 kHz).
    {"G711MuLaw", Tone(8000, 1, 3000) + " -c:a pcm_mulaw -f wav", Holder::kEventSound, 0x86, "1.WAV", "wav",
     "pcm_s16le", 8000, 1, 1, 3000},
    {"G711ALawStereo", Tone(8000, 2, 3000) + " -c:a pcm_alaw -f wav", Holder::kEventSound, 0x7F, "1.WAV", "wav",
     "pcm_s16le", 8000, 2, 1, 3000},
    {"SorensonH263", Picture(64, 48) + " -c:v flv -f flv", Holder::kVideo, 2, "3.FLV", "flv", "flv1", 0, 0, 0, 0, 64,
     48},
    {"SorensonH263InSprite", Picture(48, 32) + " -c:v flv -f flv", Holder::kSpriteVideo, 2, "3.FLV", "flv", "flv1",
     0, 0, 0, 0, 48, 32},
    {"ScreenVideo", Picture(64, 48) + " -c:v flashsv -pix_fmt bgr24 -f flv", Holder::kVideo, 3, "3.FLV", "flv",
     "flashsv", 0, 0, 0, 0, 64, 48},
    {"ScreenVideo2", Picture(64, 48) + " -c:v flashsv2 -pix_fmt bgr24 -f flv", Holder::kVideo, 6, "3.FLV", "flv",
     "flashsv2", 0, 0, 0, 0, 64, 48},
    {"H264", Picture(64, 48) + " -c:v libx264 -bf 0 -f flv", Holder::kVideo, 7, "3.FLV", "flv", "h264", 0, 0, 0, 0,
     64, 48},
    // Pictures shown in another order than they are decoded in: each frame's
    // composition time must reach the FLV.
    {"H264WithBFrames", Picture(64, 48) + " -c:v libx264 -bf 2 -f flv", Holder::kVideo, 7, "3.FLV", "flv", "h264", 0,
     0, 0, 0, 64, 48},
};

bool IsVideo(Holder h) { return h == Holder::kVideo || h == Holder::kSpriteVideo; }

// The movie holding what the encoder made, as the row says.
Bytes MovieOf(const MediaRow& row, const EncodedMedia& media) {
  SwfBuilder movie;
  switch (row.holder) {
    case Holder::kEventSound:
      movie.Raw(test::DefineSoundTag(1, row.format, static_cast<std::uint32_t>(row.stated),
                                     row.format >> 4 == 2 ? Concat({test::U16(0), media.Joined()}) : media.Joined()));
      break;
    case Holder::kStream:
    case Holder::kSpriteStream: {
      const auto per_block = static_cast<std::uint16_t>(row.frame_samples);
      const Bytes tags = Concat({test::StreamHeadTag(row.format, per_block),
                                 test::StreamBlockTags(row.format, media.packets, per_block)});
      if (row.holder == Holder::kStream)
        movie.Raw(tags);
      else
        movie.Raw(test::SpriteTag(7, static_cast<std::uint16_t>(media.packets.size()), tags));
      break;
    }
    case Holder::kVideo:
    case Holder::kSpriteVideo: {
      const Bytes tags = test::VideoStreamTags(3, row.format, row.width, row.height, media);
      if (row.holder == Holder::kVideo)
        movie.Raw(tags);
      else
        movie.Raw(test::SpriteTag(8, static_cast<std::uint16_t>(media.packets.size()), tags));
      break;
    }
  }
  return movie.End().Cws();
}

void PrintTo(const MediaRow& row, std::ostream* out) { *out << row.name; }

class PlayableMedia : public testing::TestWithParam<MediaRow> {};

TEST_P(PlayableMedia, SavedItemIsAFileThatPlaysAsEncoded) {
  REQUIRE_FFMPEG();
  const MediaRow& row = GetParam();
  const bool mp3 = row.encode.empty();
  QUARRIMO_NEED(!mp3 || test::HaveTool("lame"), "needs lame on the PATH (Debian package lame)");
  test::TempDir dir;
  const EncodedMedia media =
      mp3 ? test::EncodeMp3WithLame(dir.path(), row.rate, row.channels, row.stated > 0 ? row.stated : row.rate / 2)
          : test::EncodeWithFfmpeg(dir.path(), "encoded", row.encode);
  ASSERT_FALSE(media.packets.empty());

  const auto o = OpenAll(MovieOf(row, media));
  EXPECT_TRUE(o->ui.problems.empty()) << Describe(o->ui.problems);
  ASSERT_EQ(o->ui.lines, std::vector<std::string>{row.line});
  const Item& item = *o->catalogue.Entry(0);
  // What making it was booked to take covers what it made.
  const std::uint64_t cost = item.bytes.MakingCost();
  fs::path file;
  ASSERT_NO_THROW(file = Save(item, dir.path()));
  if (item.kind == ItemKind::kWav) {
    EXPECT_GE(cost, fs::file_size(file));
  }

  EXPECT_EQ(DecodeComplaints(file), "");
  const nlohmann::json probe = Probe(file);
  ASSERT_EQ(probe["streams"].size(), 1u) << probe.dump(1);
  const nlohmann::json& stream = probe["streams"][0];
  EXPECT_EQ(probe["format"]["format_name"], row.container);
  EXPECT_EQ(stream["codec_name"], row.codec);
  const double seconds = Number(probe["format"]["duration"]);

  // What the item's facts say of it without decoding, the file says too.
  if (IsVideo(row.holder)) {
    EXPECT_EQ(item.Kind(), "flv");
    EXPECT_EQ(stream["width"], row.width);
    EXPECT_EQ(stream["height"], row.height);
    EXPECT_EQ(item.facts.width, stream["width"].get<std::uint32_t>());
    EXPECT_EQ(item.facts.height, stream["height"].get<std::uint32_t>());
    EXPECT_EQ(item.facts.frame_rate, kMovieFps);
    // The timeline its frames lie in: a sound stream of that timeline plays beside it.
    EXPECT_EQ(item.facts.timeline, row.holder == Holder::kSpriteVideo ? 8 : 0);
    EXPECT_EQ(stream["nb_read_frames"], std::to_string(media.packets.size()));
    EXPECT_EQ(stream["avg_frame_rate"], "12/1");
    // With B-frames the first picture is shown a little after time 0.
    const double shown = seconds - Number(probe["format"]["start_time"]);
    EXPECT_NEAR(shown, static_cast<double>(media.packets.size()) / kMovieFps, 1 / kMovieFps);
    return;
  }
  EXPECT_EQ(item.Kind(), mp3 ? "MP3" : "WAV");
  EXPECT_EQ(stream["sample_rate"], std::to_string(row.rate));
  EXPECT_EQ(stream["channels"], row.channels);
  EXPECT_EQ(item.facts.rate, static_cast<std::uint32_t>(std::stoul(stream["sample_rate"].get<std::string>())));
  EXPECT_EQ(item.facts.channels, stream["channels"].get<std::uint8_t>());
  // A stream tells the timeline it plays in; an event sound plays in none of its own.
  const std::optional<std::uint16_t> timeline =
      row.holder == Holder::kStream ? std::optional<std::uint16_t>(0)
      : row.holder == Holder::kSpriteStream ? std::optional<std::uint16_t>(7)
                                            : std::nullopt;
  EXPECT_EQ(item.facts.timeline, timeline);
  // An event sound of a format we decode is kept to its stated count; MP3
  // and streams are what their packets hold.
  const bool stated = row.holder == Holder::kEventSound && !mp3;
  const double samples = stated ? row.stated : static_cast<double>(media.packets.size()) * row.frame_samples;
  const double tolerance = stated ? 1 : row.frame_samples;
  EXPECT_NEAR(seconds * row.rate, samples, tolerance) << seconds << " s";
}

INSTANTIATE_TEST_SUITE_P(RealEncoders, PlayableMedia, testing::ValuesIn(kRows),
                         [](const testing::TestParamInfo<MediaRow>& row) { return std::string(row.param.name); });

// ---------------------------------------------------------------------------
// Damage costs the damaged item alone. Each movie holds a damaged sound or
// video between two good neighbours (a PCM sound ahead, a Sorenson stream
// after), which must still be listed and made as they are without it.

struct DamagedRow {
  const char* name;
  Bytes tags;                      // the damaged medium (id 5)
  std::vector<std::string> lines;  // what the movie lists
  ProblemCode code;                // the one problem, from the walk or the making
  std::string lost;                // the item that cannot be made; empty when all are
  int kept_samples = 0;            // a damaged sound that is kept: the samples it has
};

TEST(DamagedMedia, CostsItsOwnItemAloneWithOneProblem) {
  REQUIRE_FFMPEG();
  test::TempDir dir;
  const EncodedMedia pcm = test::EncodeWithFfmpeg(dir.path(), "pcm.wav", Tone(11025, 1, 2000) + " -c:a pcm_s16le");
  const EncodedMedia h263 = test::EncodeWithFfmpeg(dir.path(), "h263.flv", Picture(64, 48) + " -c:v flv -f flv");
  // One ADPCM packet: 4096 samples. Nellymoser: 64-byte blocks.
  const EncodedMedia adpcm =
      test::EncodeWithFfmpeg(dir.path(), "adpcm.flv", Tone(11025, 1, 4096) + " -c:a adpcm_swf -f flv");
  ASSERT_EQ(adpcm.packets.size(), 1u);
  const Bytes& adpcm_block = adpcm.packets[0];
  const EncodedMedia nelly =
      test::EncodeWithFfmpeg(dir.path(), "nelly.flv", Tone(8000, 1, 2000) + " -c:a nellymoser -f flv");
  const Bytes video_tail = test::VideoStreamTags(2, 2, 64, 48, h263);
  // Screen video whose first block's zlib stream opens with a broken header.
  EncodedMedia screen = test::EncodeWithFfmpeg(dir.path(), "screen.flv", Picture(64, 48) + " -c:v flashsv -f flv");
  screen.packets[0][6] ^= 0xFF;
  // H.263 whose fourth frame is cut to its first bytes, in a stream whose
  // other frames decode; and one where every frame but the first is cut.
  ASSERT_GE(h263.packets.size(), 4u);
  EncodedMedia one_cut = h263;
  one_cut.packets[3].resize(3);
  EncodedMedia most_cut = h263;
  for (std::size_t i = 1; i < most_cut.packets.size(); ++i) most_cut.packets[i].resize(3);
  // H.264 whose frames are noise, in NAL units of the lengths they say, after
  // the real encoder's decoder configuration, and with none at all.
  const EncodedMedia h264 =
      test::EncodeWithFfmpeg(dir.path(), "h264.flv", Picture(64, 48) + " -c:v libx264 -bf 0 -f flv");
  EncodedMedia h264_noise = h264;
  for (std::size_t i = 0; i < h264_noise.packets.size(); ++i) {
    Bytes& packet = h264_noise.packets[i];
    const std::size_t size = std::max<std::size_t>(packet.size(), 16);
    packet = Concat({test::U8(0), test::U8(0), test::U8(0), test::U8(static_cast<std::uint8_t>(size - 4)),
                     test::Noise(size - 4, static_cast<std::uint32_t>(i + 1))});
  }
  EncodedMedia h264_noise_alone = h264_noise;
  h264_noise_alone.extradata.clear();
  // And frames that hold no NAL unit at all: no decoder complains of them,
  // and no picture comes out.
  EncodedMedia h264_empty = h264;
  for (Bytes& packet : h264_empty.packets) packet.clear();

  const DamagedRow rows[] = {
      {"H.263 frames in a stream that says Screen Video", test::VideoStreamTags(5, 3, 64, 48, h263),
       {"1.WAV", "5.FLV", "2.FLV"}, MediaCode::kVideoUndecodable, "5.FLV"},
      // Its later frames decode: the stream is kept, its damage named.
      {"screen video with a block that does not inflate", test::VideoStreamTags(5, 3, 64, 48, screen),
       {"1.WAV", "5.FLV", "2.FLV"}, MediaCode::kVideoFramesDamaged, ""},
      {"H.263 with one damaged frame", test::VideoStreamTags(5, 2, 64, 48, one_cut), {"1.WAV", "5.FLV", "2.FLV"},
       MediaCode::kVideoFramesDamaged, ""},
      {"H.263 whose frames are damaged but the first", test::VideoStreamTags(5, 2, 64, 48, most_cut),
       {"1.WAV", "5.FLV", "2.FLV"}, MediaCode::kVideoUndecodable, "5.FLV"},
      {"H.264 frames of noise", test::VideoStreamTags(5, 7, 64, 48, h264_noise), {"1.WAV", "5.FLV", "2.FLV"},
       MediaCode::kVideoUndecodable, "5.FLV"},
      {"H.264 frames of noise without a decoder configuration", test::VideoStreamTags(5, 7, 64, 48, h264_noise_alone),
       {"1.WAV", "5.FLV", "2.FLV"}, MediaCode::kVideoUndecodable, "5.FLV"},
      {"H.264 frames that hold nothing", test::VideoStreamTags(5, 7, 64, 48, h264_empty), {"1.WAV", "5.FLV", "2.FLV"},
       MediaCode::kVideoUndecodable, "5.FLV"},
      {"an unknown video codec", test::VideoStreamTags(5, 9, 64, 48, h263), {"1.WAV", "2.FLV"},
       MediaCode::kVideoCodecUnknown, ""},
      {"a video frame larger than an FLV tag holds",
       Concat({test::TagBytes(60, Concat({test::U16(5), test::U16(1), test::U16(64), test::U16(48), test::U8(0),
                                          test::U8(2)})),
               test::TagBytes(61, Concat({test::U16(5), test::U16(0), h263.packets[0], Bytes(1 << 24, 0)}), true)}),
       {"1.WAV", "5.FLV", "2.FLV"}, MediaCode::kVideoFrameTooLarge, "5.FLV"},
      {"ADPCM cut off inside its first block header",
       test::DefineSoundTag(5, 0x16, 4096, Bytes(adpcm_block.begin(), adpcm_block.begin() + 2)),
       {"1.WAV", "5.WAV", "2.FLV"}, MediaCode::kSoundUndecodable, "5.WAV"},
      {"Nellymoser cut off inside its first block",
       test::DefineSoundTag(5, 0x52, 2000, Bytes(nelly.packets[0].begin(), nelly.packets[0].begin() + 40)),
       {"1.WAV", "5.WAV", "2.FLV"}, MediaCode::kSoundUndecodable, "5.WAV"},
      {"Speex that is no Speex", test::DefineSoundTag(5, 0xB2, 320, Bytes(60, 0xFF)), {"1.WAV", "5.WAV", "2.FLV"},
       MediaCode::kSoundUndecodable, "5.WAV"},
      // A small tag may claim any count: what its data holds is decoded, at
      // once, and the shortfall reported.
      {"ADPCM claiming 2^32 - 1 samples", test::DefineSoundTag(5, 0x16, 0xFFFFFFFF, adpcm_block),
       {"1.WAV", "5.WAV", "2.FLV"}, MediaCode::kSoundShort, "", 4096},
  };
  // The neighbours alone, made and decoded once: with damage between them
  // they must come out byte for byte the same.
  const auto movie_with = [&](const Bytes& middle) {
    return SwfBuilder().Raw(test::DefineSoundTag(1, 0x06, 2000, pcm.Joined())).Raw(middle).Raw(video_tail).End().Fws();
  };
  const auto clean = OpenAll(movie_with({}));
  ASSERT_EQ(clean->ui.lines, (std::vector<std::string>{"1.WAV", "2.FLV"}));
  std::map<std::string, Bytes> neighbours;
  for (const Item& item : clean->catalogue.ResourceItems()) {
    EXPECT_EQ(DecodeComplaints(Save(item, dir.path())), "") << item.line;
    const ByteView bytes = item.bytes.Contiguous();
    neighbours[item.line].assign(bytes.begin(), bytes.end());
  }

  for (const DamagedRow& row : rows) {
    SCOPED_TRACE(row.name);
    const auto o = OpenAll(movie_with(row.tags));
    EXPECT_EQ(o->ui.lines, row.lines);
    std::vector<Problem> problems = o->ui.problems;
    std::vector<std::string> lost;
    for (const Item& item : o->catalogue.ResourceItems()) {
      SCOPED_TRACE(item.line);
      fs::path file;
      try {
        // What a made item lacks is said as it is made.
        if (item.bytes.Deferred()) {
          std::vector<Problem> notices;
          item.bytes.MakeWithoutKeeping(&notices);
          problems.insert(problems.end(), notices.begin(), notices.end());
        }
        file = Save(item, dir.path());
      } catch (const ProblemError& e) {
        problems.push_back(e.problem());
        lost.push_back(item.line);
        continue;
      }
      if (const auto n = neighbours.find(item.line); n != neighbours.end()) {
        EXPECT_EQ(test::ReadFile(file), n->second);
        continue;
      }
      if (row.code == MediaCode::kVideoFramesDamaged && item.line == "5.FLV") {
        // Kept with its damage: the frames that decode are all there.
        EXPECT_EQ(Probe(file)["streams"][0]["codec_type"], "video");
        continue;
      }
      EXPECT_EQ(DecodeComplaints(file), "");
      if (row.kept_samples > 0) {
        EXPECT_NEAR(Number(Probe(file)["format"]["duration"]) * 11025, row.kept_samples, 1);
      }
    }
    if (problems.size() != 1) {
      ADD_FAILURE() << "not one problem but " << problems.size() << ":\n" << Describe(problems);
      continue;
    }
    EXPECT_EQ(problems[0].code, row.code) << ProblemText(problems[0]);
    EXPECT_EQ(problems[0].character, 5);
    if (row.code == MediaCode::kVideoFramesDamaged && std::string(row.name).starts_with("H.263")) {
      EXPECT_EQ(problems[0].figures.frame, 4u);
      EXPECT_EQ(problems[0].figures.count, 1u);
      EXPECT_EQ(problems[0].figures.held, h263.packets.size());
      EXPECT_EQ(problems[0].detail, "4");
    }
    EXPECT_EQ(lost, row.lost.empty() ? std::vector<std::string>{} : std::vector<std::string>{row.lost});
  }
}

// ---------------------------------------------------------------------------
// The real movies: every sound and video of every one, in full mode, saved
// and decoded through by ffmpeg without a complaint.

TEST(CorpusMedia, EverySoundAndVideoDecodes) {
  QUARRIMO_REQUIRE_CORPUS();
  REQUIRE_FFMPEG();
  test::TempDir dir;
  bool saw_video = false;
  for (const fs::path& path : test::CorpusMovies()) {
    SCOPED_TRACE(path.filename().string());
    const Bytes movie = ReadWholeFile(path);
    const auto o = OpenAll(movie);
    for (const Item& item : o->catalogue.ResourceItems()) {
      if (item.kind != ItemKind::kWav && item.kind != ItemKind::kMp3 && item.kind != ItemKind::kVideo) continue;
      SCOPED_TRACE(item.line);
      fs::path file;
      try {
        file = Save(item, dir.path());
      } catch (const ProblemError& e) {
        ADD_FAILURE() << "not made: " << ProblemText(e.problem());
        continue;
      }
      saw_video = saw_video || item.kind == ItemKind::kVideo;
      if (fs::file_size(file) == 0 && item.kind == ItemKind::kVideo) continue;  // a stream without frames
      EXPECT_EQ(DecodeComplaints(file), "");
      // At the size its DefineVideoStream declares (VP6 crops its
      // macroblocks to it: 600 × 400, not 608 × 400).
      if (item.kind == ItemKind::kVideo) {
        const nlohmann::json probe = Probe(file);
        ASSERT_EQ(probe["streams"].size(), 1u);
        EXPECT_EQ(item.facts.width, probe["streams"][0]["width"].get<std::uint32_t>());
        EXPECT_EQ(item.facts.height, probe["streams"][0]["height"].get<std::uint32_t>());
      }
      fs::remove(file);
    }
  }
  EXPECT_TRUE(saw_video) << "the corpus holds a video stream";
}

}  // namespace
}  // namespace quarrimo
