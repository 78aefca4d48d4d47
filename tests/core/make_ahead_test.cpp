// SPDX-License-Identifier: GPL-3.0-or-later
// Making items ahead of their saving: what is in the making at once stays
// within the memory given, one item is always made whatever it takes, and
// items the saving passes over (their files were there) are let go.

#include "cli/make_ahead.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "extract/item.h"

namespace quarrimo {
namespace {

// A made item of `cost` bytes, each its own number.
class SizedRecipe : public BytesRecipe {
 public:
  SizedRecipe(std::uint64_t cost, std::uint8_t value) : cost_(cost), value_(value) {}
  Bytes Make() const override { return Bytes(static_cast<std::size_t>(cost_), value_); }
  std::uint64_t MakingCost() const override { return cost_; }

 private:
  std::uint64_t cost_;
  std::uint8_t value_;
};

std::vector<Item> ItemsOf(const std::vector<std::uint64_t>& costs) {
  std::vector<Item> items;
  for (std::size_t i = 0; i < costs.size(); ++i)
    items.push_back(Item{std::to_string(i) + ".PNG", ItemKind::kPng,
                         ItemBytes::Deferred(std::make_shared<SizedRecipe>(costs[i], static_cast<std::uint8_t>(i))),
                         {}, {}});
  return items;
}

TEST(MakeAheadTest, WhatIsInTheMakingStaysWithinItsMemory) {
  struct Case {
    const char* name;
    std::vector<std::uint64_t> costs;
    std::uint64_t memory;
    std::uint64_t most;  // the peak it may reach
  };
  const Case cases[] = {
      {"small items, two at a time", std::vector<std::uint64_t>(40, 3), 7, 6},
      {"one item larger than the memory is still made, alone", {3, 3, 100, 3, 3}, 7, 100},
      {"room for everything", std::vector<std::uint64_t>(40, 1), 1000, 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<Item> items = ItemsOf(c.costs);
    MakeAhead ahead(items, 4, 16, c.memory);
    for (std::size_t i = 0; i < items.size(); ++i) {
      std::vector<Problem> notices;
      const Bytes bytes = ahead.Take(i, notices);
      ASSERT_EQ(bytes.size(), c.costs[i]);
      EXPECT_EQ(bytes.front(), static_cast<std::uint8_t>(i));
    }
    EXPECT_LE(ahead.PeakCost(), c.most);
  }
}

// Items not taken are let go; otherwise what they hold would stop the
// making of the rest and the saving would wait for ever.
TEST(MakeAheadTest, ItemsPassedOverFreeTheirMemory) {
  const std::vector<Item> items = ItemsOf(std::vector<std::uint64_t>(30, 4));
  MakeAhead ahead(items, 2, 8, 9);
  for (std::size_t i = 0; i < items.size(); i += 3) {
    std::vector<Problem> notices;
    EXPECT_EQ(ahead.Take(i, notices).size(), 4u);
  }
  EXPECT_LE(ahead.PeakCost(), 8u);
}

}  // namespace
}  // namespace quarrimo
