// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the scene tests share: a movie's characters held by id as a test
// builds them, and our painted pictures compared with rsvg-convert's
// drawing of our SVG documents.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "bit_writer.h"
#include "render/bitmap_source.h"
#include "render/scene.h"
#include "render_support.h"
#include "swf/text_records.h"
#include "vector_fixtures.h"

namespace quarrimo::test {

// A movie's characters by id, each kind in a table of its own.
class MapCharacters : public CharacterSource {
 public:
  std::map<std::uint16_t, DefineShapeRecord> shapes;
  std::map<std::uint16_t, DefineMorphShapeRecord> morphs;
  std::map<std::uint16_t, DefineFont2Record> fonts2;
  std::map<std::uint16_t, DefineFontRecord> fonts;
  std::map<std::uint16_t, DefineFontInfoRecord> font_infos;  // by font id
  std::map<std::uint16_t, DefineTextRecord> texts;
  std::map<std::uint16_t, DefineEditTextRecord> edit_texts;
  std::map<std::uint16_t, DefineButtonRecord> buttons;
  std::map<std::uint16_t, DefineButtonCxformRecord> button_cxforms;  // by button id
  std::set<std::uint16_t> sprites, others;

  CharacterDefinition Find(std::uint16_t id) override {
    CharacterDefinition d;
    const auto in = [id](auto& table) { return table.contains(id) ? &table.at(id) : nullptr; };
    d.shape = in(shapes);
    d.morph = in(morphs);
    d.font2 = in(fonts2);
    d.font = in(fonts);
    if (d.font != nullptr) d.font_info = in(font_infos);
    d.text = in(texts);
    d.edit_text = in(edit_texts);
    d.button = in(buttons);
    if (d.button != nullptr) d.button_cxform = in(button_cxforms);
    d.sprite = sprites.contains(id);
    d.other = others.contains(id);
    return d;
  }
};

// Bitmaps by id, as a movie's would be found.
class MapBitmaps : public BitmapSource {
 public:
  void Add(std::uint16_t id, Bitmap bitmap) { bitmaps_[id] = std::move(bitmap); }
  const Bitmap* Find(std::uint16_t id) override {
    const auto it = bitmaps_.find(id);
    return it == bitmaps_.end() ? nullptr : &it->second;
  }

 private:
  std::map<std::uint16_t, Bitmap> bitmaps_;
};

// ---------------------------------------------------------------------------
// Pictures

// A straight-alpha picture (rsvg-convert's, through libpng) premultiplied,
// as the painter's are.
inline Bitmap Premultiplied(const Picture& p) {
  Bitmap b{p.width, p.height, Bytes(p.rgba.begin(), p.rgba.end())};
  for (std::size_t i = 0; i < b.rgba.size(); i += 4)
    for (std::size_t c = 0; c < 3; ++c)
      b.rgba[i + c] = static_cast<std::uint8_t>((b.rgba[i + c] * b.rgba[i + 3] + 127) / 255);
  return b;
}

inline Rgba PixelAt(const Bitmap& b, std::uint32_t x, std::uint32_t y) {
  const std::uint8_t* p = &b.rgba.at((std::size_t{y} * b.width + x) * 4);
  return {p[0], p[1], p[2], p[3]};
}

struct Difference {
  int worst_inside = 0;      // the largest of a channel, where our picture is flat around the pixel
  double mean = 0;           // of every channel of every pixel
  double inside_share = 0;   // of the pixels, those flat around
  bool same_size = true;

  friend std::ostream& operator<<(std::ostream& out, const Difference& d) {
    if (!d.same_size) return out << "pictures of different sizes";
    return out << "largest difference away from the outlines " << d.worst_inside << " (" << d.inside_share * 100
               << "% of the pixels), mean difference " << d.mean;
  }
};

// Our picture against theirs (both premultiplied). Anti-aliasing differs
// along outlines, so the largest difference is taken only where our
// picture is the same in the pixel and the eight around it.
inline Difference Compare(const Bitmap& ours, const Bitmap& theirs) {
  Difference d;
  if (ours.width != theirs.width || ours.height != theirs.height) {
    d.same_size = false;
    return d;
  }
  const std::uint32_t w = ours.width, h = ours.height;
  std::uint64_t total = 0, inside = 0;
  const auto same = [](const Rgba& a, const Rgba& b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; };
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::uint32_t x = 0; x < w; ++x) {
      const Rgba a = PixelAt(ours, x, y), b = PixelAt(theirs, x, y);
      const int channels[] = {std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b), std::abs(a.a - b.a)};
      for (const int c : channels) total += static_cast<std::uint64_t>(c);
      bool flat = x > 0 && y > 0 && x + 1 < w && y + 1 < h;
      for (std::uint32_t j = y - (y > 0); flat && j <= y + 1 && j < h; ++j)
        for (std::uint32_t i = x - (x > 0); flat && i <= x + 1 && i < w; ++i) flat = same(PixelAt(ours, i, j), a);
      if (!flat) continue;
      ++inside;
      for (const int c : channels) d.worst_inside = std::max(d.worst_inside, c);
    }
  const double pixels = std::max<double>(1, static_cast<double>(w) * h);
  d.mean = static_cast<double>(total) / (pixels * 4);
  d.inside_share = static_cast<double>(inside) / pixels;
  return d;
}

// How many pixels have any alpha.
inline std::uint64_t Visible(const Bitmap& b) {
  std::uint64_t n = 0;
  for (std::size_t i = 3; i < b.rgba.size(); i += 4) n += b.rgba[i] != 0;
  return n;
}

// Every id the document defines, once: a scene's fragments must not
// collide.
inline ::testing::AssertionResult IdsUnique(const std::string& svg) {
  const XmlDocument doc = ParseXml(svg);
  if (!doc.error.empty()) return ::testing::AssertionFailure() << doc.error;
  std::set<std::string> ids;
  std::string twice;
  doc.root->Walk([&](const XmlElement& e) {
    const std::string id = e.Attr("id");
    if (!id.empty() && !ids.insert(id).second) twice = id;
  });
  if (!twice.empty()) return ::testing::AssertionFailure() << "id " << twice << " defined twice";
  return ::testing::AssertionSuccess();
}

}  // namespace quarrimo::test
