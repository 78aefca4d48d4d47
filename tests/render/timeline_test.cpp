// SPDX-License-Identifier: GPL-3.0-or-later
// The timeline player: each frame's display list as the tags and a
// sprite's simple actions build it, nested sprites, what it shares from one
// frame to the next, and the bounds that hostile counts meet.

#include "render/timeline.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "swf/tag.h"
#include "timeline_fixtures.h"

namespace quarrimo {
namespace {

using test::Bytes;
using test::Concat;
using test::Place;
using test::PlaceTag;
using test::ShowFrameTag;

// A tag stream's tags, its bytes kept.
class Tags {
 public:
  explicit Tags(Bytes bytes) : bytes_(std::move(bytes)) {
    TagIterator it(bytes_, 0);
    for (TagStep step = it.Next(); step.kind == TagStep::Kind::kTag; step = it.Next()) tags_.push_back(step.tag);
  }
  std::span<const Tag> tags() const { return tags_; }

 private:
  Bytes bytes_;
  std::vector<Tag> tags_;
};

// Sprites as a test defines them: each id's tag stream.
class TestSprites : public SpriteSource {
 public:
  TestSprites& Define(std::uint16_t id, const Bytes& tags) {
    streams_[id] = Concat({tags, test::U16(0)});
    return *this;
  }
  std::optional<SpriteTags> Sprite(std::uint16_t id) override {
    const auto at = streams_.find(id);
    if (at == streams_.end()) return std::nullopt;
    return SpriteTags{ByteView(at->second), 0};
  }

 private:
  std::map<std::uint16_t, Bytes> streams_;
};

Timeline Play(const Bytes& main, TestSprites sprites = {}, const Limits& limits = {}) {
  const Tags tags(main);
  return PlayTimeline(tags.tags(), sprites, limits);
}

const DisplayObject* At(const DisplayList& list, std::uint16_t depth) {
  for (const DisplayObject& o : list.objects)
    if (o.depth == depth) return &o;
  return nullptr;
}

std::vector<std::uint16_t> Depths(const DisplayList& list) {
  std::vector<std::uint16_t> depths;
  for (const DisplayObject& o : list.objects) depths.push_back(o.depth);
  return depths;
}

const TimelineNote* NoteOf(const Timeline& t, TimelineNoteKind kind) {
  for (const TimelineNote& n : t.notes)
    if (n.kind == kind) return &n;
  return nullptr;
}

TEST(Timeline, PlacementsMovesReplacementsAndRemovals) {
  const Bytes main = Concat({
      PlaceTag({.depth = 3, .id = 2, .clip_depth = 5}), PlaceTag({.depth = 1, .id = 1, .tx = 20, .name = "hero"}),
      ShowFrameTag(),
      // A move changes what it says and keeps the rest.
      PlaceTag({.depth = 1, .move = true, .tx = 40}), ShowFrameTag(),
      // A move with a character replaces it, keeping the matrix and name.
      PlaceTag({.depth = 1, .id = 7, .move = true, .ratio = 100}), ShowFrameTag(),
      // A placement (not a move) at a taken depth is a new object.
      PlaceTag({.depth = 3, .id = 4}), test::RemoveTag(1), ShowFrameTag(),
      ShowFrameTag(),
      // Tags after the last ShowFrame are never shown.
      test::RemoveTag(3),
  });
  const Timeline t = Play(main);
  ASSERT_EQ(t.frames.size(), 5u);
  EXPECT_TRUE(t.notes.empty());
  for (std::size_t i = 0; i < t.frames.size(); ++i) EXPECT_EQ(t.frames[i].number, i + 1);

  const DisplayList& f1 = *t.frames[0].list;
  EXPECT_EQ(Depths(f1), (std::vector<std::uint16_t>{1, 3}));  // by depth, whatever the tags' order
  EXPECT_EQ(At(f1, 1)->character, 1);
  EXPECT_EQ(At(f1, 1)->matrix.translate_x, 20);
  EXPECT_EQ(At(f1, 1)->name, "hero");
  EXPECT_EQ(At(f1, 3)->clip_depth, 5);

  const DisplayObject& moved = *At(*t.frames[1].list, 1);
  EXPECT_EQ(moved.character, 1);
  EXPECT_EQ(moved.matrix.translate_x, 40);
  EXPECT_EQ(moved.name, "hero");

  const DisplayObject& replaced = *At(*t.frames[2].list, 1);
  EXPECT_EQ(replaced.character, 7);
  EXPECT_EQ(replaced.matrix.translate_x, 40);
  EXPECT_EQ(replaced.ratio, 100);
  EXPECT_EQ(replaced.name, "hero");

  const DisplayList& f4 = *t.frames[3].list;
  EXPECT_EQ(Depths(f4), (std::vector<std::uint16_t>{3}));
  EXPECT_EQ(At(f4, 3)->character, 4);
  EXPECT_FALSE(At(f4, 3)->clip_depth);  // the new object has none of the old one's parts

  // A frame that changes nothing shares the list of the frame before.
  EXPECT_EQ(t.frames[4].list, t.frames[3].list);
  EXPECT_NE(t.frames[1].list, t.frames[0].list);
}

TEST(Timeline, LabelsAndBackground) {
  const Bytes main = Concat({ShowFrameTag(), test::LabelTag("intro"), ShowFrameTag(),
                             test::BackgroundTag(0, 128, 255), ShowFrameTag()});
  const Timeline t = Play(main);
  ASSERT_EQ(t.frames.size(), 3u);
  EXPECT_FALSE(t.frames[0].label);
  EXPECT_EQ(t.frames[1].label, "intro");
  EXPECT_EQ(t.frames[2].label, "intro");  // the latest
  EXPECT_EQ(t.frames[1].background, (Colour{255, 255, 255, 255}));
  EXPECT_EQ(t.frames[2].background, (Colour{0, 128, 255, 255}));
  // A timeline without ShowFrame shows what it places, once.
  EXPECT_EQ(Play(PlaceTag({.depth = 1, .id = 1})).frames.size(), 1u);
  EXPECT_EQ(TimelineFrameCount(Tags(main).tags()), 3u);
}

// Sprite 10 (3 frames) moves its depth 1 to x = 0, 20, 40 and holds sprite
// 11 (2 frames) from its first frame on; it is placed on the main
// timeline's frame 2 of 7.
TEST(Timeline, NestedSpritesLoopFromWhereTheyArePlaced) {
  TestSprites sprites;
  sprites.Define(11, Concat({PlaceTag({.depth = 1, .id = 1}), ShowFrameTag(), ShowFrameTag()}));
  sprites.Define(10, Concat({PlaceTag({.depth = 1, .id = 1, .tx = 0}), PlaceTag({.depth = 2, .id = 11}),
                             ShowFrameTag(), PlaceTag({.depth = 1, .move = true, .tx = 20}), ShowFrameTag(),
                             PlaceTag({.depth = 1, .move = true, .tx = 40}), ShowFrameTag()}));
  Bytes main = Concat({ShowFrameTag(), PlaceTag({.depth = 5, .id = 10}), ShowFrameTag()});
  for (int i = 0; i < 5; ++i) test::Append(main, ShowFrameTag());
  const Timeline t = Play(main, sprites);
  ASSERT_EQ(t.frames.size(), 7u);
  EXPECT_TRUE(t.frames[0].list->objects.empty());
  const std::vector<std::uint32_t> outer = {0, 1, 2, 0, 1, 2};
  const std::vector<std::int32_t> x = {0, 20, 40, 0, 20, 40};
  // The inner sprite stands at the same depth as the same character when
  // the outer one loops: the same object, playing on.
  const std::vector<std::uint32_t> inner = {0, 1, 0, 1, 0, 1};
  for (std::size_t f = 1; f < 7; ++f) {
    const DisplayObject& sprite = *At(*t.frames[f].list, 5);
    ASSERT_TRUE(sprite.sprite) << f;
    EXPECT_EQ(sprite.sprite_frame, outer[f - 1]) << f;
    EXPECT_EQ(At(*sprite.sprite, 1)->matrix.translate_x, x[f - 1]) << f;
    const DisplayObject& nested = *At(*sprite.sprite, 2);
    ASSERT_TRUE(nested.sprite) << f;
    EXPECT_EQ(nested.sprite_frame, inner[f - 1]) << f;
  }
  // A character that is no sprite has no list of its own.
  EXPECT_FALSE(At(*At(*t.frames[1].list, 5)->sprite, 1)->sprite);
}

TEST(Timeline, SpritesObeyTheirSimpleActions) {
  using test::DoActionTag;
  TestSprites sprites;
  // Stops on its second frame.
  sprites.Define(20, Concat({ShowFrameTag(), DoActionTag({test::StopAction()}), ShowFrameTag(), ShowFrameTag()}));
  // Its third frame goes back to the first and plays: the third is never shown.
  sprites.Define(21, Concat({ShowFrameTag(), ShowFrameTag(),
                             DoActionTag({test::GotoFrameAction(0), test::PlayAction()}), ShowFrameTag(),
                             ShowFrameTag()}));
  // Its first frame jumps to the label "end" and stops there.
  sprites.Define(22, Concat({DoActionTag({test::GotoLabelAction("end")}), ShowFrameTag(), ShowFrameTag(),
                             test::LabelTag("end"), ShowFrameTag(), ShowFrameTag()}));
  // The main timeline's own actions are not obeyed.
  Bytes main = Concat({PlaceTag({.depth = 1, .id = 20}), PlaceTag({.depth = 2, .id = 21}),
                       PlaceTag({.depth = 3, .id = 22}), DoActionTag({test::StopAction()}), ShowFrameTag()});
  for (int i = 0; i < 5; ++i) test::Append(main, ShowFrameTag());
  const Timeline t = Play(main, sprites);
  ASSERT_EQ(t.frames.size(), 6u);
  const std::vector<std::uint32_t> stopping = {0, 1, 1, 1, 1, 1};
  const std::vector<std::uint32_t> jumping = {0, 1, 0, 1, 0, 1};
  for (std::size_t f = 0; f < 6; ++f) {
    const DisplayList& list = *t.frames[f].list;
    EXPECT_EQ(At(list, 1)->sprite_frame, stopping[f]) << f;
    EXPECT_EQ(At(list, 2)->sprite_frame, jumping[f]) << f;
    EXPECT_EQ(At(list, 3)->sprite_frame, 2u) << f;
  }
  // A sprite that stands still keeps its list; one that plays changes its
  // parent's.
  EXPECT_EQ(At(*t.frames[5].list, 1)->sprite, At(*t.frames[2].list, 1)->sprite);
  EXPECT_NE(t.frames[5].list, t.frames[4].list);
}

TEST(Timeline, AGotoBackwardsRebuildsTheList) {
  TestSprites sprites;
  // Frame 1 places a shape at depth 1, frame 2 one at depth 2, frame 3
  // removes depth 1 and goes back to frame 2: depth 1 is back, as frame 1
  // placed it, and depth 2 as frame 2 did.
  sprites.Define(30, Concat({PlaceTag({.depth = 1, .id = 1, .tx = 10}), ShowFrameTag(),
                             PlaceTag({.depth = 2, .id = 2}), PlaceTag({.depth = 1, .move = true, .tx = 30}),
                             ShowFrameTag(), test::RemoveTag(1),
                             test::DoActionTag({test::GotoFrameAction(1)}), ShowFrameTag()}));
  const Timeline t = Play(Concat({PlaceTag({.depth = 1, .id = 30}), ShowFrameTag(), ShowFrameTag(), ShowFrameTag()}),
                          sprites);
  ASSERT_EQ(t.frames.size(), 3u);
  const DisplayObject& sprite = *At(*t.frames[2].list, 1);
  EXPECT_EQ(sprite.sprite_frame, 1u);
  EXPECT_EQ(Depths(*sprite.sprite), (std::vector<std::uint16_t>{1, 2}));
  EXPECT_EQ(At(*sprite.sprite, 1)->matrix.translate_x, 30);
}

TEST(Timeline, HostileCountsAreBoundedWithNotes) {
  // A sprite that places itself: as deep as the limit, then drawn empty.
  {
    TestSprites sprites;
    sprites.Define(40, Concat({PlaceTag({.depth = 1, .id = 40}), ShowFrameTag()}));
    Limits limits;
    limits.sprite_nesting = 5;
    const Timeline t = Play(Concat({PlaceTag({.depth = 1, .id = 40}), ShowFrameTag()}), sprites, limits);
    int nesting = 0;
    for (const DisplayList* list = t.frames[0].list.get(); !list->objects.empty() && list->objects[0].sprite;
         list = list->objects[0].sprite.get())
      ++nesting;
    EXPECT_EQ(nesting, 5);
    ASSERT_TRUE(NoteOf(t, TimelineNoteKind::kSpritesTooDeep));
    EXPECT_EQ(NoteOf(t, TimelineNoteKind::kSpritesTooDeep)->id, 40);
  }
  // One that places itself twice: a tree of 2^depth objects, cut at the bound.
  {
    TestSprites sprites;
    sprites.Define(41, Concat({PlaceTag({.depth = 1, .id = 41}), PlaceTag({.depth = 2, .id = 41}), ShowFrameTag()}));
    Limits limits;
    limits.frame_objects = 100;
    const Timeline t = Play(Concat({PlaceTag({.depth = 1, .id = 41}), ShowFrameTag(), ShowFrameTag()}), sprites,
                            limits);
    std::function<std::size_t(const DisplayList&)> count = [&](const DisplayList& list) {
      std::size_t n = list.objects.size();
      for (const DisplayObject& o : list.objects)
        if (o.sprite) n += count(*o.sprite);
      return n;
    };
    EXPECT_EQ(count(*t.frames[1].list), 100u);
    ASSERT_TRUE(NoteOf(t, TimelineNoteKind::kTooManyObjects));
  }
  // A sprite at the bound that loops: what it places again is no more than
  // it held.
  {
    TestSprites sprites;
    sprites.Define(44, Concat({PlaceTag({.depth = 1, .id = 1}), PlaceTag({.depth = 2, .id = 1}), ShowFrameTag(),
                               ShowFrameTag()}));
    Limits limits;
    limits.frame_objects = 3;
    const Timeline t =
        Play(Concat({PlaceTag({.depth = 1, .id = 44}), ShowFrameTag(), ShowFrameTag(), ShowFrameTag()}), sprites, limits);
    EXPECT_FALSE(NoteOf(t, TimelineNoteKind::kTooManyObjects));
    EXPECT_EQ(At(*t.frames[2].list, 1)->sprite->objects.size(), 2u);
  }
  // Two frames that go to each other: bounded jumps, a note.
  {
    TestSprites sprites;
    sprites.Define(42, Concat({test::DoActionTag({test::GotoFrameAction(1)}), ShowFrameTag(),
                               test::DoActionTag({test::GotoFrameAction(0)}), ShowFrameTag()}));
    const Timeline t = Play(Concat({PlaceTag({.depth = 1, .id = 42}), ShowFrameTag()}), sprites);
    ASSERT_TRUE(NoteOf(t, TimelineNoteKind::kTooManyJumps));
    EXPECT_EQ(NoteOf(t, TimelineNoteKind::kTooManyJumps)->id, 42);
  }
  // A placement cut short is passed over, the rest played; a mask whose
  // clip depth lies below its own depth is noted; a sprite's tags that
  // break off are played as far as they go.
  {
    TestSprites sprites;
    sprites.Define(43, Concat({PlaceTag({.depth = 1, .id = 1}), ShowFrameTag(), test::TagHeader(1, 40)}));
    const Bytes cut = Concat({test::TagHeader(26, 3), test::U8(0x02), test::U16(1)});
    const Timeline t = Play(Concat({cut, PlaceTag({.depth = 9, .id = 1, .clip_depth = 4}),
                                    PlaceTag({.depth = 2, .id = 43}), ShowFrameTag()}),
                            sprites);
    EXPECT_EQ(Depths(*t.frames[0].list), (std::vector<std::uint16_t>{2, 9}));
    ASSERT_TRUE(NoteOf(t, TimelineNoteKind::kTagUnreadable));
    EXPECT_EQ(NoteOf(t, TimelineNoteKind::kTagUnreadable)->id, 26);
    ASSERT_TRUE(NoteOf(t, TimelineNoteKind::kClipDepthBelowDepth));
    EXPECT_EQ(NoteOf(t, TimelineNoteKind::kClipDepthBelowDepth)->id, 9);
    EXPECT_TRUE(NoteOf(t, TimelineNoteKind::kSpriteBrokenOff));
    EXPECT_EQ(At(*t.frames[0].list, 2)->sprite->objects.size(), 1u);
  }
}

}  // namespace
}  // namespace quarrimo
