// SPDX-License-Identifier: GPL-3.0-or-later
// Sound items checked by real tools: a tone encoded by a real MP3 encoder
// (lame) goes into a movie as an event sound and as a stream split into
// blocks; what we extract must be MP3 audio of the tone's length to a real
// decoder (ffprobe).

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <numbers>

#include "sound_support.h"
#include "needed_tools.h"

namespace quarrimo {
namespace {

namespace fs = std::filesystem;
using test::BlockBody;
using test::Bytes;
using test::ReadFile;
using test::TempDir;
using test::Concat;
using test::SwfBuilder;
using test::U16;
using test::U32;
using test::U8;

constexpr std::uint32_t kRate = 44100;
constexpr std::uint32_t kToneSamples = kRate * 2;  // two seconds
constexpr std::uint32_t kSamplesPerFrame = 1152;   // MPEG-1 Layer III

bool HaveTool(const std::string& name) {
  return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

void WriteFile(const fs::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(out.good()) << path;
}

// A 440 Hz tone as a 16-bit mono RIFF WAVE file, the encoder's input.
Bytes ToneWave() {
  Bytes pcm;
  pcm.reserve(kToneSamples * 2);
  for (std::uint32_t i = 0; i < kToneSamples; ++i) {
    const auto s = static_cast<std::int16_t>(std::lround(8000 * std::sin(2 * std::numbers::pi * 440 * i / kRate)));
    const Bytes le = U16(static_cast<std::uint16_t>(s));
    pcm.insert(pcm.end(), le.begin(), le.end());
  }
  const auto size = static_cast<std::uint32_t>(pcm.size());
  return Concat({test::Text("RIFF"), U32(36 + size), test::Text("WAVEfmt "), U32(16), U16(1), U16(1), U32(kRate),
                 U32(kRate * 2), U16(2), U16(16), test::Text("data"), U32(size), pcm});
}

// Splits an MPEG-1 Layer III stream into its frames. Only what lame writes
// for this test is handled; anything else fails the test.
std::vector<Bytes> SplitFrames(const Bytes& mp3) {
  static constexpr int kBitrates[16] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0};
  static constexpr int kRates[4] = {44100, 48000, 32000, 0};
  std::vector<Bytes> frames;
  std::size_t at = 0;
  while (at + 4 <= mp3.size()) {
    const bool mpeg1_layer3 = mp3[at] == 0xFF && (mp3[at + 1] & 0xFE) == 0xFA;
    const int bitrate = kBitrates[mp3[at + 2] >> 4] * 1000;
    const int rate = kRates[(mp3[at + 2] >> 2) & 3];
    if (!mpeg1_layer3 || bitrate == 0 || rate == 0) {
      ADD_FAILURE() << "no MPEG-1 Layer III frame at offset " << at;
      return {};
    }
    const std::size_t length = static_cast<std::size_t>(144 * bitrate / rate + ((mp3[at + 2] >> 1) & 1));
    if (at + length > mp3.size()) break;
    frames.emplace_back(mp3.begin() + static_cast<std::ptrdiff_t>(at),
                        mp3.begin() + static_cast<std::ptrdiff_t>(at + length));
    at += length;
  }
  EXPECT_EQ(at, mp3.size()) << "trailing bytes after the last whole frame";
  return frames;
}

// ffprobe's view of a file: key=value pairs of the audio stream and format.
std::map<std::string, std::string> Probe(const fs::path& file, const fs::path& report) {
  const std::string command = "ffprobe -v error -count_frames -show_entries "
                              "stream=codec_type,codec_name,sample_rate,channels,nb_read_frames:format=duration "
                              "-of default=noprint_wrappers=1 \"" + file.string() + "\" > \"" + report.string() +
                              "\" 2>&1";
  std::map<std::string, std::string> fields;
  if (std::system(command.c_str()) != 0) {
    fields["failed"] = "yes";
    return fields;
  }
  std::ifstream lines(report);
  for (std::string line; std::getline(lines, line);) {
    const auto eq = line.find('=');
    if (eq != std::string::npos) fields[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return fields;
}

TEST(SoundDecoder, ExtractedMp3IsAudioOfTheToneLength) {
  QUARRIMO_NEED(HaveTool("lame") && HaveTool("ffprobe"),
                "needs lame and ffprobe on the PATH (Debian packages lame and ffmpeg)");
  TempDir dir;
  WriteFile(dir.path() / "tone.wav", ToneWave());
  // Constant bit rate, no info frame: the plain run of frames a movie holds.
  const std::string encode = "lame --quiet -t --cbr -b 64 -m m \"" + (dir.path() / "tone.wav").string() + "\" \"" +
                             (dir.path() / "tone.mp3").string() + "\"";
  ASSERT_EQ(std::system(encode.c_str()), 0) << encode;
  const Bytes mp3 = ReadFile(dir.path() / "tone.mp3");
  const std::vector<Bytes> frames = SplitFrames(mp3);
  ASSERT_GT(frames.size(), 70u);

  // The event sound: sample count, then the 16-bit seek field before the frames.
  const Bytes event_sound = Concat({U16(1), U8(0x2E), U32(kToneSamples), U16(0), mp3});
  SwfBuilder movie;
  movie.Tag(14, event_sound).Tag(18, Concat({U8(0x0E), U8(0x2E), U16(2 * kSamplesPerFrame), U16(0)}));
  // Two frames per block, each block opening with its sample count and seek field.
  for (std::size_t i = 0; i < frames.size(); i += 2) {
    Bytes payload = frames[i];
    if (i + 1 < frames.size()) payload = Concat({payload, frames[i + 1]});
    movie.Tag(19, BlockBody(payload, static_cast<std::uint16_t>(kSamplesPerFrame * (i + 1 < frames.size() ? 2 : 1))));
  }
  const test::SoundWalk w = test::WalkSounds(movie.End().Cws());
  ASSERT_TRUE(w.messages.empty());
  ASSERT_EQ(w.items.size(), 2u);
  EXPECT_EQ(w.items[0].line, "1.MP3");
  EXPECT_EQ(w.items[1].line, "0.MP3");
  EXPECT_EQ(w.items[1].bytes, mp3) << "the stream item is the plain run of frames";
  EXPECT_EQ(Bytes(w.items[0].bytes.begin() + 7, w.items[0].bytes.end()), mp3)
      << "the event item carries 7 bytes before its first frame";

  const double frames_seconds = static_cast<double>(frames.size() * kSamplesPerFrame) / kRate;
  for (const test::SoundItem& item : w.items) {
    SCOPED_TRACE(item.line);
    const fs::path file = dir.path() / ("item-" + item.line);
    WriteFile(file, item.bytes);
    auto probe = Probe(file, dir.path() / "probe.txt");
    EXPECT_EQ(probe["codec_type"], "audio");
    EXPECT_EQ(probe["codec_name"], "mp3");
    EXPECT_EQ(probe["sample_rate"], "44100");
    EXPECT_EQ(probe["channels"], "1");
    // Every frame decodes: the 7 bytes before the event sound's first frame
    // are passed over by the decoder's resync.
    EXPECT_EQ(probe["nb_read_frames"], std::to_string(frames.size()));
    const double seconds = std::atof(probe["duration"].c_str());
    EXPECT_NEAR(seconds, frames_seconds, 0.03);
    EXPECT_GE(seconds, 2.0);  // the tone, plus the encoder's delay and padding
    EXPECT_LT(seconds, 2.1);
  }
}

}  // namespace
}  // namespace quarrimo
