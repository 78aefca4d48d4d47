#pragma once
// The bytes of one item, as a list of pieces. Most items are pieces of the
// movie itself (a sound's data, a picture's blocks, a stream's blocks one
// after another): they keep the movie's buffer alive and point into it, so
// listing a movie copies none of their bytes and touches no fresh memory for
// them. Saving writes the pieces as they lie; a reader that wants one span
// gets the pieces joined once, on first asking.
//
// Not safe for use from several threads at once: Contiguous() may join the
// pieces behind a const interface.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/bytes.h"

namespace quarrimo {

class ItemBytes {
 public:
  ItemBytes() = default;
  // Bytes of its own.
  explicit ItemBytes(std::vector<std::uint8_t> owned);
  // Pieces of `buffer`, in order; each must lie inside it (std::logic_error
  // otherwise). The item keeps `keep`, which owns the buffer, alive.
  ItemBytes(std::shared_ptr<const void> keep, ByteView buffer, std::vector<ByteView> pieces);
  // Bytes in a buffer of the item's own, which `keep` holds.
  static ItemBytes Owning(std::shared_ptr<const void> keep, ByteView bytes);

  std::size_t Size() const { return size_; }
  std::span<const ByteView> Pieces() const { return pieces_; }
  // All the bytes in one span: the single piece itself, or the pieces joined
  // (once; the item then holds the joined copy instead of the source).
  ByteView Contiguous() const;

  // True while the item points into a buffer it shares with others.
  bool Borrowed() const { return borrowed_; }
  // Copies the pieces into memory of the item's own and lets go of the
  // shared buffer.
  void Detach();

 private:
  void Own(std::vector<std::uint8_t> bytes) const;

  // mutable: joining the pieces on demand changes where they live, not what they are.
  mutable std::shared_ptr<const void> source_;
  mutable std::vector<ByteView> pieces_;
  mutable bool borrowed_ = false;
  std::size_t size_ = 0;
};

}  // namespace quarrimo
