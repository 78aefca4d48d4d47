// The resource catalogue: reset, the steps of adding an item, lookup.

#include <gtest/gtest.h>

#include "extract/catalogue.h"
#include "jpeg_fixtures.h"

namespace quarrimo {
namespace {

std::unique_ptr<MemoryStream> Stream(std::vector<std::uint8_t> bytes) {
  return std::make_unique<MemoryStream>(std::move(bytes));
}

void AddSound(Catalogue& c, std::string_view kind, std::vector<std::uint8_t> bytes) {
  c.SetEntry(c.SoundCounter, kind);
  c.StoreSound(Stream(std::move(bytes)));
  c.AdvanceSound();
}

void AddBitmap(Catalogue& c, std::vector<std::uint8_t> bytes) {
  c.StoreBitmap(Stream(std::move(bytes)));
  c.SetEntry(c.BitmapCounter, "bmp");
  c.AdvanceBitmap();
}

void AddJpeg(Catalogue& c, std::vector<std::uint8_t> bytes) {
  auto image = std::make_unique<JpegImage>();
  image->LoadFromBytes(bytes);
  c.StoreJpeg(std::move(image));
  c.SetEntry(c.JpegCounter, "jpg");
  c.AdvanceJpeg();
}

TEST(Catalogue, EntriesLeadToTheirObjectsByKind) {
  Catalogue c;
  const std::vector<std::uint8_t> jpeg = test::EncodeJpeg(test::TestPicture(8, 8));
  AddJpeg(c, jpeg);
  AddSound(c, "MP3", {1, 2, 3});
  AddBitmap(c, {'B', 'M'});
  AddSound(c, "", {9});
  AddSound(c, "WAV", {4});

  EXPECT_EQ(c.ItemCounter, 6);
  EXPECT_EQ(c.JpegCounter, 2);
  EXPECT_EQ(c.BitmapCounter, 2);
  EXPECT_EQ(c.SoundCounter, 4);
  EXPECT_EQ(c.ItemCounter - 1, (c.JpegCounter - 1) + (c.BitmapCounter - 1) + (c.SoundCounter - 1));

  struct Expect {
    std::int32_t slot;
    const char* kind;
    std::optional<std::vector<std::uint8_t>> saved;
  };
  const Expect expected[] = {{1, "jpg", jpeg},
                             {1, "MP3", std::vector<std::uint8_t>{1, 2, 3}},
                             {1, "bmp", std::vector<std::uint8_t>{'B', 'M'}},
                             {2, "", std::nullopt},
                             {3, "WAV", std::vector<std::uint8_t>{4}}};
  for (std::size_t line = 0; line < std::size(expected); ++line) {
    const ResourceItem* item = c.Entry(line);
    ASSERT_NE(item, nullptr) << line;
    EXPECT_EQ(item->SlotNumber, expected[line].slot) << line;
    EXPECT_EQ(item->Kind, expected[line].kind) << line;
    const auto saved = c.SavedBytes(*item);
    ASSERT_EQ(saved.has_value(), expected[line].saved.has_value()) << line;
    if (saved) {
      EXPECT_EQ(std::vector<std::uint8_t>(saved->begin(), saved->end()), *expected[line].saved) << line;
    }
  }
  EXPECT_EQ(c.Entry(5), nullptr);
}

TEST(Catalogue, ResetLeavesNothingOfTheEarlierMovieReachable) {
  Catalogue c;
  for (int i = 0; i < 5; ++i) AddSound(c, "WAV", {static_cast<std::uint8_t>(i)});
  c.Reset();
  EXPECT_EQ(c.ItemCounter, 1);
  EXPECT_EQ(c.SoundCounter, 1);
  EXPECT_EQ(c.Entry(0), nullptr);
  AddSound(c, "MP3", {42});
  AddSound(c, "MP3", {43});
  EXPECT_EQ(c.ItemCount(), 2u);
  EXPECT_EQ(c.Entry(2), nullptr);  // entry 3 of the earlier movie is gone from view
  EXPECT_EQ((*c.SavedBytes(*c.Entry(1)))[0], 43);
}

TEST(Catalogue, KindsAreComparedExactly) {
  Catalogue c;
  AddSound(c, "mp3", {1});
  AddSound(c, "WAVE", {2});  // kept to 3 characters: "WAV"
  EXPECT_FALSE(c.SavedBytes(*c.Entry(0)).has_value());
  EXPECT_EQ(c.Entry(1)->Kind, "WAV");
  EXPECT_TRUE(c.SavedBytes(*c.Entry(1)).has_value());
}

TEST(Catalogue, GrowsPastTheOldFixedCapacities) {
  Catalogue c;
  for (int i = 0; i < 1000; ++i) AddSound(c, "WAV", {static_cast<std::uint8_t>(i)});
  for (int i = 0; i < 300; ++i) AddBitmap(c, {static_cast<std::uint8_t>(i)});
  EXPECT_EQ(c.ItemCount(), 1300u);
  EXPECT_EQ((*c.SavedBytes(*c.Entry(999)))[0], static_cast<std::uint8_t>(999));
  EXPECT_EQ((*c.SavedBytes(*c.Entry(1299)))[0], static_cast<std::uint8_t>(299));
  EXPECT_EQ(c.Entry(1299)->SlotNumber, 300);
}

}  // namespace
}  // namespace quarrimo
