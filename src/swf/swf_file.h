#pragma once
// Opening one movie: read the file, check and decode the header, inflate a
// compressed movie, then walk its tags into the catalogue.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/movie_bytes.h"
#include "swf/byte_reader.h"

namespace quarrimo {

class Catalogue;
class FrontEnd;

// RectBytes of a RECT whose first byte is `first_byte`.
std::uint32_t RectBytes(std::uint8_t first_byte);
// Offset of the first tag header: 12 + RectBytes.
std::uint32_t FirstTagOffset(std::uint8_t rect_first_byte);

class SwfExtractor {
 public:
  SwfExtractor(Catalogue& catalogue, FrontEnd& ui) : catalogue_(catalogue), ui_(ui) {}

  // Opens one movie and fills the catalogue and the resource list. True when
  // the header was accepted and the tags were walked; false when the file was
  // unreadable or is no movie we can read (a message has said which).
  bool ExtractSwf(const std::filesystem::path& path);

  // The same, for a file already in memory (everything after the read).
  bool ExtractSwfFromBytes(ByteView file);

  std::uint32_t SwfSize() const { return FSwfSize; }

  // The most that a walk's bitmaps and JPEG images may take together; without
  // a limit, what the system has available (see MemoryBudget).
  void SetMemoryLimit(std::optional<std::uint64_t> bytes) { memory_limit_ = bytes; }

 private:
  bool AcceptMovie(MovieBytes file);
  bool WalkTags(std::uint32_t first);

  Catalogue& catalogue_;
  FrontEnd& ui_;
  std::shared_ptr<MovieBytes> FSwfData;  // the movie, uncompressed; items share it
  std::uint32_t FSwfSize = 0;
  std::string inflate_damage_;  // set when the compressed body broke off or was corrupt
  std::optional<std::uint64_t> memory_limit_;
};

}  // namespace quarrimo
