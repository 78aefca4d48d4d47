// SPDX-License-Identifier: GPL-3.0-or-later
// Cancelling an open: the front end's answer ends it with a `cancelled`
// problem wherever the work stands (the walk between tags, a movie's
// compressed body, a bitmap's data being inflated), keeping what was found
// before; without a front end that cancels nothing changes. And the
// cancellation's own rules: asked at most once an interval, sticky, and a
// making that is cancelled ends with the problem.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "extract/catalogue.h"
#include "extract/extractor.h"
#include "extract/item_bytes.h"
#include "extract/problem_codes.h"
#include "platform/cancellation.h"
#include "recording_front_end.h"
#include "swf/tag.h"
#include "swf_builder.h"

namespace quarrimo {
namespace {

using test::Bytes;
using test::Concat;
using test::SwfBuilder;
using test::U16;
using test::U8;

// A front end whose user cancels once `after_items` items are listed.
class CancellingFrontEnd : public test::RecordingFrontEnd {
 public:
  explicit CancellingFrontEnd(std::size_t after_items) : after_items_(after_items) {}
  bool KeepGoing() override {
    ++questions;
    return lines.size() < after_items_;
  }
  int questions = 0;

 private:
  std::size_t after_items_;
};

// A bitmap of one pixel: "<id>.BMP".
Bytes SmallBitmap(std::uint16_t id) {
  return Concat({U16(id), U8(5), U16(1), U16(1), test::ZlibCompress(Bytes{0xFF, 0x10, 0x20, 0x30})});
}

// A bitmap of 2000 × 1000 zero rows whose data fails its checksum only at
// its very end: each is inflated whole (some tens of milliseconds) to be
// refused as corrupt.
Bytes SlowCorruptBitmap(std::uint16_t id) {
  static const Bytes data = [] {
    Bytes rows = test::ZlibCompress(Bytes(std::size_t{2000} * 4 * 1000, 0), 9);
    rows.back() ^= 0xFF;  // the Adler-32 of the rows
    return rows;
  }();
  return Concat({U16(id), U8(5), U16(2000), U16(1000), data});
}

Limits TestLimits() {
  Limits limits;
  limits.memory = std::uint64_t{1} << 30;
  return limits;
}

TEST(Cancellation, AnOpenCancelledAtOnceEndsWithTheProblemWhereverItStands) {
  SwfBuilder movie;
  movie.Tag(20, SmallBitmap(1)).Tag(20, SmallBitmap(2));
  movie.End();
  struct Case {
    const char* name;
    Bytes file;
    bool walked;  // the header was read and the walk began
  };
  const Case cases[] = {
      {"plain: before the first tag", movie.Fws(), true},
      {"zlib: the body is inflated whole, then the first tag", movie.Cws(), true},
      {"LZMA: while the body is decoded", movie.Zws(), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CancellingFrontEnd ui(0);
    Catalogue catalogue;
    SwfExtractor extractor(catalogue, ui, TestLimits());
    EXPECT_EQ(extractor.ExtractSwfFromBytes(c.file), c.walked);
    EXPECT_TRUE(ui.lines.empty());
    EXPECT_EQ(ui.codes(), std::vector<ProblemCode>{LimitCode::kCancelled});
    EXPECT_EQ(ui.questions, 1) << "asked once, then it stays cancelled";
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, "已取消打开这部影片，已列出之前找到的资源，其余部分已跳过");
  }
}

TEST(Cancellation, AnOpenCancelledInTheMiddleKeepsWhatItFoundAndGoesNoFurther) {
  SwfBuilder movie;
  for (std::uint16_t id = 1; id <= 3; ++id) movie.Tag(20, SmallBitmap(id));
  // Enough work after the third item for the question to come round again
  // (it is asked every few tens of milliseconds) inside a bitmap's data.
  for (std::uint16_t id = 10; id < 30; ++id) movie.LongTag(20, SlowCorruptBitmap(id));
  movie.Tag(20, SmallBitmap(4)).End();
  const Bytes file = movie.Fws();

  CancellingFrontEnd ui(3);
  Catalogue catalogue;
  SwfExtractor extractor(catalogue, ui, TestLimits());
  EXPECT_TRUE(extractor.ExtractSwfFromBytes(file));
  EXPECT_EQ(ui.lines, (std::vector<std::string>{"1.BMP", "2.BMP", "3.BMP"}));
  ASSERT_FALSE(ui.problems.empty());
  const Problem& last = ui.problems.back();
  EXPECT_EQ(last.code, LimitCode::kCancelled);
  EXPECT_FALSE(last.tag) << "the open's problem, not one bitmap's";
  // The bitmaps refused before the question came round are still told; the
  // one it came round in is not.
  EXPECT_LT(ui.problems.size(), 21u);
  for (std::size_t i = 0; i + 1 < ui.problems.size(); ++i)
    EXPECT_EQ(ui.problems[i].code, MediaCode::kBitmapDataCorrupt);
  EXPECT_EQ(ui.progress.back(), 0) << "the bar is back at 0";

  // A front end that never cancels (the command line's) walks it all.
  test::RecordingFrontEnd whole;
  SwfExtractor again(catalogue, whole, TestLimits());
  EXPECT_TRUE(again.ExtractSwfFromBytes(file));
  EXPECT_EQ(whole.lines.size(), 4u);
  EXPECT_EQ(whole.problems.size(), 20u);
}

TEST(Cancellation, TheQuestionIsAskedOnceAnIntervalAndItsNoStays) {
  EXPECT_NO_THROW(CheckCancelled()) << "no scope: nothing to cancel";
  int asked = 0;
  bool go_on = true;
  const CancelScope scope([&] { return ++asked, go_on; }, std::chrono::milliseconds(30));
  for (int i = 0; i < 1000; ++i) CheckCancelled();
  EXPECT_EQ(asked, 1) << "the first look asks, the next ones within the interval do not";
  std::this_thread::sleep_for(std::chrono::milliseconds(40));
  go_on = false;
  EXPECT_THROW(CheckCancelled(), WorkCancelled);
  EXPECT_EQ(asked, 2);
  go_on = true;
  EXPECT_THROW(CheckCancelled(), WorkCancelled) << "once cancelled, always";
  EXPECT_TRUE(scope.cancelled());
  {
    // Work started inside is asked for itself (a preview made during a walk).
    const CancelScope inner([] { return true; });
    EXPECT_NO_THROW(CheckCancelled());
  }
  EXPECT_THROW(CheckCancelled(), WorkCancelled);
}

class InflatingRecipe : public BytesRecipe {
 public:
  Bytes Make() const override {
    CheckCancelled();  // as the inflaters look
    return Bytes(4, 0x11);
  }
};

TEST(Cancellation, AnItemWhoseMakingIsCancelledEndsWithTheProblem) {
  const ItemBytes item = ItemBytes::Deferred(std::make_shared<InflatingRecipe>());
  const CancelScope scope([] { return false; });
  try {
    MakeWithin(item, 0, nullptr);
    ADD_FAILURE() << "made";
  } catch (const ProblemError& e) {
    EXPECT_EQ(e.problem().code, LimitCode::kCancelled);
    EXPECT_EQ(ProblemText(Problem(LimitCode::kCancelled).Of(7).AtTag(Code(TagCode::kDefineBitsJpeg3))),
              "已取消制作图片 7");
  }
}

}  // namespace
}  // namespace quarrimo
