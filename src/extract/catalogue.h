#pragma once
// The resource catalogue: for every line of the resource list, the object
// that carries that item's data. Tables are indexed from 1, each with a
// counter naming its next free index. The tables grow as needed, so a movie
// of any size keeps every item; element 0 of each table is never used.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/jpeg_image.h"
#include "platform/memory_stream.h"

namespace quarrimo {

struct ResourceItem {
  std::int32_t SlotNumber = 0;
  std::string Kind;  // "jpg", "png", "gif", "bmp", "WAV", "MP3" or empty; at most 3 characters
};

class Catalogue {
 public:
  Catalogue() { Reset(); }

  // Start afresh for a new movie: counters to 1; the previous movie's
  // objects are released here.
  void Reset();

  // The steps of adding an item. Each uses the counters as they stand; the
  // handler calls Advance...() last, once per item.
  void StoreJpeg(std::unique_ptr<JpegImage> image);
  void StoreBitmap(std::unique_ptr<MemoryStream> stream);
  void StoreSound(std::unique_ptr<MemoryStream> stream);
  void SetEntry(std::int32_t slot, std::string_view kind);
  void AdvanceJpeg() { ++JpegCounter; ++ItemCounter; }
  void AdvanceBitmap() { ++BitmapCounter; ++ItemCounter; }
  void AdvanceSound() { ++SoundCounter; ++ItemCounter; }

  // Lookup for line `line` of the resource list (counting from 0); nullptr
  // when the list has no such line.
  const ResourceItem* Entry(std::size_t line) const;
  std::size_t ItemCount() const { return static_cast<std::size_t>(ItemCounter - 1); }

  // "jpg", "png" and "gif" items live in JpegSlots.
  static bool IsImageKind(std::string_view kind);
  const JpegImage* JpegAt(const ResourceItem& item) const;
  const MemoryStream* BitmapAt(const ResourceItem& item) const;
  const MemoryStream* SoundAt(const ResourceItem& item) const;

  // The bytes that saving this item writes, or nothing for a kind that is
  // never saved (an empty kind). SavedPieces gives them as they lie (often
  // pieces of the movie); SavedBytes in one span, joining pieces if need be.
  std::optional<std::span<const ByteSpan>> SavedPieces(const ResourceItem& item) const;
  std::optional<std::span<const std::uint8_t>> SavedBytes(const ResourceItem& item) const;

  // Items point into the movie they came from, which they keep in memory.
  // When they take less than half of it, each takes a copy of its own instead
  // and the movie's buffer can go: a huge movie with a few small pictures is
  // not kept whole for their sake.
  void KeepSourceOnlyIfWorthIt(std::size_t source_size);

  std::vector<ResourceItem> ResourceItems;
  std::vector<std::unique_ptr<JpegImage>> JpegSlots;
  std::vector<std::unique_ptr<MemoryStream>> BitmapSlots;
  std::vector<std::unique_ptr<MemoryStream>> SoundSlots;
  std::int32_t ItemCounter = 1;
  std::int32_t JpegCounter = 1;
  std::int32_t BitmapCounter = 1;
  std::int32_t SoundCounter = 1;

 private:
  const ItemBytes* SavedItemBytes(const ResourceItem& item) const;
};

}  // namespace quarrimo
