#pragma once
// What kind of file some bytes are, told by their signature alone: one table
// that every reader of embedded files consults.

#include <optional>

#include "platform/bytes.h"

namespace quarrimo {

enum class FileFormat { kPng, kGif, kJpeg, kSwf };

// The format whose signature `data` begins with, or nothing.
std::optional<FileFormat> SniffFormat(ByteView data);

}  // namespace quarrimo
