// SPDX-License-Identifier: GPL-3.0-or-later
// Items as pieces of the movie: the bytes come out in order whatever the
// pieces, items outlive the extractor and the walk that made them, and a
// movie is kept in memory only when its items take a good part of it.

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <vector>

#include "extract/catalogue.h"
#include "extract/item_bytes.h"
#include "recording_front_end.h"
#include "sound_support.h"
#include "extract/extractor.h"
#include "swf_builder.h"

namespace quarrimo {
namespace {

using test::Bytes;
using test::Concat;
using test::Repeat;

TEST(ItemBytes, PiecesJoinInOrderAndDetachKeepsThem) {
  auto source = std::make_shared<const Bytes>(Bytes{1, 2, 3, 4, 5, 6, 7, 8});
  const ByteView all(*source);
  ItemBytes bytes(source, all, {all.subspan(5, 2), all.subspan(0, 0), all.subspan(1, 3), all.subspan(7, 1)});
  EXPECT_TRUE(bytes.Borrowed());
  EXPECT_EQ(bytes.Size(), 6u);
  EXPECT_EQ(bytes.Pieces().size(), 3u) << "empty pieces are dropped";
  const ByteView joined = bytes.Contiguous();
  EXPECT_EQ(Bytes(joined.begin(), joined.end()), (Bytes{6, 7, 2, 3, 4, 8}));

  ItemBytes single(source, all, {all.subspan(2, 3)});
  EXPECT_EQ(single.Contiguous().data(), source->data() + 2) << "one piece is read where it lies";
  single.Detach();
  source.reset();  // the item no longer needs the buffer
  EXPECT_FALSE(single.Borrowed());
  EXPECT_EQ(Bytes(single.Contiguous().begin(), single.Contiguous().end()), (Bytes{3, 4, 5}));
}

TEST(ItemBytes, RefusesAPieceOutsideItsBuffer) {
  auto source = std::make_shared<const Bytes>(Bytes(16, 0));
  const Bytes elsewhere(4, 0);
  EXPECT_THROW(ItemBytes(source, *source, {ByteView(elsewhere)}), std::logic_error);
  EXPECT_THROW(ItemBytes(source, *source, {ByteView(source->data() + 12, 8)}), std::logic_error);
  EXPECT_THROW(ItemBytes(nullptr, *source, {}), std::logic_error);
}

struct Walked {
  Catalogue catalogue;
  std::vector<std::string> lines;
};

// The extractor and the movie's own buffer are gone when this returns.
std::unique_ptr<Walked> Walk(const Bytes& movie) {
  auto w = std::make_unique<Walked>();
  test::RecordingFrontEnd ui;
  {
    SwfExtractor extractor(w->catalogue, ui);
    EXPECT_TRUE(extractor.ExtractSwfFromBytes(movie));
  }
  w->lines = ui.lines;
  return w;
}

TEST(ItemBytes, ItemsOutliveTheWalkAndKeepTheMovieOnlyWhenWorthIt) {
  const Bytes sound = Repeat(0x5A, 3000);
  const Bytes stream_block = Repeat(0xA5, 2000);
  const auto movie = [&](std::size_t filler) {
    return test::SwfBuilder()
        .Tag(14, test::DefineSoundBody(1, 2, sound))
        .Tag(18, test::StreamHeadBody(2))
        .Tag(19, test::BlockBody(stream_block))
        .Tag(19, test::BlockBody(stream_block))
        .LongTag(2, Repeat(0, filler))  // a shape nobody extracts
        .End()
        .Cws();
  };
  for (const std::size_t filler : {std::size_t{100}, std::size_t{200000}}) {
    SCOPED_TRACE("filler " + std::to_string(filler));
    const auto w = Walk(movie(filler));
    ASSERT_EQ(w->lines, (std::vector<std::string>{"1.MP3", "0.MP3"}));
    const ItemBytes& event = w->catalogue.Entry(0)->bytes;
    const ItemBytes& streamed = w->catalogue.Entry(1)->bytes;
    // Where the items take most of the movie they still point into it;
    // otherwise each has a copy of its own and the movie is gone.
    EXPECT_EQ(event.Borrowed(), filler < 1000);
    EXPECT_EQ(streamed.Borrowed(), filler < 1000);
    const ByteView saved = streamed.Contiguous();
    EXPECT_EQ(Bytes(saved.begin(), saved.end()), Concat({stream_block, stream_block}));
    Bytes joined;
    for (const ByteView p : event.Pieces()) joined.insert(joined.end(), p.begin(), p.end());
    EXPECT_EQ(joined, Concat({test::U8(test::FormatByte(2)), test::U32(0), sound}));
  }
}

}  // namespace
}  // namespace quarrimo
