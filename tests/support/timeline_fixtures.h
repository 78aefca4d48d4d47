// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The timeline's tags for tests, written field by field: PlaceObject2,
// RemoveObject2, ShowFrame, FrameLabel, SetBackgroundColor, DoAction of
// the simple actions, DefineSprite; and a small animated movie, a red
// square moved across the stage.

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
  std::optional<std::uint16_t> ratio{};
  std::optional<std::string> name{};
  std::optional<std::uint16_t> clip_depth{};
};

inline Bytes PlaceTag(const Place& p) {
  BitWriter w;
  const std::uint8_t flags = static_cast<std::uint8_t>((p.move ? 0x01 : 0) | (p.id ? 0x02 : 0) | (p.tx ? 0x04 : 0) |
                                                       (p.ratio ? 0x10 : 0) | (p.name ? 0x20 : 0) |
                                                       (p.clip_depth ? 0x40 : 0));
  w.U8(flags).U16(p.depth);
  if (p.id) w.U16(*p.id);
  if (p.tx) WriteMatrix(w, {.tx = *p.tx});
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

}  // namespace quarrimo::test
