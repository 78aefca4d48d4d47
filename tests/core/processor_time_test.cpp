// SPDX-License-Identifier: GPL-3.0-or-later
// The processor time one item may take: work stopped past its limit, the
// limits of nested work each counting their own time, and an item's making
// abandoned with the problem that names the limit.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "extract/item_bytes.h"
#include "extract/problem_codes.h"
#include "platform/processor_time.h"

namespace quarrimo {
namespace {

// Spends `ms` of the thread's processor time, looking at its limit between
// steps as an inflater does.
void Burn(std::uint64_t ms) {
  const std::uint64_t until = ThreadProcessorNanos() + ms * 1'000'000;
  volatile std::uint64_t sum = 0;
  while (ThreadProcessorNanos() < until) {
    for (int i = 0; i < 10000; ++i) sum = sum + static_cast<std::uint64_t>(i);
    CheckProcessorTime();
  }
}

TEST(ProcessorTime, WorkPastItsLimitStopsAndNestedWorkCountsOnlyForItself) {
  EXPECT_NO_THROW(Burn(20)) << "without a limit nothing stops";
  const ProcessorTimeLimit movie(200);
  CheckProcessorTime();  // the movie's own work has begun
  {
    const ProcessorTimeLimit picture(100);
    try {
      Burn(150);
      ADD_FAILURE() << "not stopped";
    } catch (const ProcessorTimeExceeded& e) {
      EXPECT_EQ(e.most_ms(), 100u);
    }
  }
  {
    const ProcessorTimeLimit sound(1000);
    EXPECT_NO_THROW(Burn(150));
  }
  // The 250 ms spent inside were the picture's and the sound's.
  EXPECT_NO_THROW(Burn(100));
  EXPECT_THROW(Burn(300), ProcessorTimeExceeded);
}

class SlowRecipe : public BytesRecipe {
 public:
  Bytes Make() const override {
    Burn(200);
    return Bytes(4, 0x11);
  }
};

TEST(ProcessorTime, AnItemMadePastItsLimitIsAbandonedWithTheProblemNamingIt) {
  const ItemBytes slow = ItemBytes::Deferred(std::make_shared<SlowRecipe>());
  try {
    MakeWithin(slow, 20, nullptr);
    ADD_FAILURE() << "made";
  } catch (const ProblemError& e) {
    EXPECT_EQ(e.problem().code, LimitCode::kItemTooSlow);
    EXPECT_EQ(e.problem().figures.most, 20u);
  }
  EXPECT_EQ(MakeWithin(slow, 0, nullptr).size(), 4u) << "0: no limit";
}

}  // namespace
}  // namespace quarrimo
