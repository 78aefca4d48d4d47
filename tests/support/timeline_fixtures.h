// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The timeline's tags for tests, written field by field: PlaceObject2,
// RemoveObject2, ShowFrame, FrameLabel, SetBackgroundColor, DoAction of
// the simple actions, DefineSprite; a small animated movie, a red square
// moved across the stage, and a long one of many objects.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "bit_writer.h"
#include "swf_builder.h"
#include "vector_fixtures.h"

namespace quarrimo::test {

// A PlaceObject2: what is given is in the tag.
struct Place {
  std::uint16_t depth = 1;
  std::optional<std::uint16_t> id{};
  bool move = false;
  std::optional<std::int32_t> tx{};  // the matrix: a translation, twips
  std::optional<std::int32_t> ty{};
  std::optional<std::uint16_t> ratio{};
  std::optional<std::string> name{};
  std::optional<std::uint16_t> clip_depth{};
};

inline Bytes PlaceTag(const Place& p) {
  BitWriter w;
  const std::uint8_t flags =
      static_cast<std::uint8_t>((p.move ? 0x01 : 0) | (p.id ? 0x02 : 0) | (p.tx || p.ty ? 0x04 : 0) |
                                (p.ratio ? 0x10 : 0) | (p.name ? 0x20 : 0) | (p.clip_depth ? 0x40 : 0));
  w.U8(flags).U16(p.depth);
  if (p.id) w.U16(*p.id);
  if (p.tx || p.ty) WriteMatrix(w, {.tx = p.tx.value_or(0), .ty = p.ty.value_or(0)});
  if (p.ratio) w.U16(*p.ratio);
  if (p.name) w.String(*p.name);
  if (p.clip_depth) w.U16(*p.clip_depth);
  return TagBytes(26, w.Take());
}

inline Bytes RemoveTag(std::uint16_t depth) { return TagBytes(28, U16(depth)); }
inline Bytes ShowFrameTag() { return TagBytes(1, {}); }
inline Bytes LabelTag(const std::string& label) { return TagBytes(43, Concat({Text(label), U8(0)})); }
inline Bytes BackgroundTag(std::uint8_t r, std::uint8_t g, std::uint8_t b) { return TagBytes(9, {r, g, b}); }

// DoAction's actions, each written whole.
inline Bytes StopAction() { return U8(0x07); }
inline Bytes PlayAction() { return U8(0x06); }
inline Bytes GotoFrameAction(std::uint16_t frame) { return Concat({U8(0x81), U16(2), U16(frame)}); }
inline Bytes GotoLabelAction(const std::string& label) {
  return Concat({U8(0x8C), U16(static_cast<std::uint16_t>(label.size() + 1)), Text(label), U8(0)});
}
inline Bytes DoActionTag(const std::vector<Bytes>& actions) {
  Bytes body;
  for (const Bytes& a : actions) Append(body, a);
  Append(body, U8(0));
  return TagBytes(12, body);
}

// A DefineSprite of `frames` frames whose tags are `tags` (End added).
inline Bytes SpriteTag(std::uint16_t id, std::uint16_t frames, const Bytes& tags) {
  return TagBytes(39, Concat({U16(id), U16(frames), tags, U16(0)}), /*long_form=*/true);
}

// A 100 × 100 pixel stage on which a red 20-pixel square (shape 1) stands at
// x = 0, 40 and 80 pixels in frames 1 to 3, over `background` when given.
inline Bytes MovingSquareMovie(std::optional<Rgb> background = std::nullopt) {
  SwfBuilder movie;
  movie.Stage(16, 0, 2000, 0, 2000).Frames(3);
  if (background) movie.Raw(BackgroundTag(background->r, background->g, background->b));
  movie.Tag(2, RectangleShape(1, 400, 400, {255, 0, 0}));
  movie.Raw(PlaceTag({.depth = 1, .id = 1, .tx = 0})).Raw(ShowFrameTag());
  movie.Raw(PlaceTag({.depth = 1, .move = true, .tx = 800})).Raw(ShowFrameTag());
  movie.Raw(PlaceTag({.depth = 1, .move = true, .tx = 1600})).Raw(ShowFrameTag());
  return movie.End().Fws();
}

// A movie of `frames` frames on a `width` × `height` pixel stage over a
// grey background, every frame different: seven rectangles of their own
// colours and sizes (and a square cut along its diagonal) moving on paths
// of their own, the last two of them within a masking rectangle that moves
// too. For the frames' runs on many threads and their benchmark.
inline Bytes LongAnimatedMovie(std::uint16_t frames, std::int32_t width, std::int32_t height) {
  const std::int32_t w = width * 20, h = height * 20;  // twips
  SwfBuilder movie;
  movie.Stage(16, 0, w, 0, h).Frames(frames);
  movie.Raw(BackgroundTag(200, 200, 200));
  constexpr std::uint16_t kObjects = 7;
  const Rgb colours[kObjects] = {{230, 40, 40},  {40, 160, 60},  {40, 80, 220}, {240, 200, 30},
                                 {150, 40, 180}, {20, 190, 200}, {250, 120, 20}};
  for (std::uint16_t i = 0; i < kObjects; ++i)
    movie.Tag(2, RectangleShape(static_cast<std::uint16_t>(i + 1), w / (3 + i), h / (4 + i % 3), colours[i]));
  movie.Tag(2, DiagonalSquare(kObjects + 1, h / 3, true));
  movie.Tag(2, RectangleShape(kObjects + 2, w / 2, h / 2, {255, 255, 255}));
  // Depths 1 to 6 the first rectangles, 7 the mask over 8 and 9.
  for (std::uint16_t d = 1; d <= 6; ++d) movie.Raw(PlaceTag({.depth = d, .id = d, .tx = 0}));
  movie.Raw(PlaceTag({.depth = 7, .id = kObjects + 2, .tx = 0, .clip_depth = 9}));
  movie.Raw(PlaceTag({.depth = 8, .id = kObjects, .tx = 0}));
  movie.Raw(PlaceTag({.depth = 9, .id = kObjects + 1, .tx = 0}));
  for (std::int32_t f = 0; f < frames; ++f) {
    for (std::uint16_t d = 1; d <= 9; ++d) {
      const std::int32_t step = (37 + 23 * d) * (f + 1);
      movie.Raw(PlaceTag({.depth = d, .move = true, .tx = step % w - w / 4, .ty = (step / 3 + 997 * d) % h - h / 4}));
    }
    movie.Raw(ShowFrameTag());
  }
  return movie.End().Fws();
}

}  // namespace quarrimo::test
