// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A movie's header and its decompression: from the bytes of a file to the
// uncompressed movie whose tags can be walked.
//
// Header (multi-byte fields little-endian): signature "FWS" (plain), "CWS"
// (zlib from byte 8 on) or "ZWS" (LZMA: at byte 8 the compressed length,
// at 12 the 5 LZMA property bytes, from 17 the LZMA data), version,
// FileLength (the uncompressed movie, header included), then the frame-size
// RECT, frame rate and frame count, then the first tag. Bytes 0-7 are stored
// uncompressed in every form.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "platform/bytes.h"
#include "platform/limits.h"
#include "platform/movie_bytes.h"
#include "codec/sniff.h"
#include "swf/problem.h"

namespace quarrimo {

inline constexpr std::size_t kSwfHeaderSize = 8;  // signature, version, FileLength

// RectBytes of a RECT whose first byte is `first_byte`: 5 + 4 × Nbits bits,
// whole bytes, with Nbits in the byte's top 5 bits.
std::uint32_t RectBytes(std::uint8_t first_byte);
// Offset of the first tag header: 12 + RectBytes.
std::uint32_t FirstTagOffset(std::uint8_t rect_first_byte);

// A RECT in twips (1/20 of a pixel), as the movie states it.
struct TwipsRect {
  std::int32_t x_min = 0;
  std::int32_t x_max = 0;
  std::int32_t y_min = 0;
  std::int32_t y_max = 0;

  std::int64_t Width() const { return std::int64_t{x_max} - x_min; }
  std::int64_t Height() const { return std::int64_t{y_max} - y_min; }
  bool operator==(const TwipsRect&) const = default;
};

// Reads a RECT from the start of `data`; `used` is set to its size in bytes.
// Throws the ProblemError of a short record (kTagTruncated).
TwipsRect ReadRect(ByteView data, std::size_t* used = nullptr);

// What a movie's header says of it.
struct MovieHeader {
  std::uint8_t version = 0;
  SwfCompression compression = SwfCompression::kNone;
  std::uint32_t file_length = 0;  // as stated: the uncompressed movie, header included
  TwipsRect stage;                // the frame size
  std::uint16_t frame_rate_8_8 = 0;  // frames per second, 8.8 fixed point
  std::uint16_t frame_count = 0;     // of the main timeline, as stated

  double FrameRate() const { return frame_rate_8_8 / 256.0; }
  bool operator==(const MovieHeader&) const = default;
};

struct OpenedMovie {
  // Set when the movie cannot be read at all (kVersionUnsupported, kNotSwf,
  // or what `OpenOptions::admit_body` refused it with).
  std::optional<Problem> refusal;
  // The file's size until the version is accepted, then the header's FileLength.
  std::uint32_t file_length = 0;
  // The movie, uncompressed, header included; shared so that items can point into it.
  std::shared_ptr<MovieBytes> data;
  std::uint32_t first_tag = 0;
  // Set once the movie is accepted: what its header says.
  std::optional<MovieHeader> header;
  // Set when a compressed body broke off or was corrupt: `data` then holds
  // what it yielded up to the damage.
  std::optional<Problem> damage;
};

// What a movie takes in memory while it is open, from its first bytes (at
// least the 8 of the header, else it is taken as no movie) and its size on
// disk: the file, and for a compressed movie the uncompressed movie that its
// header announces.
std::uint64_t OpenMovieFootprint(ByteView first_bytes, std::uint64_t file_size);

// The oldest version the system has always opened.
inline constexpr std::uint8_t kFirstReadVersion = 5;

struct OpenOptions {
  // Versions below this are refused (kVersionUnsupported). The version is
  // checked before the signature, so any file whose fourth byte is below it
  // gets the version refusal, SWF or not.
  std::uint8_t first_version = kFirstReadVersion;
  // What the LZMA decoder of a ZWS movie may take (Limits::lzma_memory).
  std::uint64_t lzma_memory = Limits{}.lzma_memory;
  // Asked, for a compressed movie whose header was accepted, before its body
  // is inflated, with the most the body can take (header included: the
  // FileLength, or less for zlib data too short to inflate to it); a problem
  // it returns refuses the movie. Unset: every body is inflated.
  std::function<std::optional<Problem>(std::uint64_t)> admit_body;
};

// Checks the header of `file` and decompresses its body.
OpenedMovie OpenMovie(MovieBytes file, const OpenOptions& options = {});

}  // namespace quarrimo
