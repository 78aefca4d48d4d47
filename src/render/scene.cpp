// SPDX-License-Identifier: GPL-3.0-or-later
#include "render/scene.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>

#include "codec/pixels.h"
#include "render/shape_paths.h"
#include "render/svg_writer.h"

namespace quarrimo {
namespace {

// Applies colour transforms to shape styles and bitmap pixels, gathers characters and notes into a
// scene, and turns that scene into bounds, a picture or an SVG document. Drawing walks the
// characters in vector order, so the first lies beneath. One whose transform is the identity is
// drawn from its shared edges; otherwise its edges are copied and recoloured, and its bitmaps are
// read through a recolouring source that lives for that one character. Appending a scene composes
// transforms rather than recolouring, so colours are computed only when drawn.
std::uint8_t Channel(std::uint8_t c, std::int32_t mult, std::int32_t add) {
  // 8.8 fixed point, the product floored as players shift it.
  return static_cast<std::uint8_t>(std::clamp((std::int32_t{c} * mult >> 8) + add, 0, 255));
}

// Clamps rather than wraps: 32767 × 32767 / 256 is 4194048, which becomes 32767, where a bare cast
// could flip the sign.
std::int16_t Saturated(std::int64_t v) {
  return static_cast<std::int16_t>(
      std::clamp<std::int64_t>(v, std::numeric_limits<std::int16_t>::min(), std::numeric_limits<std::int16_t>::max()));
}

// Both the solid colour and the gradient records are transformed whatever the fill's type, so the
// type needs no check here.
void TransformFill(FillStyle& fill, const ColourTransform& t) {
  fill.colour = TransformedColour(fill.colour, t);
  for (GradientRecord& r : fill.gradient.records) r.colour = TransformedColour(r.colour, t);
}

// A curve's extent along one axis: its ends, and where it turns when it
// turns between them.
void Extend(double p0, double p1, double p2, double& low, double& high) {
  low = std::min({low, p0, p2});
  high = std::max({high, p0, p2});
  // The curve turns where its derivative is zero, at t = (p0 - p1) / (p0 - 2 p1 + p2). For 0, 100,
  // 0 that is -100 / -200 = 0.5, where the curve reaches 50, not 100. A zero denominator means the
  // control point is midway, so the ends already bound the curve.
  const double denominator = p0 - 2 * p1 + p2;
  if (denominator == 0) return;
  const double t = (p0 - p1) / denominator;
  if (!(t > 0 && t < 1)) return;
  const double at = (1 - t) * (1 - t) * p0 + 2 * (1 - t) * t * p1 + t * t * p2;
  low = std::min(low, at);
  high = std::max(high, at);
}

}  // namespace

Colour TransformedColour(const Colour& c, const ColourTransform& t) {
  return {Channel(c.r, t.mult_r, t.add_r), Channel(c.g, t.mult_g, t.add_g), Channel(c.b, t.mult_b, t.add_b),
          Channel(c.a, t.mult_a, t.add_a)};
}

// Goes by the values and not by has_mult or has_add; 256 is 1.0 in 8.8 fixed point.
bool IsIdentity(const ColourTransform& t) {
  return t.mult_r == 256 && t.mult_g == 256 && t.mult_b == 256 && t.mult_a == 256 && t.add_r == 0 && t.add_g == 0 &&
         t.add_b == 0 && t.add_a == 0;
}

// Outer multiplier 128 and addition 10 over inner 512 and 20 give multiplier 256 and addition 128
// × 20 / 256 + 10 = 20. A channel of 100 becomes 120, as it does in two steps (220, then 120).
ColourTransform ComposedColourTransform(const ColourTransform& outer, const ColourTransform& inner) {
  ColourTransform t;
  const auto mult = [](std::int32_t o, std::int32_t i) { return Saturated(std::int64_t{o} * i / 256); };
  const auto add = [](std::int32_t o_mult, std::int32_t o_add, std::int32_t i_add) {
    return Saturated(std::int64_t{o_mult} * i_add / 256 + o_add);
  };
  t.mult_r = mult(outer.mult_r, inner.mult_r);
  t.mult_g = mult(outer.mult_g, inner.mult_g);
  t.mult_b = mult(outer.mult_b, inner.mult_b);
  t.mult_a = mult(outer.mult_a, inner.mult_a);
  t.add_r = add(outer.mult_r, outer.add_r, inner.add_r);
  t.add_g = add(outer.mult_g, outer.add_g, inner.add_g);
  t.add_b = add(outer.mult_b, outer.add_b, inner.add_b);
  t.add_a = add(outer.mult_a, outer.add_a, inner.add_a);
  t.has_mult = t.mult_r != 256 || t.mult_g != 256 || t.mult_b != 256 || t.mult_a != 256;
  t.has_add = t.add_r != 0 || t.add_g != 0 || t.add_b != 0 || t.add_a != 0;
  return t;
}

// Changes the styles in place, so callers holding a scene's shared edges pass a copy.
void TransformColours(ShapeEdges& edges, const ColourTransform& t) {
  for (ShapeLayer& layer : edges.layers) {
    for (FillStyle& fill : layer.styles.fills) TransformFill(fill, t);
    for (LineStyle& line : layer.styles.lines) {
      line.colour = TransformedColour(line.colour, t);
      if (line.fill) TransformFill(*line.fill, t);
    }
  }
}

const Bitmap* ColourTransformedBitmaps::Find(std::uint16_t id) {
  if (const auto it = copies_.find(id); it != copies_.end()) return it->second ? &*it->second : nullptr;
  // The entry is made before the source is asked, so a missing bitmap is remembered as an empty
  // one and not looked up again. Map entries do not move, so pointers returned earlier stay valid
  // as more ids are added.
  std::optional<Bitmap>& copy = copies_[id];
  const Bitmap* bitmap = source_ != nullptr ? source_->Find(id) : nullptr;
  if (bitmap == nullptr) return nullptr;
  copy = *bitmap;
  // Whole pixels only: a bitmap whose bytes fall short is the painter's to
  // refuse, as it is untransformed.
  const std::size_t bytes = copy->rgba.size() / 4 * 4;
  const std::span<std::uint8_t> pixels(copy->rgba.data(), bytes);
  // Additions apply to straight colour; on premultiplied values they would count for too much in
  // translucent pixels.
  UnpremultiplyRgba(pixels);
  for (std::size_t i = 0; i < bytes; i += 4) {
    const Colour c = TransformedColour({pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3]}, transform_);
    pixels[i] = c.r;
    pixels[i + 1] = c.g;
    pixels[i + 2] = c.b;
    pixels[i + 3] = c.a;
  }
  // Has to come after the loop, since the transform may have changed the alpha that the colours
  // are multiplied by.
  PremultiplyRgba(pixels);
  return &*copy;
}

void Scene::Note(SceneNoteKind kind, std::uint16_t id, std::uint32_t index) {
  // A repeat only raises the count; the index stays that of the first one met.
  for (SceneNote& note : notes)
    if (note.kind == kind && note.id == id) {
      ++note.count;
      return;
    }
  notes.push_back({kind, id, index, 1});
}

bool Scene::Add(SceneCharacter character, std::uint16_t owner) {
  if (characters.size() >= kMostSceneCharacters) {
    Note(SceneNoteKind::kTooManyCharacters, owner, static_cast<std::uint32_t>(kMostSceneCharacters));
    return false;
  }
  characters.push_back(std::move(character));
  return true;
}

void Scene::Append(const Scene& inner, const Affine& transform, const ColourTransform& colour_transform,
                   std::uint16_t owner) {
  for (const SceneCharacter& c : inner.characters) {
    SceneCharacter placed = c;
    placed.transform = transform.After(c.transform);
    placed.colour_transform = ComposedColourTransform(colour_transform, c.colour_transform);
    // Stopping at the first refusal counts the overflow once per append, not once for each
    // character left out.
    if (!Add(std::move(placed), owner)) break;
  }
  // Notes are merged even when characters were cut off. Counts are summed here because Note would
  // add only one.
  for (const SceneNote& note : inner.notes) {
    const auto same = std::find_if(notes.begin(), notes.end(),
                                   [&](const SceneNote& n) { return n.kind == note.kind && n.id == note.id; });
    if (same == notes.end()) {
      notes.push_back(note);
    } else {
      same->count += note.count;
    }
  }
}

std::optional<TwipsRect> EdgeBounds(const ShapeEdges& edges) {
  bool any = false;
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  for (const ShapeLayer& layer : edges.layers)
    for (const Edge& e : layer.edges) {
      // Starts from the first point, since starting from zero would always pull the origin into
      // the box.
      if (!any) {
        x0 = x1 = e.from.x;
        y0 = y1 = e.from.y;
        any = true;
      }
      // With the start as its control point, a straight edge gives t = 0 or a zero denominator in
      // Extend, so only its ends count.
      const Point control = e.control.value_or(e.from);
      Extend(e.from.x, control.x, e.to.x, x0, x1);
      Extend(e.from.y, control.y, e.to.y, y0, y1);
    }
  if (!any) return std::nullopt;
  return OutwardTwips(Box{x0, y0, x1, y1});
}

std::optional<TwipsRect> SceneBounds(const Scene& scene) {
  std::optional<Box> all;
  // Uses the stated bounds, so a character without edges still counts. Rounding waits for the
  // finished union.
  for (const SceneCharacter& c : scene.characters) Extend(all, Transformed(c.bounds, c.transform));
  if (!all) return std::nullopt;
  return OutwardTwips(*all);
}

void PaintScene(Canvas& canvas, const Scene& scene, const Affine& twips_to_pixels, BitmapSource* bitmaps) {
  for (const SceneCharacter& c : scene.characters) {
    if (!c.edges) continue;
    // The character's own transform applies first, then the scene's mapping to pixels.
    const Affine t = twips_to_pixels.After(c.transform);
    if (IsIdentity(c.colour_transform)) {
      canvas.Paint(*c.edges, t, bitmaps, c.non_zero_winding);
      continue;
    }
    ShapeEdges edges = *c.edges;
    TransformColours(edges, c.colour_transform);
    ColourTransformedBitmaps transformed(bitmaps, c.colour_transform);
    canvas.Paint(edges, t, &transformed, c.non_zero_winding);
  }
}

Bitmap PaintScene(const Scene& scene, const TwipsRect& view, double scale, BitmapSource* bitmaps,
                  std::uint64_t max_pixels) {
  const auto side = [&](std::int64_t twips) {
    const double pixels = std::ceil(static_cast<double>(std::max<std::int64_t>(twips, 0)) * scale / kTwipsPerPixel);
    // Catches a negative or NaN size, neither of which may be cast to an unsigned integer.
    if (!(pixels >= 0)) return std::uint32_t{0};
    // Capped before the cast, which is undefined for values out of range. The cap is still past
    // kPaintMostSide, so the canvas refuses it.
    return static_cast<std::uint32_t>(std::min<double>(pixels, std::numeric_limits<std::uint32_t>::max()));
  };
  Canvas canvas(side(view.Width()), side(view.Height()), max_pixels);
  const double k = scale / kTwipsPerPixel;
  // Moves the view's corner to the origin, then scales: with x_min 40 and scale 2, x = 60 becomes
  // 20 twips, then pixel 2.
  PaintScene(canvas, scene, Affine::Scale(k, k).After(Affine::Translate(-view.x_min, -view.y_min)), bitmaps);
  return canvas.Take();
}

std::string SceneSvg(const Scene& scene, const TwipsRect& view, BitmapSource* bitmaps, std::uint8_t movie_version) {
  std::vector<SvgFragment> fragments;
  fragments.reserve(scene.characters.size());
  for (std::size_t i = 0; i < scene.characters.size(); ++i) {
    const SceneCharacter& c = scene.characters[i];
    if (!c.edges) continue;
    const SvgOptions options{.non_zero_winding = c.non_zero_winding, .movie_version = movie_version};
    // Numbered by place in the scene, so skipped characters leave gaps but no two prefixes are the
    // same.
    const std::string prefix = "c" + std::to_string(i) + "_";
    if (IsIdentity(c.colour_transform)) {
      fragments.push_back(ShapeSvgFragment(ShapePathsOf(*c.edges), c.bounds, bitmaps, options, prefix, c.transform));
      continue;
    }
    ShapeEdges edges = *c.edges;
    TransformColours(edges, c.colour_transform);
    ColourTransformedBitmaps transformed(bitmaps, c.colour_transform);
    fragments.push_back(ShapeSvgFragment(ShapePathsOf(edges), c.bounds, &transformed, options, prefix, c.transform));
  }
  return SvgDocument(view, fragments);
}

}  // namespace quarrimo
