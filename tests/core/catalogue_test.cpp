// SPDX-License-Identifier: GPL-3.0-or-later
// The resource catalogue and its items: order, lookup, reset, the kinds.

#include <gtest/gtest.h>

#include "extract/catalogue.h"

namespace quarrimo {
namespace {

// Checks that the catalogue hands items back in the order added, gives null past the last one, and
// counts from zero again after a reset. Each test fills its own catalogue with small items whose
// bytes are given outright, so no movie is parsed.
Item Owned(std::string line, ItemKind kind, std::vector<std::uint8_t> bytes) {
  return Item{std::move(line), kind, ItemBytes(std::move(bytes)), {}};
}

TEST(Catalogue, LineIIsItemIInTheOrderAdded) {
  Catalogue c;
  c.Add(Owned("3a6.JPG", ItemKind::kJpeg, {0xFF, 0xD8}));
  c.Add(Owned("5.MP3", ItemKind::kMp3, {1, 2, 3}));
  c.Add(Owned("9", ItemKind::kNone, {9}));
  ASSERT_EQ(c.ItemCount(), 3u);
  EXPECT_EQ(c.Entry(0)->line, "3a6.JPG");
  EXPECT_EQ(c.Entry(1)->line, "5.MP3");
  EXPECT_EQ(c.Entry(2)->Kind(), "");
  EXPECT_FALSE(c.Entry(2)->Saveable());
  EXPECT_EQ(c.Entry(3), nullptr);
  // Comparing addresses shows that both ways of access reach the same stored item, not equal
  // copies.
  EXPECT_EQ(&c.ResourceItems()[1], c.Entry(1));
}

TEST(Catalogue, ResetLeavesNothingOfTheEarlierMovieReachable) {
  Catalogue c;
  // Five items, more than the two added after the reset, so index 2 was once filled and its null
  // below means something.
  for (int i = 0; i < 5; ++i) c.Add(Owned("x", ItemKind::kWav, {static_cast<std::uint8_t>(i)}));
  c.Reset();
  EXPECT_EQ(c.Entry(0), nullptr);
  c.Add(Owned("a", ItemKind::kMp3, {42}));
  c.Add(Owned("b", ItemKind::kMp3, {43}));
  EXPECT_EQ(c.ItemCount(), 2u);
  EXPECT_EQ(c.Entry(2), nullptr);  // entry 3 of the earlier movie is gone from view
  // The earlier item at index 1 held the byte 1, so 43 proves the new one is read.
  EXPECT_EQ(c.Entry(1)->bytes.Contiguous()[0], 43);
}

TEST(Catalogue, KindTextsAreTheListsAndTheSavedFilesExtensions) {
  // Letter case counts here: the sounds' texts are upper case, the pictures' lower.
  const std::pair<ItemKind, const char*> cases[] = {
      {ItemKind::kJpeg, "jpg"}, {ItemKind::kPng, "png"}, {ItemKind::kGif, "gif"}, {ItemKind::kBitmap, "bmp"},
      {ItemKind::kWav, "WAV"},  {ItemKind::kMp3, "MP3"}, {ItemKind::kNone, ""}};
  for (const auto& [kind, text] : cases) EXPECT_EQ(KindText(kind), text);
}

}  // namespace
}  // namespace quarrimo
