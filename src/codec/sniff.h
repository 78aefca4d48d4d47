// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What kind of file some bytes are, told by their signature alone: one table
// that every reader of embedded files consults, and the one reading of a
// movie's signature.

#include <cstdint>
#include <optional>

#include "platform/bytes.h"

namespace quarrimo {

enum class FileFormat { kPng, kGif, kJpeg, kSwf };

// How a movie stores what follows its 8-byte header.
enum class SwfCompression {
  kNone,  // "FWS"
  kZlib,  // "CWS"
  kLzma,  // "ZWS"
};

// The format whose signature `data` begins with, or nothing.
std::optional<FileFormat> SniffFormat(ByteView data);

// A picture file's size as its header states it, read without decoding:
// a PNG's from its IHDR chunk, a GIF's from its logical screen descriptor.
// Nothing for other formats, or a header too short to say.
struct PictureFileSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};
std::optional<PictureFileSize> PictureFileSizeOf(ByteView data);

// The compression that the movie signature `data` begins with names, or
// nothing when it begins with none.
std::optional<SwfCompression> SwfSignature(ByteView data);

}  // namespace quarrimo
