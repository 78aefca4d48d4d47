// SPDX-License-Identifier: GPL-3.0-or-later
#include "extract/movie_bitmaps.h"

#include <algorithm>
#include <exception>
#include <new>
#include <set>
#include <string>
#include <utility>

#include "codec/jpeg_decoder.h"
#include "codec/media_reader.h"
#include "codec/pixels.h"
#include "codec/png_reader.h"
#include "codec/sniff.h"
#include "extract/jpeg_handlers.h"
#include "extract/lossless_layout.h"
#include "extract/walk_state.h"
#include "platform/cancellation.h"

namespace quarrimo {
namespace {

constexpr std::uint64_t kBytesPerPixel = 4;

bool IsImageTag(std::uint16_t code) {
  for (const TagCode c : {TagCode::kDefineBits, TagCode::kDefineBitsJpeg2, TagCode::kDefineBitsJpeg3,
                          TagCode::kDefineBitsJpeg4, TagCode::kDefineBitsLossless, TagCode::kDefineBitsLossless2})
    if (code == Code(c)) return true;
  return false;
}

// 5 bits of a 15-bit colour widened to 8, 31 to 255.
std::uint8_t Widen5(unsigned v) { return static_cast<std::uint8_t>((v * 255 + 15) / 31); }

// The rows of inflated lossless data (after its colour table) as RGBA.
// `colour` gives the premultiplied RGBA of one pixel from its bytes.
template <typename Colour>
void ConvertRows(const LosslessLayout& layout, const std::uint8_t* rows, unsigned pixel_bytes, std::uint8_t* rgba,
                 Colour&& colour) {
  for (std::uint32_t y = 0; y < layout.height; ++y) {
    const std::uint8_t* in = rows + y * layout.row_length;
    for (std::uint32_t x = 0; x < layout.width; ++x, in += pixel_bytes, rgba += 4) colour(in, rgba);
  }
}

}  // namespace

void MovieBitmaps::Note(const TagContext& ctx, const Tag& tag) {
  const bool define_bits = tag.code == Code(TagCode::kDefineBits);
  if (tag.code != Code(TagCode::kJpegTables) && !IsImageTag(tag.code)) return;
  if (!owner_) {
    owner_ = ctx.movie_owner;
    movie_size_ = ctx.movie.size();
    borrowed_ = true;
  }
  if (tag.code == Code(TagCode::kJpegTables)) {
    tables_ = ReadJpegTables(tag);
    tables_seen_ = true;
    if (waiting_) characters_.at(*waiting_).tables = tables_;
    waiting_.reset();
    return;
  }
  const std::optional<std::uint16_t> id = CharacterIdOf(tag);
  if (!id) return;
  const auto [at, added] = characters_.try_emplace(*id, BitmapCharacter{tag.code, tag.offset, tag.body, {}});
  // A DefineBits before any JPEGTables waits for the next; one waiting
  // already gets none.
  if (define_bits && !tables_seen_) waiting_ = added ? id : std::nullopt;
  if (added && define_bits) at->second.tables = tables_;
}

const BitmapCharacter* MovieBitmaps::Find(std::uint16_t id) const {
  const auto at = characters_.find(id);
  return at == characters_.end() ? nullptr : &at->second;
}

std::size_t MovieBitmaps::BorrowedSize() const {
  if (!borrowed_) return 0;
  // Many DefineBits share one JPEGTables: its bytes count once.
  std::set<const std::uint8_t*> tables;
  std::size_t bytes = 0;
  for (const auto& [id, c] : characters_) {
    bytes += c.body.size();
    if (!c.tables.empty() && tables.insert(c.tables.data()).second) bytes += c.tables.size();
  }
  return bytes;
}

void MovieBitmaps::Detach() {
  if (!borrowed_) return;
  auto copy = std::make_shared<Bytes>();
  copy->reserve(BorrowedSize() + tables_.size());
  // Where each span begins in the copy; the copy does not grow past its
  // reserve, so its data stays where it is.
  std::map<const std::uint8_t*, std::size_t> placed;
  const auto place = [&](ByteView& span) {
    if (span.empty()) return;
    auto [at, fresh] = placed.try_emplace(span.data(), copy->size());
    if (fresh) copy->insert(copy->end(), span.begin(), span.end());
    span = ByteView(copy->data() + at->second, span.size());
  };
  for (auto& [id, c] : characters_) {
    place(c.body);
    place(c.tables);
  }
  place(tables_);
  owner_ = std::move(copy);
  borrowed_ = false;
}

MovieBitmapSource::MovieBitmapSource(std::shared_ptr<const MovieBitmaps> bitmaps, MemoryBudget& memory,
                                     const Limits& limits)
    : bitmaps_(std::move(bitmaps)), memory_(memory), limits_(limits) {}

const Bitmap* MovieBitmapSource::Find(std::uint16_t id) {
  const auto [at, first] = slots_.try_emplace(id);
  Slot& slot = at->second;
  const BitmapCharacter* character = first ? bitmaps_->Find(id) : nullptr;
  if (character != nullptr) {
    try {
      Bitmap bitmap = Decode(*character, id);
      // Checked before decoding; booked for as long as the source holds it.
      memory_.Require(bitmap.rgba.size(), 0, id);
      slot.bitmap = std::move(bitmap);
    } catch (const ProblemError& e) {
      slot.failure = e.problem();
    } catch (const CodecError& e) {
      slot.failure = Problem(MediaCode::kPictureUndecodable, {}, e.detail());
    } catch (const std::bad_alloc&) {
      slot.failure = Problem(LimitCode::kOutOfMemory);  // the system refused: no figures
    } catch (const WorkCancelled&) {
      throw;  // no failure of this bitmap: the walk ends
    } catch (const std::exception& e) {
      slot.failure = Problem(SystemCode::kUnexpected, {}, e.what());
    }
    if (slot.failure) {
      if (!slot.failure->tag) slot.failure->tag = character->code;
      if (!slot.failure->offset) slot.failure->offset = character->offset;
      if (!slot.failure->character) slot.failure->character = id;
    }
  }
  return slot.bitmap ? &*slot.bitmap : nullptr;
}

const Problem* MovieBitmapSource::Failure(std::uint16_t id) const {
  const auto at = slots_.find(id);
  return at != slots_.end() && at->second.failure ? &*at->second.failure : nullptr;
}

void MovieBitmapSource::Admit(std::uint64_t width, std::uint64_t height, std::uint64_t scratch, std::uint16_t id) {
  if (width * height > limits_.decoded_pixels)
    throw ProblemError(MediaCode::kPictureTooLarge, {.width = width, .height = height, .most = limits_.decoded_pixels});
  memory_.Require(0, width * height * kBytesPerPixel + scratch, id);
}

Bitmap MovieBitmapSource::Decode(const BitmapCharacter& character, std::uint16_t id) {
  const Tag tag{character.code, character.offset, character.body};
  if (tag.code == Code(TagCode::kDefineBitsLossless) || tag.code == Code(TagCode::kDefineBitsLossless2))
    return DecodeLossless(tag, id);
  const JpegRecord record = ReadJpeg(tag);
  if (tag.code == Code(TagCode::kDefineBits))
    return DecodeJpeg(SpliceJpegTables(record.data, character.tables), {}, id);
  // Since SWF 8 the data may be a whole PNG or GIF file, which carries its
  // own transparency: an alpha plane beside it is not read.
  const std::optional<FileFormat> format = SniffFormat(record.data);
  if (format == FileFormat::kPng) return DecodePng(record.data, id);
  if (format == FileFormat::kGif) return DecodeGif(record.data, id);
  return DecodeJpeg(AssembleImageBlocks(record.data), record.alpha, id);
}

Bitmap MovieBitmapSource::DecodeJpeg(std::span<const ByteView> pieces, ByteView alpha, std::uint16_t id) {
  try {
    const JpegSize size = ReadJpegHeader(pieces);
    const auto width = static_cast<std::uint32_t>(size.width), height = static_cast<std::uint32_t>(size.height);
    const std::uint64_t pixels = std::uint64_t{width} * height;
    // The decoder's RGB rows, and the alpha plane inflated.
    Admit(width, height, pixels * 3 + (alpha.empty() ? 0 : pixels), id);
    const DecodedPixels rgb = quarrimo::DecodeJpeg(pieces, limits_.decoded_pixels);
    const auto count = static_cast<std::size_t>(std::uint64_t(rgb.width) * std::uint64_t(rgb.height));
    Bitmap bitmap{static_cast<std::uint32_t>(rgb.width), static_cast<std::uint32_t>(rgb.height), Bytes(count * 4)};
    std::uint8_t* out = bitmap.rgba.data();
    for (std::size_t i = 0; i < count; ++i, out += 4) {
      std::copy_n(rgb.rgb.data() + 3 * i, 3, out);
      out[3] = 0xFF;
    }
    if (alpha.empty()) return bitmap;
    // The plane must cover the picture, as for the picture item; one that is
    // longer is used as far as the picture goes.
    Bytes plane(count);
    const InflateResult r = inflater_.Into(alpha, plane);
    if (r.produced < count || r.damaged())
      throw ProblemError(MediaCode::kAlphaPlaneDamaged, {.needed = count, .available = r.produced},
                         r.damaged() ? r.message : std::string());
    for (std::size_t i = 0; i < count; ++i) bitmap.rgba[4 * i + 3] = plane[i];
    // The colours are stored multiplied by their alpha already; a movie
    // written wrongly has colours above it, which the player clamps.
    ClampColoursToAlpha(bitmap.rgba);
    return bitmap;
  } catch (const CodecError& e) {
    if (e.kind() != CodecFailure::kJpegRejected) throw;
    throw ProblemError(MediaCode::kJpegRejected, {.message_number = e.figures().number});
  }
}

Bitmap MovieBitmapSource::DecodePng(ByteView file, std::uint16_t id) {
  const std::optional<PictureFileSize> size = PictureFileSizeOf(file);
  if (!size) throw ProblemError(MediaCode::kPictureUndecodable, {}, "PNG: no IHDR chunk");
  // Decoded straight into the pixels it keeps.
  Admit(size->width, size->height, 0, id);
  RgbaPicture picture = quarrimo::DecodePng(file, limits_.decoded_pixels);
  PremultiplyRgba(picture.pixels);
  return Bitmap{picture.width, picture.height, std::move(picture.pixels)};
}

Bitmap MovieBitmapSource::DecodeGif(ByteView file, std::uint16_t id) {
  const std::optional<PictureFileSize> size = PictureFileSizeOf(file);
  if (!size) throw ProblemError(MediaCode::kPictureUndecodable, {}, "GIF: no logical screen descriptor");
  // The decoder's picture and its copy, each as large as the bitmap.
  const std::uint64_t pixels = std::uint64_t{size->width} * size->height;
  Admit(size->width, size->height, 2 * pixels * kBytesPerPixel, id);
  // The player shows a GIF's first picture, on its logical screen.
  std::optional<VideoPicture> picture;
  try {
    MediaReader reader(file, limits_.decoded_pixels);
    picture = reader.NextPicture();
  } catch (const CodecError& e) {
    throw ProblemError(MediaCode::kPictureUndecodable, {}, "GIF: " + e.detail());
  }
  if (!picture || picture->layout != VideoPicture::Layout::kBgra || picture->planes.size() != 1 ||
      std::uint64_t(picture->width) * std::uint64_t(picture->height) > pixels)
    throw ProblemError(MediaCode::kPictureUndecodable, {}, "GIF: no picture");
  Bitmap bitmap{static_cast<std::uint32_t>(picture->width), static_cast<std::uint32_t>(picture->height), {}};
  bitmap.rgba.resize(std::size_t{bitmap.width} * bitmap.height * 4);
  std::uint8_t* out = bitmap.rgba.data();
  for (std::uint32_t y = 0; y < bitmap.height; ++y) {
    const std::uint8_t* in = picture->planes[0].data() + std::size_t{y} * static_cast<std::size_t>(picture->strides[0]);
    for (std::uint32_t x = 0; x < bitmap.width; ++x, in += 4, out += 4) {
      out[0] = in[2];
      out[1] = in[1];
      out[2] = in[0];
      out[3] = in[3];
    }
  }
  PremultiplyRgba(bitmap.rgba);
  return bitmap;
}

Bitmap MovieBitmapSource::DecodeLossless(const Tag& tag, std::uint16_t id) {
  const LosslessBitmapRecord record = ReadLosslessBitmap(tag);
  const bool with_alpha = tag.code == Code(TagCode::kDefineBitsLossless2);
  const std::optional<LosslessLayout> layout = LosslessLayoutOf(record, with_alpha);
  if (!layout) throw ProblemError(MediaCode::kBitmapFormatUnknown, {.kind = tag.body[2]});  // the record read it
  if (record.width == 0 || record.height == 0)
    throw ProblemError(MediaCode::kBitmapEmpty, {.width = record.width, .height = record.height});
  const std::uint64_t pixels = std::uint64_t{record.width} * record.height;
  // Format 5 is inflated straight into the pixels it keeps, rows of 4 bytes a
  // pixel unpadded; the others into a buffer of their own.
  const bool in_place = layout->format == BitmapFormat::kRgb24;
  Admit(record.width, record.height, in_place ? 0 : layout->InflatedSize(), id);
  RequireBackedByData(unbacked_, limits_.bitmap_padding, *layout, record.data.size());

  Bitmap bitmap{record.width, record.height, Bytes(static_cast<std::size_t>(pixels * kBytesPerPixel))};
  // What short data leaves out reads as zeros, as in the bitmap's item.
  Bytes scratch(in_place ? 0 : static_cast<std::size_t>(layout->InflatedSize()));
  const InflateResult r = inflater_.Into(record.data, in_place ? std::span<std::uint8_t>(bitmap.rgba) : scratch);
  if (r.status == InflateResult::Status::Corrupt) throw ProblemError(MediaCode::kBitmapDataCorrupt, {}, r.message);

  std::uint8_t* rgba = bitmap.rgba.data();
  switch (layout->format) {
    case BitmapFormat::kRgb24:
      // Bytes (reserved or alpha, red, green, blue); DefineBitsLossless2's
      // are premultiplied already.
      if (with_alpha) {
        PremultipliedArgbToPremultipliedRgba(bitmap.rgba);
      } else {
        for (std::size_t i = 0; i < bitmap.rgba.size(); i += 4) {
          std::rotate(rgba + i, rgba + i + 1, rgba + i + 4);
          rgba[i + 3] = 0xFF;
        }
      }
      break;
    case BitmapFormat::kRgb15:
      ConvertRows(*layout, scratch.data(), 2, rgba, [](const std::uint8_t* in, std::uint8_t* out) {
        const unsigned word = unsigned{in[0]} << 8 | in[1];  // 0RRRRRGG GGGBBBBB
        out[0] = Widen5(word >> 10 & 31);
        out[1] = Widen5(word >> 5 & 31);
        out[2] = Widen5(word & 31);
        out[3] = 0xFF;
      });
      break;
    case BitmapFormat::kColourMapped8: {
      // The table as RGBA entries, premultiplied; an index past it draws
      // opaque black, or nothing when the bitmap has alpha.
      std::uint8_t table[256][4] = {};
      for (std::uint32_t e = 0; e < layout->palette_entries; ++e) {
        const std::uint8_t* in = scratch.data() + e * layout->entry_bytes;
        std::copy_n(in, layout->entry_bytes, table[e]);
        if (!with_alpha) table[e][3] = 0xFF;
      }
      if (!with_alpha)
        for (std::uint32_t e = layout->palette_entries; e < 256; ++e) table[e][3] = 0xFF;
      ClampColoursToAlpha(std::span(&table[0][0], sizeof table));
      ConvertRows(*layout, scratch.data() + layout->TableBytes(), 1, rgba,
                  [&table](const std::uint8_t* in, std::uint8_t* out) { std::copy_n(table[*in], 4, out); });
      break;
    }
  }
  return bitmap;
}

}  // namespace quarrimo
