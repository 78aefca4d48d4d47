// SPDX-License-Identifier: GPL-3.0-or-later
// The frame painter on a display list of many shapes, beside the same
// shapes painted as one flattened scene (what the first frame painter did):
// a frame that needs no layer should cost what the flattened scene costs.
// And the same frame with masks and blend modes, which paint layers: large
// ones, and small ones that should cost what their pixels cost.
//
//   build/bench/quarrimo_frame_bench [--benchmark_filter=...]

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "render/frame_painter.h"
#include "render/painter.h"
#include "render/scene.h"
#include "render/shape_edges.h"

namespace quarrimo {
namespace {

constexpr std::uint32_t kWidth = 800, kHeight = 600;

// A flower of `petals` curved petals around a disc, filled and stroked.
DefineShapeRecord Flower(std::uint16_t id, int petals, Colour fill) {
  DefineShapeRecord r;
  r.id = id;
  ShapeStyles styles;
  FillStyle f;
  f.colour = fill;
  styles.fills.push_back(f);
  LineStyle line;
  line.width = 40;
  line.colour = {20, 20, 20, 255};
  styles.lines.push_back(line);
  r.shape.styles.push_back(styles);
  const double radius = 800;  // twips
  Point at{static_cast<std::int32_t>(radius), 0};
  r.shape.records.push_back(StyleChange{.move_to = at, .fill_style0 = 0, .fill_style1 = 1, .line_style = 1});
  for (int i = 1; i <= petals; ++i) {
    const double a = 2 * M_PI * i / petals, m = 2 * M_PI * (i - 0.5) / petals;
    const Point control{static_cast<std::int32_t>(1.6 * radius * std::cos(m)),
                        static_cast<std::int32_t>(1.6 * radius * std::sin(m))};
    const Point to{static_cast<std::int32_t>(radius * std::cos(a)), static_cast<std::int32_t>(radius * std::sin(a))};
    r.shape.records.push_back(CurvedEdge{{control.x - at.x, control.y - at.y}, {to.x - control.x, to.y - control.y}});
    at = to;
  }
  r.shape.records.push_back(EndOfShape{});
  r.bounds = {-1300, 1300, -1300, 1300};
  return r;
}

class Shapes : public CharacterSource {
 public:
  CharacterDefinition Find(std::uint16_t id) override {
    CharacterDefinition d;
    if (const auto it = shapes.find(id); it != shapes.end()) d.shape = &it->second;
    return d;
  }
  std::map<std::uint16_t, DefineShapeRecord> shapes;
};

Matrix Placed(double scale, double turn, double x, double y) {
  const auto fixed = [](double v) { return static_cast<std::int32_t>(std::lround(v * Matrix::kOne)); };
  return Matrix{.has_scale = true,
                .scale_x = fixed(scale * std::cos(turn)),
                .scale_y = fixed(scale * std::cos(turn)),
                .has_rotate = true,
                .rotate_skew0 = fixed(scale * std::sin(turn)),
                .rotate_skew1 = fixed(-scale * std::sin(turn)),
                .translate_x = static_cast<std::int32_t>(x * 20),
                .translate_y = static_cast<std::int32_t>(y * 20)};
}

// kLarge: one sprite multiplies, one screens, and two masks clip twenty
// flowers each, all across the stage. kSmall: ten of the flowers outside
// the sprites multiply and ten masks of one flower clip the next, each
// layer and mask as small as a flower.
enum class Effects { kNone, kLarge, kSmall };

// 200 flowers over the stage, half of them in four sprites with colour
// transforms, with the effects asked for.
struct Frame {
  Shapes shapes;
  DisplayList list;

  explicit Frame(Effects kind) {
    const bool effects = kind == Effects::kLarge;
    for (std::uint16_t id = 1; id <= 8; ++id)
      shapes.shapes[id] = Flower(id, 5 + id, {static_cast<std::uint8_t>(id * 30), 120,
                                              static_cast<std::uint8_t>(250 - id * 25), static_cast<std::uint8_t>(id % 3 ? 255 : 180)});
    std::uint16_t depth = 1;
    const auto flower = [&](int i) {
      DisplayObject o;
      o.depth = depth++;
      o.character = static_cast<std::uint16_t>(1 + i % 8);
      o.matrix = Placed(0.6 + (i % 5) * 0.3, i * 0.7, (i * 37) % kWidth, (i * 53) % kHeight);
      return o;
    };
    int n = 0;
    for (; n < 100; ++n) {
      DisplayObject o = flower(n);
      if (kind == Effects::kSmall && n % 10 == 0) o.clip_depth = static_cast<std::uint16_t>(o.depth + 1);
      if (kind == Effects::kSmall && n % 10 == 5) o.blend_mode = BlendMode::kMultiply;
      list.objects.push_back(std::move(o));
    }
    for (int s = 0; s < 4; ++s) {
      auto inner = std::make_shared<DisplayList>();
      for (int k = 0; k < 25; ++k, ++n) {
        if (effects && s < 2 && k == 0) {
          DisplayObject mask = flower(n);
          mask.matrix = Placed(6, 0, 200 + s * 400, 300);
          mask.clip_depth = static_cast<std::uint16_t>(mask.depth + 20);
          inner->objects.push_back(mask);
          continue;
        }
        inner->objects.push_back(flower(n));
      }
      DisplayObject sprite;
      sprite.depth = depth++;
      sprite.character = 100;
      sprite.colour_transform.has_mult = true;
      sprite.colour_transform.mult_r = static_cast<std::int16_t>(128 + 40 * s);
      sprite.colour_transform.mult_a = 220;
      if (effects) sprite.blend_mode = s == 2 ? BlendMode::kMultiply : s == 3 ? BlendMode::kScreen : BlendMode::kNormal;
      sprite.sprite = std::move(inner);
      list.objects.push_back(std::move(sprite));
    }
  }
};

FramePaintOptions Options() {
  FramePaintOptions o;
  o.width = kWidth;
  o.height = kHeight;
  o.stage_to_pixels = Affine::Scale(1 / kTwipsPerPixel, 1 / kTwipsPerPixel);
  o.background = Colour{255, 255, 255, 255};
  o.max_pixels = std::uint64_t{1} << 26;
  return o;
}

void Frames(benchmark::State& state, Effects effects) {
  Frame frame(effects);
  const FramePaintOptions options = Options();
  for (auto _ : state) {
    PaintedFrame painted = PaintFrame(frame.list, frame.shapes, nullptr, options);
    benchmark::DoNotOptimize(painted.picture.rgba.data());
  }
}

// The same frame as the first frame painter drew it: one scene of every
// shape under its composed transforms, painted over the stage's colour.
void Flattened(benchmark::State& state) {
  Frame frame(Effects::kNone);
  const FramePaintOptions options = Options();
  for (auto _ : state) {
    Scene scene;
    std::map<std::uint16_t, std::shared_ptr<const ShapeEdges>> edges;
    const auto add = [&](auto& self, const DisplayList& list, const Affine& outer, const ColourTransform& colour) -> void {
      for (const DisplayObject& o : list.objects) {
        const Affine m = outer.After(AffineFrom(o.matrix));
        const ColourTransform c = ComposedColourTransform(colour, o.colour_transform);
        if (o.sprite) {
          self(self, *o.sprite, m, c);
          continue;
        }
        auto& e = edges[o.character];
        if (!e) e = std::make_shared<const ShapeEdges>(ShapeEdgesOf(frame.shapes.shapes.at(o.character).shape));
        SceneCharacter character;
        character.edges = e;
        character.transform = m;
        character.colour_transform = c;
        scene.Add(std::move(character), o.character);
      }
    };
    add(add, frame.list, Affine{}, ColourTransform{});
    Canvas canvas(options.width, options.height, options.max_pixels);
    for (std::size_t i = 0; i < canvas.Mutable().rgba.size(); ++i) canvas.Mutable().rgba[i] = 255;
    PaintScene(canvas, scene, options.stage_to_pixels, nullptr);
    Bitmap picture = canvas.Take();
    benchmark::DoNotOptimize(picture.rgba.data());
  }
}

BENCHMARK(Flattened)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Frames, no_layers, Effects::kNone)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Frames, masks_and_blend_modes, Effects::kLarge)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Frames, small_masks_and_blend_modes, Effects::kSmall)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quarrimo

BENCHMARK_MAIN();
