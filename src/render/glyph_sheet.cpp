// SPDX-License-Identifier: GPL-3.0-or-later
#include "render/glyph_sheet.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

#include "platform/utf8_path.h"
#include "render/geometry.h"
#include "render/svg_writer.h"

namespace quarrimo {
namespace {

// Lays a font's glyphs out in a grid of fixed-size cells, as an SVG document or as shape edges in
// twips. Both forms take the grid from GlyphSheetLayoutOf and each glyph's origin and scale from
// PlacementOf, so the outlines land in the same places. Only the SVG carries the title and a label
// under each glyph.
constexpr std::uint32_t kCellWidth = 64;
constexpr std::uint32_t kCellHeight = 80;
constexpr std::uint32_t kMostColumns = 16;
constexpr double kEm = 48;         // pixels
constexpr double kBaseline = 50;   // from the cell's top
constexpr double kLeft = 8;        // the pen's origin, from the cell's left
constexpr double kLabelBase = 74;  // the label's baseline

// Where a glyph's point lands on the sheet, in pixels.
struct Placement {
  double x0 = 0, y0 = 0, scale = 0;
  double X(std::int32_t x) const { return x0 + x * scale; }
  double Y(std::int32_t y) const { return y0 - y * scale; }  // the font's y runs up
};

// Cells fill row by row: with 16 columns, index 17 is column 1, row 1, so its origin is x 64 + 8 =
// 72, y 80 + 50 = 130. `layout.columns` must not be zero.
Placement PlacementOf(const FontOutline& font, const GlyphSheetLayout& layout, std::size_t index) {
  const std::size_t column = index % layout.columns;
  const std::size_t row = index / layout.columns;
  // One em spans 48 pixels, so 1024 units per em give 0.046875 pixels per unit. The floor of 1
  // keeps a font with zero units per em from dividing by zero.
  return {static_cast<double>(column * kCellWidth) + kLeft, static_cast<double>(row * kCellHeight) + kBaseline,
          kEm / std::max<double>(font.units_per_em, 1)};
}

// What XML 1.0 lets a document hold as a character, and a person reads as one.
bool Printable(char32_t c) {
  if (c < 0x20 || (c >= 0x7F && c < 0xA0)) return false;
  if (c >= 0xD800 && c <= 0xDFFF) return false;
  if (c == 0xFFFE || c == 0xFFFF || c > 0x10FFFF) return false;
  return true;
}

std::string LabelOf(const GlyphOutline& glyph, std::size_t index) {
  if (!glyph.code) return "#" + std::to_string(index);
  // A space would leave the label blank, so it is spelled out as U+0020, like the characters that
  // cannot be printed.
  if (!Printable(*glyph.code) || *glyph.code == U' ') {
    char text[16];
    std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(*glyph.code));
    return text;
  }
  std::string label;
  AppendUtf8(label, *glyph.code);
  return label;
}

std::string Number(double v) {
  // Tiny values return early, since -0.0001 would otherwise print as -0.000 and be trimmed to -0.
  // Infinities and NaN have no form in path data.
  if (!std::isfinite(v) || std::fabs(v) < 0.0005) return "0";
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", v);
  std::string s = text;
  while (s.back() == '0') s.pop_back();
  // The zeros stop at the decimal point, which goes too when nothing follows it: 50.000 becomes
  // 50, and 1.250 becomes 1.25.
  if (s.back() == '.') s.pop_back();
  return s;
}

}  // namespace

GlyphSheetLayout GlyphSheetLayoutOf(const FontOutline& font) {
  // An empty font still gets one cell, which keeps the column count, a divisor here and in
  // PlacementOf, above zero.
  const std::size_t glyphs = std::max<std::size_t>(font.glyphs.size(), 1);
  GlyphSheetLayout layout;
  layout.columns = static_cast<std::uint32_t>(std::min<std::size_t>(glyphs, kMostColumns));
  // Rounded up, so a part-filled last row counts: 17 glyphs in 16 columns give (17 + 15) / 16 = 2
  // rows.
  layout.rows = static_cast<std::uint32_t>((glyphs + layout.columns - 1) / layout.columns);
  layout.width = layout.columns * kCellWidth;
  layout.height = layout.rows * kCellHeight;
  return layout;
}

std::string GlyphSheetSvg(const FontOutline& font) {
  const GlyphSheetLayout layout = GlyphSheetLayoutOf(font);
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  out += "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" + std::to_string(layout.width) +
         "\" height=\"" + std::to_string(layout.height) + "\" viewBox=\"0 0 " + std::to_string(layout.width) + ' ' +
         std::to_string(layout.height) + "\">\n<title>";
  AppendSvgEscaped(out, font.name);
  out += "</title>\n";
  for (std::size_t i = 0; i < font.glyphs.size(); ++i) {
    const GlyphOutline& glyph = font.glyphs[i];
    const Placement at = PlacementOf(font, layout, i);
    // All contours share one path so that the even-odd rule can cut inner contours out of outer
    // ones.
    std::string d;
    for (const Contour& contour : glyph.contours) {
      d += 'M' + Number(at.X(contour.start.x)) + ' ' + Number(at.Y(contour.start.y));
      for (const PathSegment& segment : contour.segments) {
        if (segment.control)
          d += 'Q' + Number(at.X(segment.control->x)) + ' ' + Number(at.Y(segment.control->y)) + ' ';
        else
          d += 'L';
        d += Number(at.X(segment.to.x)) + ' ' + Number(at.Y(segment.to.y));
      }
      d += 'Z';
    }
    // A glyph without contours, such as a space, gets no path but keeps its label.
    if (!d.empty()) out += "<path fill=\"#000000\" fill-rule=\"evenodd\" d=\"" + d + "\"/>\n";
    // PlacementOf gives the pen's origin, so its offsets are taken off to return to the cell's
    // corner: the first label is centred at x 32 on baseline 74.
    const double centre = at.x0 - kLeft + kCellWidth / 2.0;
    const double label_y = at.y0 - kBaseline + kLabelBase;
    out += "<text x=\"" + Number(centre) + "\" y=\"" + Number(label_y) +
           "\" font-family=\"sans-serif\" font-size=\"11\" text-anchor=\"middle\" fill=\"#555555\">";
    AppendSvgEscaped(out, LabelOf(glyph, i));
    out += "</text>\n";
  }
  out += "</svg>\n";
  return out;
}

ShapeEdges GlyphSheetEdges(const FontOutline& font, TwipsRect& bounds) {
  const GlyphSheetLayout layout = GlyphSheetLayoutOf(font);
  bounds = TwipsRect{0, static_cast<std::int32_t>(layout.width * kTwipsPerPixel), 0,
                     static_cast<std::int32_t>(layout.height * kTwipsPerPixel)};
  ShapeLayer layer;
  FillStyle black;
  black.colour = Colour{0, 0, 0, 255};
  layer.styles.fills.push_back(black);
  for (std::size_t i = 0; i < font.glyphs.size(); ++i) {
    const Placement at = PlacementOf(font, layout, i);
    // Rounding to whole twips happens after placement, so equal font points stay equal and the
    // closing test below can compare exactly: 12.6875 pixels is 253.75 twips, stored as 254.
    const auto twips = [&](const Point& p) {
      return Point{static_cast<std::int32_t>(std::lround(at.X(p.x) * kTwipsPerPixel)),
                   static_cast<std::int32_t>(std::lround(at.Y(p.y) * kTwipsPerPixel))};
    };
    for (const Contour& contour : font.glyphs[i].contours) {
      Point from = twips(contour.start);
      for (const PathSegment& segment : contour.segments) {
        Edge edge{from, twips(segment.to), std::nullopt, 0, 1, 0};
        if (segment.control) edge.control = twips(*segment.control);
        // Each edge starts at the rounded end of the last, leaving no gap between them.
        from = edge.to;
        layer.edges.push_back(edge);
      }
      // Closed by a line, as the font file closes it.
      if (from != twips(contour.start)) layer.edges.push_back(Edge{from, twips(contour.start), std::nullopt, 0, 1, 0});
    }
  }
  ShapeEdges edges;
  edges.layers.push_back(std::move(layer));
  return edges;
}

}  // namespace quarrimo
