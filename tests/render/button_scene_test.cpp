// SPDX-License-Identifier: GPL-3.0-or-later
// Buttons' states as scenes: each state's records by depth, under their
// matrices and colour transforms (a DefineButton's from its
// DefineButtonCxform), a button nested in another in its up state, the
// hit-test records never drawn, and what cannot be drawn noted. Checked at
// chosen pixels of the painter's picture and of rsvg-convert's drawing of
// our SVG, and the two against each other.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "render/button_scene.h"
#include "render/scene.h"
#include "render_support.h"
#include "scene_support.h"
#include "temp_dir.h"

namespace quarrimo {
namespace {

using test::Near;
using test::PixelAt;
using test::Rgba;

constexpr std::int32_t T(double px) { return static_cast<std::int32_t>(px * 20); }

// A rectangle from (0, 0) of w × h px, in one colour.
DefineShapeRecord Rectangle(std::uint16_t id, double w, double h, Colour colour) {
  ShapeStyles styles;
  styles.fills = {test::SolidFill(colour.r, colour.g, colour.b, colour.a)};
  test::ShapeWriter writer(styles);
  writer.Change(std::nullopt, 0, 1).Polygon({{0, 0}, {T(w), 0}, {T(w), T(h)}, {0, T(h)}});
  DefineShapeRecord s;
  s.id = id;
  s.version = 3;
  s.bounds = {0, T(w), 0, T(h)};
  s.shape = writer.Done();
  return s;
}

enum Shown : int { kUp = 1, kOver = 2, kDown = 4, kHit = 8 };

ButtonRecord Record(std::uint16_t character, std::uint16_t depth, int shown, double x_px, double y_px,
                    std::optional<ColourTransform> colour = std::nullopt) {
  ButtonRecord r;
  r.character_id = character;
  r.depth = depth;
  r.up = shown & kUp;
  r.over = shown & kOver;
  r.down = shown & kDown;
  r.hit_test = shown & kHit;
  r.matrix.translate_x = T(x_px);
  r.matrix.translate_y = T(y_px);
  r.colour_transform = colour;
  return r;
}

ColourTransform Cx(std::array<std::int16_t, 4> mult, std::array<std::int16_t, 4> add) {
  ColourTransform t;
  t.has_mult = t.has_add = true;
  t.mult_r = mult[0], t.mult_g = mult[1], t.mult_b = mult[2], t.mult_a = mult[3];
  t.add_r = add[0], t.add_g = add[1], t.add_b = add[2], t.add_a = add[3];
  return t;
}

DefineButtonRecord Button(std::uint16_t id, std::uint8_t version, std::vector<ButtonRecord> records) {
  DefineButtonRecord b;
  b.id = id;
  b.version = version;
  b.records = std::move(records);
  return b;
}

const Rgba kClear{0, 0, 0, 0};

class Buttons : public ::testing::Test {
 protected:
  void SetUp() override {
    c_.shapes[1] = Rectangle(1, 20, 20, {255, 0, 0, 255});
    c_.shapes[2] = Rectangle(2, 20, 20, {0, 200, 0, 255});
    c_.shapes[3] = Rectangle(3, 40, 5, {0, 0, 0, 255});
    c_.shapes[4] = Rectangle(4, 50, 50, {255, 255, 0, 255});
    c_.sprites.insert(12);
    c_.others.insert(13);  // a font, say
  }

  // The state painted and drawn by rsvg-convert over 60 × 40 px, each
  // checked against the other.
  std::pair<Bitmap, Bitmap> Pictures(const Scene& scene) {
    const TwipsRect view{0, T(60), 0, T(40)};
    const std::string svg = SceneSvg(scene, view, nullptr, 10);
    EXPECT_TRUE(test::WellFormedSvg(svg, ""));
    EXPECT_TRUE(test::IdsUnique(svg));
    const test::Picture r = test::Render(svg, dir_.path(), "button" + std::to_string(++drawn_));
    EXPECT_EQ(r.error, "");
    EXPECT_EQ(r.warnings, "");
    Bitmap painted = PaintScene(scene, view, 1, nullptr, 1 << 20);
    Bitmap rendered = test::Premultiplied(r);
    const test::Difference d = test::Compare(painted, rendered);
    EXPECT_LE(d.worst_inside, 1) << d;
    EXPECT_LE(d.mean, 1.0) << d;
    return {std::move(painted), std::move(rendered)};
  }

  test::MapCharacters c_;
  test::TempDir dir_{"quarrimo-button-"};
  int drawn_ = 0;
};

TEST_F(Buttons, EachStateItsRecordsByDepth) {
  QUARRIMO_NEED_RSVG();
  // A bar at half alpha across every state, listed first but deepest of
  // all, so on top; the square red when up, green when over, made blue when
  // down; a square for the hit test alone; and in the down state another
  // button at half alpha, which shows its up state.
  c_.buttons[11] = Button(11, 2, {Record(2, 1, kUp, 0, 0), Record(1, 1, kOver | kDown, 0, 0)});
  const DefineButtonRecord button =
      Button(10, 2,
             {Record(3, 5, kUp | kOver | kDown, 0, 15, Cx({256, 256, 256, 128}, {0, 0, 0, 0})),
              Record(1, 2, kUp, 10, 10), Record(2, 2, kOver, 10, 10),
              Record(1, 2, kDown, 10, 10, Cx({0, 256, 0, 256}, {0, 0, 255, 0})), Record(4, 1, kHit, 0, 0),
              Record(11, 3, kDown, 40, 0, Cx({256, 256, 256, 128}, {0, 0, 0, 0})), Record(12, 4, kOver, 0, 0),
              Record(99, 4, kOver, 0, 0), Record(13, 4, kUp, 0, 0)});

  struct Spot {
    std::uint32_t x, y;
    Rgba want;
  };
  struct State {
    ButtonState state;
    std::vector<SceneNote> notes;
    std::vector<Spot> spots;
  };
  const std::vector<State> states = {
      {ButtonState::kUp,
       {{SceneNoteKind::kNotDrawable, 13, 0, 1}},
       {{20, 12, {255, 0, 0, 255}}, {20, 17, {127, 0, 0, 255}}, {35, 17, {0, 0, 0, 128}}, {45, 35, kClear}}},
      {ButtonState::kOver,
       {{SceneNoteKind::kSpriteNotDrawn, 12, 0, 1}, {SceneNoteKind::kMissingCharacter, 99, 0, 1}},
       {{20, 12, {0, 200, 0, 255}}, {20, 17, {0, 100, 0, 255}}, {5, 17, {0, 0, 0, 128}}, {45, 5, kClear}}},
      {ButtonState::kDown,
       {},
       {{20, 12, {0, 0, 255, 255}}, {20, 25, {0, 0, 255, 255}}, {45, 5, {0, 100, 0, 128}}, {45, 25, kClear}}},
  };
  for (const State& s : states) {
    SCOPED_TRACE(static_cast<int>(s.state));
    EXPECT_TRUE(ButtonHasState(button, s.state));
    const Scene scene = ButtonSceneOf(button, s.state, c_);
    EXPECT_EQ(scene.notes, s.notes);
    const auto [painted, rendered] = Pictures(scene);
    for (const Spot& spot : s.spots) {
      SCOPED_TRACE(::testing::Message() << "at (" << spot.x << ", " << spot.y << ")");
      EXPECT_TRUE(Near(PixelAt(painted, spot.x, spot.y), spot.want, 1));
      EXPECT_TRUE(Near(PixelAt(rendered, spot.x, spot.y), spot.want, 1));
    }
  }
  // The bar and the square, each state; the nested button's square too when down.
  EXPECT_EQ(SceneBounds(ButtonSceneOf(button, ButtonState::kUp, c_)), (TwipsRect{0, T(40), T(10), T(30)}));
  EXPECT_EQ(SceneBounds(ButtonSceneOf(button, ButtonState::kDown, c_)), (TwipsRect{0, T(60), 0, T(30)}));
}

TEST_F(Buttons, ADefineButtonsColourTransformAndStatesWithoutRecords) {
  const DefineButtonRecord old = Button(15, 1, {Record(1, 1, kUp | kHit, 0, 0)});
  c_.buttons[15] = old;
  DefineButtonCxformRecord cxform;
  cxform.button_id = 15;
  cxform.transforms = {Cx({0, 256, 256, 256}, {0, 255, 0, 0})};  // red made yellow
  c_.button_cxforms[15] = cxform;
  EXPECT_TRUE(ButtonHasState(old, ButtonState::kUp));
  EXPECT_FALSE(ButtonHasState(old, ButtonState::kOver));
  EXPECT_FALSE(ButtonHasState(old, ButtonState::kDown));
  EXPECT_TRUE(ButtonSceneOf(old, ButtonState::kOver, c_).characters.empty());
  const Bitmap p = PaintScene(ButtonSceneOf(old, ButtonState::kUp, c_), {0, T(20), 0, T(20)}, 1, nullptr, 1 << 20);
  EXPECT_TRUE(Near(PixelAt(p, 10, 10), Rgba{0, 255, 0, 255}, 0));
}

TEST_F(Buttons, NestingEndsAtItselfAndAtItsBound) {
  // A button that shows itself: drawn once, the second time noted.
  c_.buttons[14] = Button(14, 2, {Record(1, 1, kUp, 0, 0), Record(14, 2, kUp, 5, 5)});
  const Scene self = ButtonSceneOf(c_.buttons[14], ButtonState::kUp, c_);
  EXPECT_EQ(self.characters.size(), 1u);
  EXPECT_EQ(self.notes, (std::vector<SceneNote>{{SceneNoteKind::kButtonsTooDeep, 14, 0, 1}}));
  // Buttons 30 to 40 each showing the next, the last a square, the ones
  // past the bound not drawn.
  for (std::uint16_t id = 30; id < 40; ++id) c_.buttons[id] = Button(id, 2, {Record(id + 1, 1, kUp, 1, 0)});
  c_.buttons[40] = Button(40, 2, {Record(1, 1, kUp, 0, 0)});
  const Scene deep = ButtonSceneOf(c_.buttons[30], ButtonState::kUp, c_);
  EXPECT_TRUE(deep.characters.empty());
  EXPECT_EQ(deep.notes,
            (std::vector<SceneNote>{{SceneNoteKind::kButtonsTooDeep, 30 + kMostNestedButtons, 0, 1}}));
  // Within the bound, each button's matrix after the one outside it.
  const Scene shallow = ButtonSceneOf(c_.buttons[34], ButtonState::kUp, c_);
  ASSERT_EQ(shallow.characters.size(), 1u);
  EXPECT_EQ(shallow.characters[0].transform, Affine::Translate(T(6), 0));
}

TEST_F(Buttons, ButtonsOfManyRecordsOfButtonsStopAtTheMostCharacters) {
  // Seven levels of buttons, each showing the next by 64 records, would make
  // 64^7 squares: the scene stops at its most, says so, and is quick.
  for (std::uint16_t id = 50; id < 57; ++id) {
    std::vector<ButtonRecord> records;
    for (std::uint16_t r = 0; r < 64; ++r) records.push_back(Record(id + 1, r, kUp, r, 0));
    c_.buttons[id] = Button(id, 2, records);
  }
  c_.buttons[57] = Button(57, 2, {Record(1, 1, kUp, 0, 0)});
  const Scene scene = ButtonSceneOf(c_.buttons[50], ButtonState::kUp, c_);
  EXPECT_EQ(scene.characters.size(), kMostSceneCharacters);
  ASSERT_FALSE(scene.notes.empty());
  EXPECT_TRUE(std::all_of(scene.notes.begin(), scene.notes.end(),
                          [](const SceneNote& n) { return n.kind == SceneNoteKind::kTooManyCharacters; }));
}

}  // namespace
}  // namespace quarrimo
