// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One item of a movie: the line the resource list shows, its kind, its bytes
// (what saving it writes) and where in the movie it came from. An item
// travels whole, from the handler that makes it to the catalogue, the front
// ends, the preview and the saved file.

#include <bitset>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "extract/item_bytes.h"

namespace quarrimo {

enum class ItemKind : std::uint8_t {
  kNone,    // a sound of a format not recognised: listed, never previewed or saved
  kJpeg,    // a JPEG file, as assembled from the movie
  kPng,     // a PNG file that an image tag carries whole
  kGif,     // a GIF file that an image tag carries whole
  kBitmap,  // a BMP file built from a lossless bitmap
  kWav,     // sound data of an uncompressed or ADPCM sound, as the movie stores it
  kMp3,     // MP3 sound data, as the movie stores it
  kBinary,  // binary data (DefineBinaryData) that is no file we know, as it stands
  kSwf,     // a movie embedded as binary data, as it stands
  kVideo,   // a video stream's frames, as they are, in an FLV file
  kSvg,     // an SVG document drawn from a shape, a morph shape or a font's glyphs
  kTtf,     // a TrueType font written from an embedded font's outlines
  kOtf,     // an OpenType font that a DefineFont4 holds, as it stands
  kText,    // a text's characters as UTF-8 text
  kHtml,    // an edit text's initial text when the field holds HTML, as it stands
};

// The kind as the list and the save dialog show it, and as the saved file's
// extension: "jpg", "png", "gif", "bmp", "WAV", "MP3", "bin", "swf", "flv",
// "svg", "ttf", "otf", "txt", "htm", or empty for kNone.
std::string_view KindText(ItemKind kind);

// Where an item came from: the tag that holds its bytes (for a sound stream,
// its head, or its first block when it has none), the character it defines
// (0 for sound streams), and that tag's header offset in the movie.
struct ItemOrigin {
  std::uint16_t tag = 0;
  std::uint16_t character = 0;
  std::uint64_t offset = 0;
};

// What the tags tell of an item's medium without decoding it. Each field is
// set for the kinds it applies to and known; a front end shows what is set.
struct ItemFacts {
  std::optional<std::uint32_t> width;   // pictures and video, in pixels
  std::optional<std::uint32_t> height;
  std::optional<std::string> format;    // sounds: SoundFormatName (swf/records.h), "mp3", "adpcm", "pcm-le"...
  std::optional<std::uint32_t> rate;    // sounds: samples per second
  std::optional<std::uint8_t> channels;  // sounds: 1 or 2
  std::optional<std::uint64_t> samples;  // sounds: per channel, as stated (a stream: its head's per block × blocks)
  std::optional<std::string> codec;     // video: "h263", "screen", "vp6", "vp6a", "screen2", "h264"
  std::optional<std::uint32_t> frames;  // video: frames the stream announces (DefineVideoStream)
  std::optional<double> frame_rate;     // video: the movie's frames per second
  // Sound streams and video: the timeline it plays in, 0 for the movie's own,
  // else the id of the sprite whose frames hold it (a video's: where its first
  // frame lies; unset while it has none). A stream and a video of one timeline
  // and one movie play side by side.
  std::optional<std::uint16_t> timeline;
  std::optional<std::uint32_t> glyphs;  // fonts: glyphs with or without an outline
  std::optional<std::string> name;      // fonts: the name they carry (UTF-8 when it is, else as Latin-1);
                                        // edit texts without a text: the variable the field shows
  std::optional<std::string> text;      // texts: the characters they show (HTML's tags left out), UTF-8
  // Buttons: the states that have records, of "up", "over", "down" and
  // "hit" (the area that takes the pointer, which has no picture).
  std::optional<std::vector<std::string>> states;
};

struct Item {
  std::string line;
  ItemKind kind = ItemKind::kNone;
  ItemBytes bytes;
  ItemOrigin origin;
  ItemFacts facts{};

  std::string_view Kind() const { return KindText(kind); }
  // Items of an unrecognised format have nothing to save.
  bool Saveable() const { return kind != ItemKind::kNone; }
};

// What a user chooses to list (--kinds, the window's filter): each item
// belongs to one family, by the tag it comes from (a shape's PNG is a shape,
// not a picture) or else by its kind.
// Frames (--frames) are a family of their own: pictures of the whole stage
// rather than of one character, asked for apart from them.
enum class ItemFamily : std::uint8_t { kPictures, kSounds, kVideo, kData, kShapes, kFonts, kTexts, kButtons, kFrames };
inline constexpr std::size_t kItemFamilies = 9;
using ItemFamilies = std::bitset<kItemFamilies>;
inline ItemFamilies AllFamilies() { return ItemFamilies().set(); }

ItemFamily FamilyOf(const Item& item);
// The family of what a tag defines or plays (a ShowFrame: its frame's
// picture), or nothing for a tag of none (a sprite, a frame's other tags).
std::optional<ItemFamily> FamilyOfTag(std::uint16_t code);
// "pictures", "sounds", "video", "data", "shapes", "fonts", "texts",
// "buttons", "frames", as --kinds names them.
std::string_view FamilyName(ItemFamily family);
std::optional<ItemFamily> FamilyNamed(std::string_view name);

}  // namespace quarrimo
