// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Shared by the sound tests: sound tags built the way a movie holds them, and
// the sound items that a walk made, read back through the catalogue.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "extract/catalogue.h"
#include "recording_front_end.h"
#include "extract/extractor.h"
#include "swf_builder.h"

namespace quarrimo::test {

// Format byte: the format code in bits 7-4; 44 kHz, 16-bit, mono below it.
inline std::uint8_t FormatByte(std::uint8_t format_code) {
  return static_cast<std::uint8_t>(format_code << 4 | 0x0E);
}

// DefineSound: id, format byte, sample count, sound data.
inline Bytes DefineSoundBody(std::uint16_t id, std::uint8_t format_code, const Bytes& data,
                             std::uint32_t samples = 0) {
  return Concat({U16(id), U8(FormatByte(format_code)), U32(samples), data});
}

// A stream head: playback format, stream format, samples per block, and for
// MP3 the latency field that makes the body 6 bytes long.
inline Bytes StreamHeadBody(std::uint8_t format_code, std::uint16_t samples_per_block = 1152) {
  Bytes body = Concat({U8(0x0E), U8(FormatByte(format_code)), U16(samples_per_block)});
  if (format_code == 2) body = Concat({body, U16(0)});
  return body;
}

// A stream block: the 4 bytes that an MP3 block spends on its sample count
// and seek field, then the payload.
inline Bytes BlockBody(const Bytes& payload, std::uint16_t samples = 1152) {
  return Concat({U16(samples), U16(0), payload});
}

struct SoundItem {
  std::string line;
  std::string kind;
  Bytes bytes;
  ItemOrigin origin;
};

struct SoundWalk {
  bool ok = false;
  std::vector<SoundItem> items;  // in list order
  std::vector<ShownMessage> messages;
  std::vector<ProblemCode> problems;
  std::vector<std::string> lines;  // as the front end heard them
};

inline SoundWalk WalkSounds(const Bytes& file) {
  Catalogue catalogue;
  RecordingFrontEnd ui;
  SwfExtractor extractor(catalogue, ui);
  SoundWalk w;
  w.ok = extractor.ExtractSwfFromBytes(file);
  w.messages = ui.messages;
  w.problems = ui.codes();
  w.lines = ui.lines;
  for (const Item& item : catalogue.ResourceItems()) {
    const ByteView bytes = item.bytes.Contiguous();
    w.items.push_back({item.line, std::string(item.Kind()), Bytes(bytes.begin(), bytes.end()), item.origin});
  }
  return w;
}

inline Bytes ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A scratch folder of its own for one test, removed with everything in it.
class TempDir {
 public:
  TempDir() {
    std::random_device random;
    path_ = std::filesystem::path(testing::TempDir()) / ("quarrimo-sound-" + std::to_string(random()));
    std::filesystem::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace quarrimo::test
