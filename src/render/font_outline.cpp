// SPDX-License-Identifier: GPL-3.0-or-later
#include "render/font_outline.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "render/shape_edges.h"
#include "render/shape_paths.h"

namespace quarrimo {
namespace {

// What the writer clamps coordinates to (truetype_writer.h).
constexpr std::int64_t kCoordinateLimit = 16383;

// Strict check by decoding each sequence; an empty name passes. NameOf relies on it to choose
// between copying the bytes and converting them.
bool ValidUtf8(ByteView bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    const std::uint8_t b = bytes[i];
    // The lead byte's top bits give the length: 0xC3 >> 5 is 6, so 2 bytes. A stray continuation
    // byte such as 0x80 gets 0 and fails.
    const std::size_t length = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    if (length == 0 || i + length > bytes.size()) return false;
    std::uint32_t c = length == 1 ? b : length == 2 ? b & 0x1F : length == 3 ? b & 0x0F : b & 0x07;
    for (std::size_t k = 1; k < length; ++k) {
      if ((bytes[i + k] & 0xC0) != 0x80) return false;
      c = c << 6 | (bytes[i + k] & 0x3F);
    }
    constexpr std::uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    // Refuses overlong forms, values past Unicode's end and surrogates. C0 AF decodes to 0x2F,
    // below the 0x80 that two bytes must reach.
    if (c < kLeast[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
    i += length;
  }
  return true;
}

// The name up to its first NUL (many movies count a terminating one).
std::string NameOf(ByteView bytes, std::uint16_t id) {
  const auto nul = std::find(bytes.begin(), bytes.end(), std::uint8_t{0});
  const ByteView name = bytes.first(static_cast<std::size_t>(nul - bytes.begin()));
  std::string out;
  if (ValidUtf8(name)) {
    out.assign(name.begin(), name.end());
  } else {
    // Otherwise each byte is taken as the code point of the same value, so the result is valid
    // UTF-8 whatever came in: E9 becomes C3 A9.
    for (const std::uint8_t b : name) {
      if (b < 0x80) {
        out.push_back(static_cast<char>(b));
      } else {
        out.push_back(static_cast<char>(0xC0 | b >> 6));
        out.push_back(static_cast<char>(0x80 | (b & 0x3F)));
      }
    }
  }
  return out.empty() ? "Font " + std::to_string(id) : out;
}

// The glyph's closed and open fill contours, in its own units, y down.
std::vector<Contour> ContoursOf(const Shape& glyph) {
  std::vector<Contour> contours;
  // A glyph without records, such as a space, has no contours but still keeps its place in the
  // font.
  if (glyph.records.empty()) return contours;
  // A glyph's records index the one fill of the text that draws it.
  Shape filled = glyph;
  if (filled.styles.empty()) filled.styles.emplace_back();
  filled.styles[0].fills.assign(1, FillStyle{});
  const ShapePaths paths = ShapePathsOf(ShapeEdgesOf(filled));
  for (const LayerPaths& layer : paths.layers) {
    for (const FillPath& fill : layer.fills) {
      contours.insert(contours.end(), fill.contours.begin(), fill.contours.end());
    }
  }
  return contours;
}

// The largest absolute coordinate, control points included, or 0 when nothing is drawn. Values are
// widened before abs, since the least 32-bit integer has no positive counterpart in 32 bits.
std::int64_t Farthest(const std::vector<std::vector<Contour>>& glyphs) {
  std::int64_t far = 0;
  const auto see = [&](Point p) { far = std::max({far, std::abs(std::int64_t{p.x}), std::abs(std::int64_t{p.y})}); };
  for (const auto& contours : glyphs) {
    for (const Contour& c : contours) {
      see(c.start);
      for (const PathSegment& s : c.segments) {
        see(s.to);
        if (s.control) see(*s.control);
      }
    }
  }
  return far;
}

// Rounds to nearest with halves away from zero, so 7 / 2 gives 4 and -7 / 2 gives -4: flipping y
// does not change how a distance rounds.
std::int32_t Divided(std::int64_t v, std::int32_t divisor) {
  return static_cast<std::int32_t>(std::llround(static_cast<double>(v) / divisor));
}

// From the glyph's units (y down) to the font's (y up).
Point Upright(Point p, std::int32_t divisor) { return {Divided(p.x, divisor), Divided(-std::int64_t{p.y}, divisor)}; }

// Segment order is kept while y is mirrored, so every contour turns the opposite way afterwards,
// and their directions relative to each other stay the same.
Contour Upright(const Contour& c, std::int32_t divisor) {
  Contour out{Upright(c.start, divisor), {}};
  for (const PathSegment& s : c.segments) {
    out.segments.push_back(
        {Upright(s.to, divisor), s.control ? std::optional(Upright(*s.control, divisor)) : std::nullopt});
  }
  return out;
}

struct Bounds {
  std::int32_t x_min = 0, y_min = 0, x_max = 0, y_max = 0;
};

// Nothing for a glyph without contours, which keeps it apart from one lying at the origin. Control
// points count too, so the box may be larger than the curve itself.
std::optional<Bounds> BoundsOf(const std::vector<Contour>& contours) {
  std::optional<Bounds> b;
  const auto see = [&](Point p) {
    // The first point seeds the box; starting from zeros would pull the origin into it.
    if (!b) b = Bounds{p.x, p.y, p.x, p.y};
    b->x_min = std::min(b->x_min, p.x), b->x_max = std::max(b->x_max, p.x);
    b->y_min = std::min(b->y_min, p.y), b->y_max = std::max(b->y_max, p.y);
  };
  for (const Contour& c : contours) {
    see(c.start);
    for (const PathSegment& s : c.segments) {
      see(s.to);
      if (s.control) see(*s.control);
    }
  }
  return b;
}

// What both kinds of font record give.
struct FontParts {
  std::uint16_t id = 0;
  ByteView name;
  bool bold = false, italic = false;
  std::int32_t em = 1024;     // the glyphs' units per em
  std::int32_t divisor = 1;   // the first tried: the file's units are em / divisor
  // These pointers borrow from the font records, which must outlive the OutlineOf call. glyphs and
  // codes must be set; layout may be null.
  const std::vector<Shape>* glyphs = nullptr;
  const std::vector<std::uint16_t>* codes = nullptr;
  const FontLayout* layout = nullptr;
};

FontOutline OutlineOf(const FontParts& parts) {
  FontOutline font;
  font.name = NameOf(parts.name, parts.id);
  font.bold = parts.bold;
  font.italic = parts.italic;

  // All glyphs are converted before any is scaled, because one divisor must serve the whole font
  // and depends on its farthest point.
  std::vector<std::vector<Contour>> shapes;
  for (const Shape& glyph : *parts.glyphs) shapes.push_back(ContoursOf(glyph));
  std::int32_t divisor = parts.divisor;
  // The divisor doubles until that point fits or the em would drop below 16 units. With em 20480,
  // divisor 5 and a point at 100000, the first try gives 20000, over the limit; divisor 10 gives
  // 10000 and 2048 units per em.
  const std::int64_t far = Farthest(shapes);
  while ((far + divisor / 2) / divisor > kCoordinateLimit && parts.em / (divisor * 2) >= 16) divisor *= 2;
  font.units_per_em = static_cast<std::uint16_t>(parts.em / divisor);

  std::optional<Bounds> extent;
  std::map<std::uint16_t, std::uint16_t> glyph_of_code;
  for (std::size_t i = 0; i < shapes.size(); ++i) {
    // One outline per shape, even an empty one, so positions here match the font's glyph indices,
    // which the kerning pairs use.
    GlyphOutline& g = font.glyphs.emplace_back();
    for (const Contour& c : shapes[i]) g.contours.push_back(Upright(c, divisor));
    const std::optional<Bounds> b = BoundsOf(g.contours);
    if (b) {
      // Only y is widened afterwards: extent serves the ascent and descent alone, and its x values
      // stay those of the first drawn glyph.
      if (!extent) extent = b;
      extent->y_min = std::min(extent->y_min, b->y_min);
      extent->y_max = std::max(extent->y_max, b->y_max);
    }
    if (i < parts.codes->size()) {
      g.code = (*parts.codes)[i];
      // emplace keeps the first glyph when a code occurs twice, so kerning for that code goes to
      // the earlier one.
      glyph_of_code.emplace((*parts.codes)[i], static_cast<std::uint16_t>(i));
    }
    if (parts.layout && i < parts.layout->advances.size()) {
      g.advance = static_cast<std::uint32_t>(std::max(0, Divided(parts.layout->advances[i], divisor)));
    } else if (b) {
      // Without a recorded advance, the left margin is repeated on the right: a glyph from 100 to
      // 700 advances 800. One that starts left of the origin gets no margin.
      g.advance = static_cast<std::uint32_t>(std::max(0, b->x_max + std::max(b->x_min, 0)));
    } else {
      g.advance = font.units_per_em / 4u;
    }
  }

  if (parts.layout) {
    font.ascent = Divided(parts.layout->ascent, divisor);
    font.descent = Divided(parts.layout->descent, divisor);
    font.leading = std::max(0, Divided(parts.layout->leading, divisor));
    for (const KerningRecord& k : parts.layout->kerning.value_or(std::vector<KerningRecord>{})) {
      // The file's pairs name character codes, the outline's name glyph indices; a pair with a
      // code that no glyph has is dropped.
      const auto left = glyph_of_code.find(k.left), right = glyph_of_code.find(k.right);
      if (left == glyph_of_code.end() || right == glyph_of_code.end()) continue;
      font.kerning.push_back({left->second, right->second,
                              static_cast<std::int16_t>(std::clamp(Divided(k.adjustment, divisor), -32768, 32767))});
    }
  } else if (extent) {
    // With no layout, the drawn glyphs set the line: a lowest point at -200 gives a descent of
    // 200, as descent is counted downwards.
    font.ascent = std::max(0, extent->y_max);
    font.descent = std::max(0, -extent->y_min);
  }
  return font;
}

}  // namespace

FontOutline FontOutlineOf(const DefineFont2Record& font) {
  FontParts parts;
  parts.id = font.id;
  parts.name = font.name;
  parts.bold = font.bold;
  parts.italic = font.italic;
  // From version 3 the em is 20480 units; starting at divisor 5 leaves 4096 units per em, finer
  // than the 1024 of earlier versions.
  if (font.version >= 3) {
    parts.em = 20 * 1024;
    parts.divisor = 5;
  }
  parts.glyphs = &font.glyphs;
  parts.codes = &font.codes;
  parts.layout = font.layout ? &*font.layout : nullptr;
  return OutlineOf(parts);
}

FontOutline FontOutlineOf(const DefineFontRecord& font, const DefineFontInfoRecord* info) {
  // Static, so that the pointer put in parts has something lasting to point to when there is no
  // info record.
  static const std::vector<std::uint16_t> kNoCodes;
  FontParts parts;
  parts.id = font.id;
  if (info) {
    parts.name = info->name;
    parts.bold = info->bold;
    parts.italic = info->italic;
  }
  parts.glyphs = &font.glyphs;
  parts.codes = info ? &info->codes : &kNoCodes;
  return OutlineOf(parts);
}

// Gives other code the same naming rule that the outlines use, including the fallback to the id.
std::string FontNameText(ByteView name, std::uint16_t id) { return NameOf(name, id); }

}  // namespace quarrimo
