// SPDX-License-Identifier: GPL-3.0-or-later
#include "render/shape_edges.h"

#include <cmath>
#include <cstddef>
#include <variant>

namespace quarrimo {
namespace {

// The styles in force while the pen walks: what the next edges are drawn
// with, each index already checked against the layer's styles.
class Pen {
 public:
  Pen(ShapeEdges& out, std::size_t fills, std::size_t lines) : out_(out), fills_(fills), lines_(lines) {}

  void NewLayer(const ShapeStyles& styles) {
    out_.layers.push_back(ShapeLayer{styles, {}});
    fills_ = styles.fills.size();
    lines_ = styles.lines.size();
  }

  // The record's indices, as stored; a later record's absent ones keep what
  // came before, even across new styles (players keep them too, and every
  // writer sets them with the new styles anyway).
  void Take(const StyleChange& change) {
    if (change.fill_style0) fill0_ = *change.fill_style0;
    if (change.fill_style1) fill1_ = *change.fill_style1;
    if (change.line_style) line_ = *change.line_style;
  }

  void Draw(Point from, Point to, std::optional<Point> control, std::size_t record) {
    Edge edge{from, to, control, Checked(fill0_, fills_), Checked(fill1_, fills_), Checked(line_, lines_)};
    if (edge.fill0 != fill0_ || edge.fill1 != fill1_ || edge.line != line_) {
      ++out_.notes.bad_style_indices;
      if (!out_.notes.first_bad_record) out_.notes.first_bad_record = record;
    }
    if (edge.fill0 == 0 && edge.fill1 == 0 && edge.line == 0) return;
    if (out_.layers.empty()) out_.layers.emplace_back();
    out_.layers.back().edges.push_back(edge);
  }

 private:
  // Index 0 is none; one past the styles is drawn as none.
  static std::uint16_t Checked(std::uint16_t index, std::size_t count) { return index <= count ? index : 0; }

  ShapeEdges& out_;
  std::size_t fills_;
  std::size_t lines_;
  std::uint16_t fill0_ = 0, fill1_ = 0, line_ = 0;
};

// The pen after a delta. A movie can walk the pen past the twips' range
// (thirty thousand long edges one way are enough): it wraps round as
// players' 32-bit twips do, rather than overflowing.
Point Plus(Point p, Point d) {
  const auto wrap = [](std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
  };
  return {wrap(p.x, d.x), wrap(p.y, d.y)};
}

}  // namespace

ShapeEdges ShapeEdgesOf(const Shape& shape) {
  ShapeEdges out;
  static const ShapeStyles kNone;
  Pen pen(out, 0, 0);
  pen.NewLayer(shape.styles.empty() ? kNone : shape.styles.front());
  Point at;
  for (std::size_t i = 0; i < shape.records.size(); ++i) {
    const ShapeRecord& record = shape.records[i];
    if (const auto* change = std::get_if<StyleChange>(&record)) {
      if (change->new_styles)
        pen.NewLayer(*change->new_styles < shape.styles.size() ? shape.styles[*change->new_styles] : kNone);
      if (change->move_to) at = *change->move_to;
      pen.Take(*change);
    } else if (const auto* straight = std::get_if<StraightEdge>(&record)) {
      const Point to = Plus(at, straight->delta);
      pen.Draw(at, to, std::nullopt, i);
      at = to;
    } else if (const auto* curve = std::get_if<CurvedEdge>(&record)) {
      const Point control = Plus(at, curve->control);
      const Point to = Plus(control, curve->anchor);
      pen.Draw(at, to, control, i);
      at = to;
    } else {
      break;  // the end record
    }
  }
  return out;
}

// ---------------------------------------------------------------------------
// Morph shapes

namespace {

// Linear interpolation at t = ratio / 65535, rounded to the nearest whole
// unit, so that 0 gives the start and 65535 the end exactly.
class Morph {
 public:
  explicit Morph(std::uint16_t ratio) : t_(ratio / 65535.0) {}

  double Mix(double start, double end) const { return start + (end - start) * t_; }
  std::int32_t Int(double start, double end) const { return static_cast<std::int32_t>(std::lround(Mix(start, end))); }
  std::uint8_t Byte(std::uint8_t start, std::uint8_t end) const { return static_cast<std::uint8_t>(Int(start, end)); }
  std::uint16_t Word(std::uint16_t start, std::uint16_t end) const {
    return static_cast<std::uint16_t>(Int(start, end));
  }

  Point At(Point start, Point end) const { return {Int(start.x, end.x), Int(start.y, end.y)}; }

  Colour Of(const Colour& s, const Colour& e) const {
    return {Byte(s.r, e.r), Byte(s.g, e.g), Byte(s.b, e.b), Byte(s.a, e.a)};
  }

  Matrix Of(const Matrix& s, const Matrix& e) const {
    Matrix m;
    m.has_scale = s.has_scale || e.has_scale;
    m.scale_x = Int(s.scale_x, e.scale_x);
    m.scale_y = Int(s.scale_y, e.scale_y);
    m.has_rotate = s.has_rotate || e.has_rotate;
    m.rotate_skew0 = Int(s.rotate_skew0, e.rotate_skew0);
    m.rotate_skew1 = Int(s.rotate_skew1, e.rotate_skew1);
    m.translate_x = Int(s.translate_x, e.translate_x);
    m.translate_y = Int(s.translate_y, e.translate_y);
    return m;
  }

  FillStyle Of(const MorphFillStyle& f) const {
    FillStyle out;
    out.type = f.type;
    out.colour = Of(f.start_colour, f.end_colour);
    out.matrix = Of(f.start_matrix, f.end_matrix);
    out.gradient.spread = f.gradient.spread;
    out.gradient.interpolation = f.gradient.interpolation;
    out.gradient.focal_point = static_cast<std::int16_t>(Int(f.gradient.start_focal_point, f.gradient.end_focal_point));
    out.gradient.records.reserve(f.gradient.records.size());
    for (const MorphGradientRecord& r : f.gradient.records)
      out.gradient.records.push_back({Byte(r.start_ratio, r.end_ratio), Of(r.start_colour, r.end_colour)});
    out.bitmap_id = f.bitmap_id;
    return out;
  }

  LineStyle Of(const MorphLineStyle& l) const {
    LineStyle out;
    out.width = Word(l.start_width, l.end_width);
    out.colour = Of(l.start_colour, l.end_colour);
    out.stroke = l.stroke;
    if (l.fill) out.fill = Of(*l.fill);
    return out;
  }

 private:
  double t_;
};

bool IsEdge(const ShapeRecord& r) {
  return std::holds_alternative<StraightEdge>(r) || std::holds_alternative<CurvedEdge>(r);
}

// Where an edge record takes the pen from `at`, and its control point (a
// straight edge's is its middle, for pairing with a curve).
struct Walked {
  Point to;
  std::optional<Point> control;
  double control_x, control_y;
};

Walked Walk(Point at, const ShapeRecord& r) {
  if (const auto* s = std::get_if<StraightEdge>(&r)) {
    const Point to = Plus(at, s->delta);
    return {to, std::nullopt, (at.x + to.x) / 2.0, (at.y + to.y) / 2.0};
  }
  const auto& c = std::get<CurvedEdge>(r);
  const Point control = Plus(at, c.control);
  return {Plus(control, c.anchor), control, static_cast<double>(control.x), static_cast<double>(control.y)};
}

}  // namespace

ShapeEdges MorphEdgesAt(const DefineMorphShapeRecord& morph, std::uint16_t ratio) {
  const Morph m(ratio);
  ShapeStyles styles;
  styles.fills.reserve(morph.fills.size());
  for (const MorphFillStyle& f : morph.fills) styles.fills.push_back(m.Of(f));
  styles.lines.reserve(morph.lines.size());
  for (const MorphLineStyle& l : morph.lines) styles.lines.push_back(m.Of(l));

  ShapeEdges out;
  Pen pen(out, 0, 0);
  pen.NewLayer(styles);
  // The start edges set the styles and the moves; the end edges only move.
  // Edge records pair in order; a style change on one side alone is taken
  // without consuming the other side, so a move the end edges make where
  // the start edges draw on still lands before the next pair.
  const std::vector<ShapeRecord>& start = morph.start_edges.records;
  const std::vector<ShapeRecord>& end = morph.end_edges.records;
  std::size_t i = 0, j = 0;
  Point at_start, at_end;
  while (i < start.size() && j < end.size()) {
    const ShapeRecord& s = start[i];
    const ShapeRecord& e = end[j];
    if (std::holds_alternative<EndOfShape>(s) || std::holds_alternative<EndOfShape>(e)) break;
    if (const auto* change = std::get_if<StyleChange>(&s)) {
      if (change->move_to) at_start = *change->move_to;
      pen.Take(*change);
      ++i;
      continue;
    }
    if (const auto* change = std::get_if<StyleChange>(&e)) {
      if (change->move_to) at_end = *change->move_to;
      ++j;
      continue;
    }
    const Walked ws = Walk(at_start, s);
    const Walked we = Walk(at_end, e);
    std::optional<Point> control;
    if (ws.control || we.control) control = Point{m.Int(ws.control_x, we.control_x), m.Int(ws.control_y, we.control_y)};
    // Both ends from the pens, never from a sum of rounded deltas: the next
    // edge starts at exactly the twip where this one ends.
    pen.Draw(m.At(at_start, at_end), m.At(ws.to, we.to), control, i);
    at_start = ws.to;
    at_end = we.to;
    ++i;
    ++j;
  }
  for (; i < start.size(); ++i) out.notes.unpaired_morph_edges += IsEdge(start[i]);
  for (; j < end.size(); ++j) out.notes.unpaired_morph_edges += IsEdge(end[j]);
  return out;
}

}  // namespace quarrimo
