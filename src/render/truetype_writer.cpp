// SPDX-License-Identifier: GPL-3.0-or-later
#include "render/truetype_writer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <set>
#include <string_view>
#include <utility>

namespace quarrimo {
namespace {

// Every step between two points of a glyph is a signed 16-bit number, so
// the points themselves keep to half that range.
constexpr std::int32_t kCoordinateLimit = 16383;
// maxp stores the glyph count in an unsigned 16-bit field. The .notdef glyph takes one of these
// places.
constexpr std::size_t kMaxGlyphs = 65535;
// Each contour's last point index is written in 16 bits, and so is maxp's largest point count.
constexpr std::size_t kMaxPointsPerGlyph = 65535;
// A glyph's contour count is a signed 16-bit number, in which a negative value marks a composite
// glyph.
constexpr std::size_t kMaxContoursPerGlyph = 32767;
constexpr std::size_t kMaxKerningPairs = (65535 - 14) / 6;  // the subtable's length is 16 bits

// Four characters and the closing NUL make the array of 5. The first character lands in the top
// byte, so "head" becomes 0x68656164 and comparing tags as numbers orders them as their bytes do.
constexpr std::uint32_t TagOf(const char (&name)[5]) {
  return std::uint32_t{static_cast<std::uint8_t>(name[0])} << 24 |
         std::uint32_t{static_cast<std::uint8_t>(name[1])} << 16 |
         std::uint32_t{static_cast<std::uint8_t>(name[2])} << 8 | std::uint32_t{static_cast<std::uint8_t>(name[3])};
}

// Big-endian fields, as every sfnt table lays them out.
class Out {
 public:
  Out& U8(std::uint8_t v) {
    bytes_.push_back(v);
    return *this;
  }
  // Only the low 16 bits are written and higher ones are dropped without notice, so callers bring
  // the value into range first.
  Out& U16(std::uint32_t v) { return U8(static_cast<std::uint8_t>(v >> 8)).U8(static_cast<std::uint8_t>(v)); }
  // A negative value goes out in two's complement: -2 becomes FF FE.
  Out& S16(std::int32_t v) { return U16(static_cast<std::uint16_t>(static_cast<std::int16_t>(v))); }
  Out& U32(std::uint32_t v) { return U16(v >> 16).U16(v & 0xFFFF); }
  Out& U64(std::uint64_t v) { return U32(static_cast<std::uint32_t>(v >> 32)).U32(static_cast<std::uint32_t>(v)); }
  Out& Append(const Bytes& more) {
    bytes_.insert(bytes_.end(), more.begin(), more.end());
    return *this;
  }
  // Zeros up to the next multiple of 4; a length that already is one stays as it is.
  Out& PadTo4() {
    while (bytes_.size() % 4 != 0) bytes_.push_back(0);
    return *this;
  }
  void PutU16At(std::size_t at, std::uint32_t v) {
    bytes_[at] = static_cast<std::uint8_t>(v >> 8);
    bytes_[at + 1] = static_cast<std::uint8_t>(v);
  }
  void PutU32At(std::size_t at, std::uint32_t v) {
    PutU16At(at, v >> 16);
    PutU16At(at + 2, v & 0xFFFF);
  }
  std::size_t size() const { return bytes_.size(); }
  // Moves the bytes out, so an Out is finished with once this is called.
  Bytes Take() { return std::move(bytes_); }

 private:
  Bytes bytes_;
};

// Takes 64-bit values so that the comparison comes before the narrowing; both bounds must
// themselves fit 32 bits.
std::int32_t Clamped(std::int64_t v, std::int64_t low, std::int64_t high) {
  return static_cast<std::int32_t>(std::clamp(v, low, high));
}

// The largest power of two not above n (n ≥ 1), and its exponent.
std::pair<std::uint32_t, std::uint32_t> PowerOfTwoBelow(std::uint32_t n) {
  // For n = 10 this gives 8 and 3. The sfnt directory, cmap format 4 and kern all derive their
  // binary search fields from this pair.
  std::uint32_t power = 1, exponent = 0;
  while (power * 2 <= n) {
    power *= 2;
    ++exponent;
  }
  return {power, exponent};
}

// ---------------------------------------------------------------------------
// Contours: clamped, closed, turned for the non-zero rule.

struct Polygon {
  // The edge from the last point back to the first is implied. A closed contour repeats its start
  // here, which only adds an edge of no length.
  std::vector<std::array<double, 2>> points;
  double x_min = 0, y_min = 0, x_max = 0, y_max = 0;
};

// The contour with its curves cut into short chords: enough to tell inside
// from outside and the direction of travel, not to draw by.
Polygon Flattened(const Contour& c) {
  // The bounds are those of the chord points, not of the controls, so they fit the flattened shape
  // that Inside tests.
  Polygon p;
  p.points.push_back({double(c.start.x), double(c.start.y)});
  Point from = c.start;
  for (const PathSegment& s : c.segments) {
    if (s.control) {
      // Seven points between the ends, at t = 1/8 to 7/8. The end itself is added below from its
      // own coordinates, for lines and curves alike.
      constexpr int kSteps = 8;
      for (int i = 1; i < kSteps; ++i) {
        const double t = double(i) / kSteps, u = 1 - t;
        p.points.push_back({u * u * from.x + 2 * u * t * s.control->x + t * t * s.to.x,
                            u * u * from.y + 2 * u * t * s.control->y + t * t * s.to.y});
      }
    }
    p.points.push_back({double(s.to.x), double(s.to.y)});
    from = s.to;
  }
  // The start was pushed unconditionally, so there is a first point even for a contour without
  // segments.
  p.x_min = p.x_max = p.points[0][0];
  p.y_min = p.y_max = p.points[0][1];
  for (const auto& q : p.points) {
    p.x_min = std::min(p.x_min, q[0]), p.x_max = std::max(p.x_max, q[0]);
    p.y_min = std::min(p.y_min, q[1]), p.y_max = std::max(p.y_max, q[1]);
  }
  return p;
}

// Twice the signed area: positive for counter-clockwise with y up.
double SignedArea2(const Polygon& p) {
  // The shoelace sum over all edges, the closing one included. The square (0,0), (1,0), (1,1),
  // (0,1) gives 0 + 1 + 1 + 0 = 2.
  double sum = 0;
  for (std::size_t i = 0, n = p.points.size(); i < n; ++i) {
    const auto& a = p.points[i];
    const auto& b = p.points[(i + 1) % n];
    sum += a[0] * b[1] - b[0] * a[1];
  }
  return sum;
}

bool OnEdge(const std::array<double, 2>& q, const std::array<double, 2>& a, const std::array<double, 2>& b) {
  // The cross product is the distance of q from the line through a and b times the edge's length,
  // which is why the tolerance grows with that length.
  const double cross = (b[0] - a[0]) * (q[1] - a[1]) - (b[1] - a[1]) * (q[0] - a[0]);
  const double length = std::hypot(b[0] - a[0], b[1] - a[1]);
  if (std::abs(cross) > 1e-6 * std::max(length, 1.0)) return false;
  // The test above accepts the whole infinite line; this box keeps only the part between a and b.
  // For an edge of no length the cross product is 0, and this test alone decides.
  return q[0] >= std::min(a[0], b[0]) - 1e-9 && q[0] <= std::max(a[0], b[0]) + 1e-9 &&
         q[1] >= std::min(a[1], b[1]) - 1e-9 && q[1] <= std::max(a[1], b[1]) + 1e-9;
}

// Whether `inner` lies inside `outer` by the even-odd rule, judged at the
// first of its points that is not on `outer`'s boundary (contours of a
// glyph may touch); one lying wholly on it is not inside.
bool Inside(const Polygon& inner, const Polygon& outer) {
  // Boxes that lie apart settle it cheaply. The comparisons are strict, so boxes that merely touch
  // go on to the full test.
  if (inner.x_max < outer.x_min || inner.x_min > outer.x_max || inner.y_max < outer.y_min ||
      inner.y_min > outer.y_max) {
    return false;
  }
  const std::size_t n = outer.points.size();
  for (const auto& q : inner.points) {
    bool on_boundary = false, inside = false;
    // Stops as soon as q proves to be on an edge, since the crossings counted so far then mean
    // nothing.
    for (std::size_t i = 0; i < n && !on_boundary; ++i) {
      const auto& a = outer.points[i];
      const auto& b = outer.points[(i + 1) % n];
      if (OnEdge(q, a, b)) {
        on_boundary = true;
      } else if ((a[1] > q[1]) != (b[1] > q[1]) && q[0] < a[0] + (q[1] - a[1]) * (b[0] - a[0]) / (b[1] - a[1])) {
        // The edge crosses the ray that runs from q towards larger x. Comparing both ends with >
        // on one side counts a shared corner once, and it passes over level edges, so the division
        // above never has a zero divisor.
        inside = !inside;
      }
    }
    // One point off the boundary speaks for the whole contour, which assumes that contours do not
    // cross each other.
    if (!on_boundary) return inside;
  }
  return false;
}

// The same curve travelled backwards. Start A with ends B, C (control K), A becomes start A with
// ends C, B (control K), A: a control stays with its stretch while the stretch's end becomes its
// former beginning.
Contour Reversed(const Contour& c) {
  Contour r;
  r.start = c.segments.empty() ? c.start : c.segments.back().to;
  for (std::size_t i = c.segments.size(); i-- > 0;) {
    const Point to = i == 0 ? c.start : c.segments[i - 1].to;
    r.segments.push_back({to, c.segments[i].control});
  }
  return r;
}

// With both ends within ±16383, a step between two points is at most 32766 and fits the signed 16
// bits of a glyph's coordinate.
Point ClampedPoint(Point p) {
  return {Clamped(p.x, -kCoordinateLimit, kCoordinateLimit), Clamped(p.y, -kCoordinateLimit, kCoordinateLimit)};
}

// Clamped and closed, those with nothing to fill dropped, and each turned
// so that non-zero filling fills what even-odd filling did.
std::vector<Contour> OrientedForNonZero(const std::vector<Contour>& given) {
  // These three run in parallel: index i is the same contour in each, so a contour is either added
  // to all of them or to none.
  std::vector<Contour> contours;
  std::vector<Polygon> polygons;
  std::vector<double> areas;
  for (const Contour& g : given) {
    // Clamping comes first, so that closing, area and nesting are judged on the coordinates that
    // will be written.
    Contour c{ClampedPoint(g.start), {}};
    for (const PathSegment& s : g.segments) {
      c.segments.push_back({ClampedPoint(s.to), s.control ? std::optional(ClampedPoint(*s.control)) : std::nullopt});
    }
    if (c.segments.empty()) continue;
    // A straight line back to the start. Reversed and PointsOf rely on the last segment ending
    // there.
    if (!c.Closed()) c.segments.push_back({c.start, std::nullopt});
    Polygon p = Flattened(c);
    const double area = SignedArea2(p);
    // Chord points are multiples of 1/64, so a line drawn out and back cancels to exactly 0 and
    // needs no tolerance.
    if (area == 0) continue;
    contours.push_back(std::move(c));
    polygons.push_back(std::move(p));
    areas.push_back(area);
  }
  for (std::size_t i = 0; i < contours.size(); ++i) {
    // The number of other contours around this one. It comes from the polygons, which keep their
    // original direction, so contours already turned do not affect the result.
    std::size_t depth = 0;
    for (std::size_t j = 0; j < contours.size(); ++j) depth += j != i && Inside(polygons[i], polygons[j]);
    const bool clockwise = areas[i] < 0;
    // Even depth must run clockwise and odd depth counter-clockwise. In an "O" the outer ring has
    // depth 0 and the hole depth 1, so their windings cancel to 0 inside the hole; an island in
    // the hole has depth 2 and is filled again.
    if (clockwise != (depth % 2 == 0)) contours[i] = Reversed(contours[i]);
  }
  return contours;
}

// ---------------------------------------------------------------------------
// glyf

struct TtPoint {
  std::int32_t x = 0, y = 0;
  bool on_curve = true;
};

// A closed contour's points: its start and ends on the curve, its controls
// off it, repeated points dropped, and on-curve points that lie halfway
// between two controls left for the reader to imply.
std::vector<TtPoint> PointsOf(const Contour& c) {
  // The start is the one point that is added without being compared with the point before it.
  std::vector<TtPoint> points{{c.start.x, c.start.y, true}};
  Point from = c.start;
  for (const PathSegment& s : c.segments) {
    // A control on either end draws the straight line between them.
    if (s.control && *s.control != from && *s.control != s.to) {
      // The control goes before the end point, in the order of travel. The end is added even when
      // it equals the segment's start, as a loop through one control still encloses an area.
      points.push_back({s.control->x, s.control->y, false});
      points.push_back({s.to.x, s.to.y, true});
    } else if (s.to != from) {
      // A segment that goes nowhere adds no point.
      points.push_back({s.to.x, s.to.y, true});
    }
    from = s.to;
  }
  // The contour closes by itself.
  if (points.size() > 1 && points.back().on_curve && points.back().x == c.start.x && points.back().y == c.start.y) {
    // TrueType joins the last point to the first, so writing the start twice would only add an
    // edge of no length.
    points.pop_back();
  }
  std::vector<TtPoint> kept;
  for (std::size_t i = 0; i < points.size(); ++i) {
    const TtPoint& p = points[i];
    // Between controls (0,10) and (10,10) the point (5,10) is dropped: 0 + 10 = 2 × 5 and 10 + 10
    // = 2 × 10. Comparing sums with doubles avoids rounding a half. The first and last points are
    // kept, as the test needs a neighbour on both sides within the list.
    if (i > 0 && i + 1 < points.size() && p.on_curve && !points[i - 1].on_curve && !points[i + 1].on_curve &&
        points[i - 1].x + points[i + 1].x == 2 * p.x && points[i - 1].y + points[i + 1].y == 2 * p.y) {
      continue;
    }
    kept.push_back(p);
  }
  return kept;
}

// One glyph ready for the glyf table, with what the other tables need of it: the bounds go into
// head, hhea and OS/2, and the counts into maxp.
struct GlyphRecord {
  Bytes data;  // empty for a glyph without contours
  std::int32_t x_min = 0, y_min = 0, x_max = 0, y_max = 0;
  std::size_t points = 0, contours = 0;
  bool Empty() const { return data.empty(); }
};

// One coordinate's flag bits and bytes (x: short 0x02, same-or-positive
// 0x10; y: 0x04, 0x20).
void Coordinate(std::int32_t delta, std::uint8_t short_bit, std::uint8_t same_bit, std::uint8_t& flag, Out& out) {
  // An unchanged coordinate takes no bytes at all: the same bit without the short bit says "as
  // before".
  if (delta == 0) {
    flag |= same_bit;
  } else if (delta >= -255 && delta <= 255) {
    // One byte holds the size and the same bit the sign, set for positive. So +5 is both bits and
    // 05, and -5 is the short bit alone and 05.
    flag |= short_bit;
    if (delta > 0) flag |= same_bit;
    out.U8(static_cast<std::uint8_t>(std::abs(delta)));
  } else {
    // With neither bit set the step is a full signed word: -300 is written as FE D4.
    out.S16(delta);
  }
}

// Orients the contours, turns them into points and writes them as a simple glyph. Contours that
// come to nothing are left out, and a glyph with none left has no data.
GlyphRecord GlyphRecordOf(const std::vector<Contour>& given) {
  std::vector<std::vector<TtPoint>> contours;
  std::size_t total = 0;
  for (const Contour& c : OrientedForNonZero(given)) {
    std::vector<TtPoint> points = PointsOf(c);
    if (points.size() < 2) continue;
    // At either limit this contour and all after it are left out; those already taken are still
    // written.
    if (total + points.size() > kMaxPointsPerGlyph || contours.size() == kMaxContoursPerGlyph) break;
    total += points.size();
    contours.push_back(std::move(points));
  }
  GlyphRecord g;
  // Must come before the bounds are seeded: without any point they would stay at the extremes.
  if (contours.empty()) return g;
  g.points = total;
  g.contours = contours.size();
  g.x_min = g.y_min = std::numeric_limits<std::int32_t>::max();
  g.x_max = g.y_max = std::numeric_limits<std::int32_t>::min();
  for (const auto& points : contours) {
    // Controls count towards the box too, so it may be larger than the curve itself.
    for (const TtPoint& p : points) {
      g.x_min = std::min(g.x_min, p.x);
      g.y_min = std::min(g.y_min, p.y);
      g.x_max = std::max(g.x_max, p.x);
      g.y_max = std::max(g.y_max, p.y);
    }
  }
  Out out;
  out.S16(static_cast<std::int32_t>(contours.size())).S16(g.x_min).S16(g.y_min).S16(g.x_max).S16(g.y_max);
  // Each contour is given by the index of its last point, counted through the whole glyph:
  // contours of 4 and 3 points give 3 and 6.
  std::size_t end = 0;
  for (const auto& points : contours) {
    end += points.size();
    out.U16(static_cast<std::uint32_t>(end - 1));
  }
  out.U16(0);  // no instructions
  // The format wants all flags, then all x steps, then all y steps, so the three are gathered
  // apart and joined at the end.
  std::vector<std::uint8_t> flags;
  Out xs, ys;
  // Steps start from (0,0) and run on from one contour into the next; resetting these per contour
  // would shift every later one.
  std::int32_t x = 0, y = 0;
  for (const auto& points : contours) {
    for (const TtPoint& p : points) {
      std::uint8_t flag = p.on_curve ? 0x01 : 0x00;
      Coordinate(p.x - x, 0x02, 0x10, flag, xs);
      Coordinate(p.y - y, 0x04, 0x20, flag, ys);
      flags.push_back(flag);
      x = p.x;
      y = p.y;
    }
  }
  // Equal flags in a row are written once with bit 0x08 and the number of repeats: five alike
  // become the flag and 4. A run ends at 256 because the repeat count is one byte, at most 255.
  for (std::size_t i = 0; i < flags.size();) {
    std::size_t run = 1;
    while (i + run < flags.size() && flags[i + run] == flags[i] && run < 256) ++run;
    if (run > 1) {
      out.U8(flags[i] | 0x08).U8(static_cast<std::uint8_t>(run - 1));
    } else {
      out.U8(flags[i]);
    }
    i += run;
  }
  out.Append(xs.Take()).Append(ys.Take());
  g.data = out.Take();
  return g;
}

// The .notdef glyph: an empty box, a tenth of an em thick.
std::vector<Contour> NotdefBox(std::int32_t em) {
  // For an em of 1000 the outer box spans x 50 to 450 and y 0 to 700 with sides 50 thick. The
  // lower bound of 1 keeps the sides from vanishing when em / 20 rounds down to 0, as it does at
  // 16.
  const std::int32_t left = em / 20, right = em / 2 - em / 20, top = em * 7 / 10, t = std::max(em / 20, 1);
  const auto box = [](std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1) {
    Contour c{{x0, y0}, {}};
    for (const Point p : {Point{x0, y1}, Point{x1, y1}, Point{x1, y0}, Point{x0, y0}}) c.segments.push_back({p, {}});
    return c;
  };
  // Both boxes run the same way round; OrientedForNonZero turns the inner one, which makes it a
  // hole.
  return {box(left, 0, right, top), box(left + t, t, right - t, top - t)};
}

// ---------------------------------------------------------------------------
// Names

std::u32string CodePointsOf(std::string_view utf8) {
  // Decodes UTF-8 strictly. A byte that begins no valid sequence becomes U+FFFD and decoding
  // resumes at the next byte, so a text cut off after E2 82 ends in two of them.
  std::u32string out;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(utf8[k]); };
    const std::uint8_t b = byte(i);
    // The lead byte's high bits give the length; 0 stands for a byte that cannot begin a sequence,
    // such as a stray continuation byte.
    const std::size_t length = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    char32_t c = length == 1 ? b : length == 2 ? b & 0x1F : length == 3 ? b & 0x0F : b & 0x07;
    // The length check comes before any continuation byte is read, so the loop below stays within
    // the text.
    bool valid = length != 0 && i + length <= utf8.size();
    for (std::size_t k = 1; valid && k < length; ++k) {
      valid = (byte(i + k) & 0xC0) == 0x80;
      c = c << 6 | (byte(i + k) & 0x3F);
    }
    // The smallest code that needs each length, indexed by it. C0 80 decodes to 0, which is below
    // 0x80, and is refused as overlong; surrogates and codes past 0x10FFFF are refused too.
    constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    if (valid && (c < kLeast[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))) valid = false;
    out.push_back(valid ? c : U'\uFFFD');
    i += valid ? length : 1;
  }
  return out;
}

Bytes Utf16Be(const std::u32string& text) {
  Out out;
  for (const char32_t c : text) {
    if (c >= 0x10000) {
      // A surrogate pair: U+1F600 less 0x10000 is 0xF600, whose upper ten bits are 0x3D and lower
      // ten 0x200, giving D83D DE00.
      out.U16(0xD800 + ((c - 0x10000) >> 10)).U16(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      out.U16(c);
    }
  }
  return out.Take();
}

// FNV-1a, to tell apart the PostScript names of fonts whose names have no
// ASCII to make one of.
std::uint32_t NameHash(std::string_view text) {
  std::uint32_t h = 2166136261u;
  // The cast keeps bytes from 0x80 up from being sign-extended where char is signed, so the hash
  // is the same on every platform. The product wraps at 32 bits, as the hash intends.
  for (const char c : text) h = (h ^ static_cast<std::uint8_t>(c)) * 16777619u;
  return h;
}

// Printable ASCII without spaces and the characters PostScript gives a
// meaning, at most 63 characters with the style. A name with characters
// beyond ASCII keeps its ASCII ones and a hash of the whole, so that two
// such fonts keep two names ("Font" and the hash when nothing is left).
std::string PostScriptName(std::string_view family, std::string_view style) {
  std::string name;
  bool beyond_ascii = false;
  for (const char c : family) {
    if (c > 32 && c < 127 && std::string_view("[](){}<>/%").find(c) == std::string_view::npos) name.push_back(c);
    beyond_ascii = beyond_ascii || static_cast<std::uint8_t>(c) >= 0x80;
  }
  // An ASCII name made up only of dropped characters, such as "%%", also comes here and becomes
  // "Font" with its hash.
  if (beyond_ascii || name.empty()) {
    constexpr char kHex[] = "0123456789ABCDEF";
    if (name.empty()) name = "Font";
    // Cut before the hash is added, so that the hash stays whole: 40 + 8 digits + "-BoldItalic" is
    // 59, within the limit of 63.
    name.resize(std::min<std::size_t>(name.size(), 40));
    const std::uint32_t h = NameHash(family);
    for (int shift = 28; shift >= 0; shift -= 4) name.push_back(kHex[(h >> shift) & 0xF]);
  }
  std::string suffix;
  for (const char c : style) {
    if (c != ' ') suffix.push_back(c);
  }
  if (suffix != "Regular") {
    // Leaves room for the hyphen and the suffix: with "BoldItalic" the name keeps 52 characters,
    // and 52 + 1 + 10 = 63.
    name.resize(std::min<std::size_t>(name.size(), 62 - suffix.size()));
    name += "-" + suffix;
  }
  name.resize(std::min<std::size_t>(name.size(), 63));
  return name;
}

Bytes NameTable(const FontOutline& font) {
  const std::string family = font.name.empty() ? "Untitled" : font.name;
  const std::string style = font.bold && font.italic ? "Bold Italic"
                            : font.bold              ? "Bold"
                            : font.italic            ? "Italic"
                                                     : "Regular";
  const std::string full = style == "Regular" ? family : family + " " + style;
  const std::string postscript = PostScriptName(family, style);
  // An ordered map, because name records must be sorted by platform, encoding, language and then
  // id. The Macintosh records (platform 1) are added before the Windows ones (platform 3) for the
  // same reason.
  const std::map<std::uint16_t, std::string> names = {
      {1, family}, {2, style}, {3, full}, {4, full}, {5, "Version 1.000"}, {6, postscript}};

  struct Record {
    std::uint16_t platform, encoding, language, id;
    Bytes text;
  };
  std::vector<Record> records;
  // The styles are ASCII and PostScriptName returns nothing else, so the family decides for all
  // six names.
  const bool ascii = std::all_of(family.begin(), family.end(), [](char c) { return c > 0 && c < 127; });
  if (ascii) {
    // Macintosh Roman is ASCII below 128.
    for (const auto& [id, text] : names) records.push_back({1, 0, 0, id, Bytes(text.begin(), text.end())});
  }
  // Windows, Unicode BMP, US English; its strings are big-endian UTF-16.
  for (const auto& [id, text] : names) records.push_back({3, 1, 0x0409, id, Utf16Be(CodePointsOf(text))});

  Out out;
  // The last field is where the strings begin, after the 6 header bytes and 12 for each record:
  // 150 with twelve records.
  out.U16(0).U16(static_cast<std::uint32_t>(records.size())).U16(static_cast<std::uint32_t>(6 + 12 * records.size()));
  Out storage;
  for (const Record& r : records) {
    // The length field has 16 bits. The limit is rounded down to 65534, an even number, so that no
    // UTF-16 unit is cut in half.
    const std::size_t length = std::min<std::size_t>(r.text.size(), 0xFFFF & ~std::size_t{1});
    out.U16(r.platform).U16(r.encoding).U16(r.language).U16(r.id);
    out.U16(static_cast<std::uint32_t>(length)).U16(static_cast<std::uint32_t>(storage.size()));
    storage.Append(Bytes(r.text.begin(), r.text.begin() + static_cast<std::ptrdiff_t>(length)));
  }
  return out.Append(storage.Take()).Take();
}

// ---------------------------------------------------------------------------
// cmap

// Format 4 over `map`'s codes below 0x10000, as many as fit its 16-bit
// length from the lowest up: one segment per run of codes whose glyphs
// follow them one for one, each by its delta alone.
Bytes CmapFormat4(const std::map<char32_t, std::uint16_t>& map, bool& all_fit) {
  // A reader finds a glyph as code + delta modulo 65536. With code 65 as glyph 1 the delta is
  // 65472, and it stays the same for 66 as glyph 2, which lets one segment cover both.
  struct Segment {
    std::uint32_t start, end;
    std::uint16_t delta;
  };
  std::vector<Segment> segments;
  // The table takes 16 bytes and 8 per segment: 8189 segments make 65528 bytes, and one more would
  // overflow the length field.
  constexpr std::size_t kMaxSegments = (0xFFFF - 16) / 8;
  all_fit = true;
  for (const auto& [code, glyph] : map) {
    // The map is in ascending order, so everything from here on lies beyond the BMP and is left to
    // format 12. This does not clear all_fit; CmapTable looks for such codes itself.
    if (code > 0xFFFF) break;
    const std::uint16_t delta = static_cast<std::uint16_t>(glyph - code);
    if (!segments.empty() && segments.back().end + 1 == code && segments.back().delta == delta) {
      segments.back().end = code;
      continue;
    }
    if (segments.size() + 2 > kMaxSegments) {  // with the closing segment
      all_fit = false;
      break;
    }
    segments.push_back({code, code, delta});
  }
  // The format requires a last segment that ends at 0xFFFF. Its delta of 1 wraps 0xFFFF round to
  // glyph 0; when the font maps 0xFFFF itself, that segment already serves.
  if (segments.empty() || segments.back().end != 0xFFFF) segments.push_back({0xFFFF, 0xFFFF, 1});
  const std::uint32_t count = static_cast<std::uint32_t>(segments.size());
  const auto [power, exponent] = PowerOfTwoBelow(count);
  Out out;
  // Format, length, language, then the search fields in bytes: three segments give 6, 4, 1 and 2.
  out.U16(4).U16(16 + 8 * count).U16(0).U16(2 * count).U16(2 * power).U16(exponent).U16(2 * count - 2 * power);
  for (const Segment& s : segments) out.U16(s.end);
  out.U16(0);
  for (const Segment& s : segments) out.U16(s.start);
  for (const Segment& s : segments) out.U16(s.delta);
  // A zero range offset for each segment tells the reader to use the delta alone, without a glyph
  // array.
  for (std::size_t i = 0; i < segments.size(); ++i) out.U16(0);
  return out.Take();
}

// Unlike format 4, a group stores its first glyph rather than a delta, and codes, counts and the
// length have 32 bits, so the whole map fits.
Bytes CmapFormat12(const std::map<char32_t, std::uint16_t>& map) {
  struct Group {
    std::uint32_t start, end, glyph;
  };
  std::vector<Group> groups;
  for (const auto& [code, glyph] : map) {
    const bool follows = !groups.empty() && groups.back().end + 1 == code &&
                         groups.back().glyph + (code - groups.back().start) == glyph;
    if (follows) {
      groups.back().end = code;
    } else {
      groups.push_back({code, code, glyph});
    }
  }
  Out out;
  out.U16(12).U16(0).U32(static_cast<std::uint32_t>(16 + 12 * groups.size())).U32(0);
  out.U32(static_cast<std::uint32_t>(groups.size()));
  for (const Group& g : groups) out.U32(g.start).U32(g.end).U32(g.glyph);
  return out.Take();
}

Bytes CmapTable(const std::map<char32_t, std::uint16_t>& map) {
  bool all_fit = true;
  const Bytes bmp = CmapFormat4(map, all_fit);
  const bool beyond = !map.empty() && map.rbegin()->first > 0xFFFF;
  // Format 12 holds the whole map, BMP codes included, since a reader that picks it looks at no
  // other subtable. It is also used when format 4 ran out of segments.
  const Bytes full = beyond || !all_fit ? CmapFormat12(map) : Bytes{};
  // Unicode BMP and full repertoire, then Windows' BMP and full: sorted by
  // platform and encoding, two tables shared.
  std::vector<std::pair<std::array<std::uint16_t, 2>, bool>> records = {{{0, 3}, false}, {{3, 1}, false}};
  if (!full.empty()) records = {{{0, 3}, false}, {{0, 4}, true}, {{3, 1}, false}, {{3, 10}, true}};
  // Offsets count from the start of the cmap table: 4 header bytes and 8 per record, so 20 with
  // two records and 36 with four.
  const std::uint32_t bmp_at = static_cast<std::uint32_t>(4 + 8 * records.size());
  const std::uint32_t full_at = bmp_at + static_cast<std::uint32_t>(bmp.size());
  Out out;
  out.U16(0).U16(static_cast<std::uint32_t>(records.size()));
  for (const auto& [ids, is_full] : records) out.U16(ids[0]).U16(ids[1]).U32(is_full ? full_at : bmp_at);
  return out.Append(bmp).Append(full).Take();
}

// ---------------------------------------------------------------------------
// The file

std::uint32_t Checksum(const Bytes& bytes) {
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i < bytes.size(); i += 4) {
    std::uint32_t word = 0;
    // Bytes past the end count as zero, so a table has the same sum before and after its padding.
    for (std::size_t k = 0; k < 4; ++k) word = word << 8 | (i + k < bytes.size() ? bytes[i + k] : 0);
    sum += word;
  }
  return sum;
}

// Lays out the directory and the tables, then fills in the checksum of the whole file. A head
// table must be among them, with its adjustment field still zero.
Bytes Sfnt(std::vector<std::pair<std::uint32_t, Bytes>> tables) {
  // The directory must be in ascending tag order, as readers search it by halves; callers may
  // therefore pass the tables in any order.
  std::sort(tables.begin(), tables.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  const std::uint32_t count = static_cast<std::uint32_t>(tables.size());
  const auto [power, exponent] = PowerOfTwoBelow(count);
  Out out;
  // The search fields count in 16-byte directory entries: ten tables give 128, 3 and 32.
  out.U32(0x00010000).U16(count).U16(16 * power).U16(exponent).U16(16 * count - 16 * power);
  std::uint32_t offset = 12 + 16 * count;
  std::size_t head_at = 0;
  for (const auto& [tag, bytes] : tables) {
    if (tag == TagOf("head")) head_at = offset;
    // The entry records the length without padding, while the next offset includes it, in step
    // with PadTo4 below.
    out.U32(tag).U32(Checksum(bytes)).U32(offset).U32(static_cast<std::uint32_t>(bytes.size()));
    offset += static_cast<std::uint32_t>((bytes.size() + 3) / 4 * 4);
  }
  for (const auto& [tag, bytes] : tables) out.Append(bytes).PadTo4();
  Bytes file = out.Take();
  // Taken over the finished file while the field is zero, so that the sum with the adjustment in
  // place comes to 0xB1B0AFBA. The field lies 8 bytes into head.
  const std::uint32_t adjustment = 0xB1B0AFBAu - Checksum(file);
  for (int k = 0; k < 4; ++k) file[head_at + 8 + k] = static_cast<std::uint8_t>(adjustment >> (24 - 8 * k));
  return file;
}

// Halves go up, towards positive infinity: 2.5 gives 3 and -2.5 gives -2.
std::int32_t Round(double v) { return static_cast<std::int32_t>(std::floor(v + 0.5)); }

}  // namespace

// Builds each table from the font and hands them to Sfnt. Glyph i of the font becomes glyph i + 1
// of the file, as .notdef must be glyph 0; codes and kerning pairs are shifted to match.
Bytes WriteTrueType(const FontOutline& font) {
  const std::int32_t em = std::clamp<std::int32_t>(font.units_per_em, 16, 16384);
  // Counts .notdef, so the font's glyphs past the first 65534 are left out.
  const std::size_t count = std::min(font.glyphs.size() + 1, kMaxGlyphs);

  std::vector<GlyphRecord> glyphs;
  std::vector<std::uint32_t> advances;
  glyphs.push_back(GlyphRecordOf(NotdefBox(em)));
  advances.push_back(static_cast<std::uint32_t>(em / 2));
  for (std::size_t i = 0; i + 1 < count; ++i) {
    glyphs.push_back(GlyphRecordOf(font.glyphs[i].contours));
    advances.push_back(std::min<std::uint32_t>(font.glyphs[i].advance, 0xFFFF));
  }

  std::map<char32_t, std::uint16_t> codes;
  for (std::size_t i = 0; i + 1 < count; ++i) {
    if (const auto code = font.glyphs[i].code; code && *code <= 0x10FFFF) {
      // emplace keeps the first entry, so of two glyphs with one code the lower index is found.
      codes.emplace(*code, static_cast<std::uint16_t>(i + 1));
    }
  }

  // glyf and loca; the short loca counts in words, so glyphs keep to even
  // lengths (four, as is usual).
  Out glyf;
  std::vector<std::uint32_t> offsets;
  for (const GlyphRecord& g : glyphs) {
    // A glyph without data gets the same offset as the one after it, which is how loca marks an
    // empty outline.
    offsets.push_back(static_cast<std::uint32_t>(glyf.size()));
    glyf.Append(g.data).PadTo4();
  }
  // One offset more than there are glyphs: the last glyph's length is the difference from this
  // one.
  offsets.push_back(static_cast<std::uint32_t>(glyf.size()));
  // The short form stores half the offset in 16 bits, so it reaches 131070. head must name the
  // form chosen here.
  const bool long_loca = offsets.back() > 2 * 0xFFFF;
  Out loca;
  for (const std::uint32_t o : offsets) long_loca ? loca.U32(o) : loca.U16(o / 2);

  // Metrics, as a reader that recomputes them would find them.
  std::int32_t x_min = 0, y_min = 0, x_max = 0, y_max = 0;
  std::int32_t min_lsb = 0, min_rsb = 0, max_extent = 0;
  std::size_t max_points = 0, max_contours = 0;
  bool any_outline = false;
  for (std::size_t i = 0; i < glyphs.size(); ++i) {
    const GlyphRecord& g = glyphs[i];
    max_points = std::max(max_points, g.points);
    max_contours = std::max(max_contours, g.contours);
    // Empty glyphs, such as a space, have no bearings or extent to count.
    if (g.Empty()) continue;
    const std::int32_t advance = static_cast<std::int32_t>(advances[i]);
    // The left side bearing written to hmtx is x_min itself, so the extent (bearing plus width)
    // comes down to x_max.
    const std::int32_t rsb = advance - g.x_max, extent = g.x_max;
    // The first outline seeds the values. Starting from 0 would leave a minimum of 0 where every
    // glyph begins to the right of it.
    if (!any_outline) {
      x_min = g.x_min, y_min = g.y_min, x_max = g.x_max, y_max = g.y_max;
      min_lsb = g.x_min, min_rsb = rsb, max_extent = extent;
      any_outline = true;
    }
    x_min = std::min(x_min, g.x_min), y_min = std::min(y_min, g.y_min);
    x_max = std::max(x_max, g.x_max), y_max = std::max(y_max, g.y_max);
    min_lsb = std::min(min_lsb, g.x_min), min_rsb = std::min(min_rsb, rsb), max_extent = std::max(max_extent, extent);
  }
  // There is at least the advance of .notdef, so the range is not empty.
  const std::uint32_t max_advance = *std::max_element(advances.begin(), advances.end());
  std::uint64_t advance_sum = 0, advance_count = 0;
  std::set<std::uint32_t> widths;  // of the font's own glyphs
  for (std::size_t i = 0; i < advances.size(); ++i) {
    if (advances[i] == 0) continue;
    advance_sum += advances[i];
    ++advance_count;
    // .notdef is left out, since its half em would make a fixed-pitch font seem to have two
    // widths.
    if (i > 0) widths.insert(advances[i]);
  }
  const std::int32_t average = advance_count ? Round(double(advance_sum) / double(advance_count)) : 0;
  const bool fixed_pitch = widths.size() == 1;

  // hmtx keeps one advance for the run of equal ones at its end.
  std::size_t metrics = advances.size();
  while (metrics > 1 && advances[metrics - 2] == advances.back()) --metrics;
  // Advances 500, 600, 600, 600 leave 2 metrics: glyphs past the last one take its advance. hhea
  // must carry the same number, or readers would split hmtx in the wrong place.
  Out hmtx;
  for (std::size_t i = 0; i < glyphs.size(); ++i) {
    if (i < metrics) hmtx.U16(advances[i]);
    hmtx.S16(glyphs[i].Empty() ? 0 : glyphs[i].x_min);
  }

  const std::int32_t ascent = Clamped(font.ascent, -32768, 32767);
  // The bounds are mirrored because the descent is written negated: 32768 becomes -32768, the
  // lowest signed 16-bit value.
  const std::int32_t descent = Clamped(font.descent, -32767, 32768);
  const std::int32_t leading = Clamped(font.leading, -32768, 32767);
  const std::uint32_t mac_style = (font.bold ? 1 : 0) | (font.italic ? 2 : 0);

  Out head;
  // The third field is the checksum adjustment, left at 0 for Sfnt to fill in.
  head.U32(0x00010000).U32(0x00010000).U32(0).U32(0x5F0F3CF5);
  head.U16(0x0003);  // the baseline at y 0, the left side bearing at x 0
  // Created and modified: no date of ours, so that the same font makes
  // the same file; the Unix epoch (in seconds from 1904), which readers
  // take for a date as they do not take 0.
  constexpr std::uint64_t kEpoch = 2082844800;
  head.U16(static_cast<std::uint32_t>(em)).U64(kEpoch).U64(kEpoch);
  head.S16(x_min).S16(y_min).S16(x_max).S16(y_max);
  // The fourth value tells readers which form of loca to expect.
  head.U16(mac_style).U16(8).S16(2).S16(long_loca ? 1 : 0).S16(0);

  Out hhea;
  hhea.U32(0x00010000).S16(ascent).S16(-descent).S16(leading).U16(max_advance);
  // The slope of 1 over 0 is an upright caret.
  hhea.S16(min_lsb).S16(min_rsb).S16(max_extent).S16(1).S16(0).S16(0);
  hhea.S16(0).S16(0).S16(0).S16(0).S16(0).U16(static_cast<std::uint32_t>(metrics));

  Out maxp;
  maxp.U32(0x00010000).U16(static_cast<std::uint32_t>(glyphs.size()));
  maxp.U16(static_cast<std::uint32_t>(max_points)).U16(static_cast<std::uint32_t>(max_contours));
  maxp.U16(0).U16(0).U16(2);  // no composites; two zones, as TrueType has
  for (int i = 0; i < 8; ++i) maxp.U16(0);  // no instructions, so none of what they need

  const auto scaled = [em](double share) { return Round(em * share); };
  // The top of the glyph for a code, or 0 when the font has no such glyph or it is empty. The map
  // already holds file indices, .notdef included.
  const auto height_of = [&](char32_t code) {
    const auto it = codes.find(code);
    return it == codes.end() || glyphs[it->second].Empty() ? 0 : glyphs[it->second].y_max;
  };
  // The OS/2 fields have 16 bits, so codes beyond the BMP are given as 0xFFFF.
  const std::uint32_t first_code = codes.empty() ? 0 : std::min<std::uint32_t>(codes.begin()->first, 0xFFFF);
  const std::uint32_t last_code = codes.empty() ? 0 : std::min<std::uint32_t>(codes.rbegin()->first, 0xFFFF);
  // Bits for italic, bold and regular, the last only when neither of the others is set; 0x80 asks
  // readers to use the typographic ascent, descent and line gap.
  const std::uint32_t selection =
      (font.italic ? 0x01 : 0) | (font.bold ? 0x20 : 0) | (!font.bold && !font.italic ? 0x40 : 0) | 0x80;
  Out os2;
  os2.U16(4).S16(average).U16(font.bold ? 700 : 400).U16(5).U16(0);
  os2.S16(scaled(0.65)).S16(scaled(0.6)).S16(0).S16(scaled(0.075));
  os2.S16(scaled(0.65)).S16(scaled(0.6)).S16(0).S16(scaled(0.35));
  os2.S16(scaled(0.05)).S16(scaled(0.26)).S16(0);
  for (int i = 0; i < 10; ++i) os2.U8(0);  // PANOSE: any
  os2.U32(0).U32(0).U32(0).U32(0);
  os2.U32(TagOf("NONE")).U16(selection).U16(first_code).U16(last_code);
  os2.S16(ascent).S16(-descent).S16(leading);
  // These two are unsigned and bound what Windows draws, so they reach as far as the outlines do
  // when those go beyond the font's own ascent or descent.
  os2.U16(static_cast<std::uint32_t>(std::clamp(std::max(ascent, y_max), 0, 0xFFFF)));
  os2.U16(static_cast<std::uint32_t>(std::clamp(std::max(descent, -y_min), 0, 0xFFFF)));
  os2.U32(0).U32(0).S16(height_of(U'x')).S16(height_of(U'H')).U16(0).U16(0x20).U16(0);

  Out post;
  // Version 3 carries no glyph names, so the header is the whole table.
  post.U32(0x00030000).U32(0).S16(-scaled(0.1)).S16(scaled(0.05)).U32(fixed_pitch ? 1 : 0);
  post.U32(0).U32(0).U32(0).U32(0);

  std::vector<std::pair<std::uint32_t, Bytes>> tables;
  tables.emplace_back(TagOf("OS/2"), os2.Take());
  tables.emplace_back(TagOf("cmap"), CmapTable(codes));
  tables.emplace_back(TagOf("glyf"), glyf.Take());
  tables.emplace_back(TagOf("head"), head.Take());
  tables.emplace_back(TagOf("hhea"), hhea.Take());
  tables.emplace_back(TagOf("hmtx"), hmtx.Take());
  tables.emplace_back(TagOf("loca"), loca.Take());
  tables.emplace_back(TagOf("maxp"), maxp.Take());
  tables.emplace_back(TagOf("name"), NameTable(font));
  tables.emplace_back(TagOf("post"), post.Take());

  // The key puts the left glyph above the right, so going through the map yields the pairs in the
  // ascending order that kern's binary search needs.
  std::map<std::uint32_t, std::int16_t> pairs;
  for (const KerningPair& k : font.kerning) {
    // Passes over pairs that name a glyph not written. Adding 1 makes room for .notdef, as with
    // the codes.
    if (k.left + 1u >= count || k.right + 1u >= count || pairs.size() == kMaxKerningPairs) continue;
    // Of two entries for the same pair the first counts.
    pairs.emplace(std::uint32_t(k.left + 1) << 16 | std::uint32_t(k.right + 1), k.adjustment);
  }
  if (!pairs.empty()) {
    const std::uint32_t n = static_cast<std::uint32_t>(pairs.size());
    const auto [power, exponent] = PowerOfTwoBelow(n);
    Out kern;
    // One horizontal format 0 subtable. Its search fields count in 6-byte pairs: three pairs give
    // a length of 32, then 12, 1 and 6.
    kern.U16(0).U16(1).U16(0).U16(14 + 6 * n).U16(0x0001).U16(n).U16(6 * power).U16(exponent).U16(6 * n - 6 * power);
    // The 32-bit key writes the left and then the right glyph in one go.
    for (const auto& [glyph_pair, value] : pairs) kern.U32(glyph_pair).S16(value);
    tables.emplace_back(TagOf("kern"), kern.Take());
  }
  return Sfnt(std::move(tables));
}

// Checks the header and that the directory and every table it lists lie within the data. It does
// not look into the tables or verify their checksums.
bool IsSfntFont(ByteView data) {
  if (data.size() < 12) return false;
  const std::uint32_t version = LoadBe32(data.data());
  // 1.0 and "true" mark TrueType outlines, "OTTO" CFF ones. Anything else is refused, font
  // collections included.
  if (version != 0x00010000 && version != TagOf("OTTO") && version != TagOf("true")) return false;
  const std::uint32_t tables = LoadBe16(data.data() + 4);
  if (tables == 0 || 12 + 16 * std::uint64_t{tables} > data.size()) return false;
  for (std::uint32_t i = 0; i < tables; ++i) {
    const std::uint8_t* record = data.data() + 12 + 16 * i;
    // Offset and length are added in 64 bits: in 32, 0xFFFFFFF0 + 0x20 would wrap to 0x10 and
    // pass.
    if (std::uint64_t{LoadBe32(record + 8)} + LoadBe32(record + 12) > data.size()) return false;
  }
  return true;
}

}  // namespace quarrimo
