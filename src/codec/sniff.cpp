// SPDX-License-Identifier: GPL-3.0-or-later
#include "codec/sniff.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace quarrimo {
namespace {

using namespace std::string_view_literals;

// Matches the first bytes of some data against one fixed table of signatures. Match does the
// search, and the other functions take the format or the compression from the entry it finds. For
// PNG and GIF, PictureFileSizeOf then reads width and height at fixed offsets, decoding no pixels.
struct Signature {
  std::string_view bytes;
  FileFormat format;
  SwfCompression compression = SwfCompression::kNone;  // for movies
};

constexpr std::array kSignatures = {
    Signature{"\x89PNG\r\n\x1A\n"sv, FileFormat::kPng},
    Signature{"GIF89a"sv, FileFormat::kGif},
    Signature{"GIF87a"sv, FileFormat::kGif},
    Signature{"\xFF\xD8\xFF"sv, FileFormat::kJpeg},
    Signature{"FWS"sv, FileFormat::kSwf, SwfCompression::kNone},
    Signature{"CWS"sv, FileFormat::kSwf, SwfCompression::kZlib},
    Signature{"ZWS"sv, FileFormat::kSwf, SwfCompression::kLzma},
};

const Signature* Match(ByteView data) {
  for (const Signature& s : kSignatures) {
    // The length test must come first: this form of std::equal doesn't know where `data` ends. The
    // cast matters where char is signed: '\x89' would be -119 there and never equal the byte 137.
    if (data.size() >= s.bytes.size() &&
        std::equal(s.bytes.begin(), s.bytes.end(), data.begin(),
                   [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; }))
      return &s;
  }
  return nullptr;
}

}  // namespace

std::optional<FileFormat> SniffFormat(ByteView data) {
  if (const Signature* s = Match(data)) return s->format;
  return std::nullopt;
}

std::optional<PictureFileSize> PictureFileSizeOf(ByteView data) {
  const std::optional<FileFormat> format = SniffFormat(data);
  if (format == FileFormat::kPng) {
    // The signature, then the first chunk, which must be IHDR: its length and
    // type (4 bytes each), then the width and height, big-endian.
    constexpr std::size_t kIhdrType = 12, kIhdrWidth = 16, kIhdrEnd = 24;
    constexpr std::string_view kIhdr = "IHDR";
    // 24 bytes cover the type at 12 and both 4-byte sizes at 16 and 20, so this one test guards
    // every read below.
    if (data.size() < kIhdrEnd || !std::equal(kIhdr.begin(), kIhdr.end(), data.begin() + kIhdrType,
                                              [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; }))
      return std::nullopt;
    return PictureFileSize{LoadBe32(data.data() + kIhdrWidth), LoadBe32(data.data() + kIhdrWidth + 4)};
  }
  if (format == FileFormat::kGif) {
    // The signature (6 bytes), then the logical screen's width and height, little-endian.
    constexpr std::size_t kScreen = 6;
    if (data.size() < kScreen + 4) return std::nullopt;
    return PictureFileSize{LoadLe16(data.data() + kScreen), LoadLe16(data.data() + kScreen + 2)};
  }
  return std::nullopt;
}

std::optional<SwfCompression> SwfSignature(ByteView data) {
  // The format must be checked too: picture entries also carry kNone, which would pass for an
  // uncompressed movie.
  if (const Signature* s = Match(data); s != nullptr && s->format == FileFormat::kSwf) return s->compression;
  return std::nullopt;
}

}  // namespace quarrimo
