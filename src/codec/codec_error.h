// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How codec/ fails: one error type, whose kind says what failed and whose
// detail quotes the library's own words (libjpeg's message, libavcodec's,
// libavformat's, libpng's). The layers above turn the kind into the problem
// of the item it was making; nothing here builds a user's sentence.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>

namespace quarrimo {

enum class CodecFailure : std::uint8_t {
  kJpegRejected,        // libjpeg refused the data; figures: number (its message number)
  kSoundUndecodable,    // the sound's decoder refused its data, or could not be had
  kVideoUndecodable,    // a video frame does not decode; figures: frame (counted from 0)
  kVideoFrameTooLarge,  // a frame too large for an FLV tag; figures: frame (from 0), size, most
  kMediaFailed,         // a container that cannot be written or read back, or no FFmpeg to do it
  kPictureTooLarge,     // a picture too large for its file format (a BMP of 4 GB)
  kPictureRejected,     // a picture file's decoder (libpng, FFmpeg's GIF decoder) refused it, or it is too large to decode
  kEncoderFailed,       // an encoder that gave up on sound input (PNG's compression, libpng)
};

// The figures a failure's kind says it sets; the others stay 0.
struct CodecFigures {
  std::uint64_t number = 0;  // a library's message number
  std::uint64_t frame = 0;   // counted from 0
  std::uint64_t size = 0;    // bytes
  std::uint64_t most = 0;    // bytes
};

class CodecError : public std::runtime_error {
 public:
  CodecError(CodecFailure kind, const std::string& detail, CodecFigures figures = {})
      : std::runtime_error(detail), kind_(kind), figures_(figures) {}

  CodecFailure kind() const { return kind_; }
  const CodecFigures& figures() const { return figures_; }
  // The library's words, as what() gives them.
  std::string detail() const { return what(); }

 private:
  CodecFailure kind_;
  CodecFigures figures_;
};

}  // namespace quarrimo
