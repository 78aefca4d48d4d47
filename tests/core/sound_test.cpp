// SPDX-License-Identifier: GPL-3.0-or-later
// Event sounds and streaming sound: which items a movie's sound tags make,
// their lines and kinds, and the bytes they hold.

#include <gtest/gtest.h>

#include <numeric>

#include "sound_support.h"

namespace quarrimo {
namespace {

using test::BlockBody;
using test::Bytes;
using test::Concat;
using test::DefineSoundBody;
using test::Repeat;
using test::SoundWalk;
using test::StreamHeadBody;
using test::SwfBuilder;
using test::U16;
using test::WalkSounds;

// Both head codes take the same StreamHeadBody, and the cases mix them freely because a stream
// must come out the same under either one.
constexpr std::uint16_t kDefineSound = 14;
constexpr std::uint16_t kHead = 18;
constexpr std::uint16_t kHead2 = 45;
constexpr std::uint16_t kBlock = 19;
constexpr std::uint16_t kSprite = 39;

// Ten bytes of sound data make a 17-byte DefineSound body and a 15-byte item.
const Bytes kData = Repeat(0x5A, 10);
// The 17-byte body less its 2-byte id: 1 format byte, 4 bytes of sample count and the 10 bytes of
// kData. It must change together with the length of kData.
constexpr std::size_t kEventItemSize = 15;

// Each block gets a fill value of its own, so a byte comparison shows a lost, repeated or swapped
// block. With the 4 bytes BlockBody puts in front, the default makes a 104-byte block that adds
// 100 bytes to its stream.
Bytes Payload(std::uint8_t fill, std::size_t n = 100) { return Repeat(fill, n); }

// One row of the expected list. An empty kind goes with a line that has no extension, which is how
// an item looks when no format was recognised before it.
struct Expected {
  std::string line;
  std::string kind;
  std::size_t size;
};

// The size assertions guard the indexing in the two loops. When one fails it leaves only this
// function, so the caller's loop still goes on to its next case; the name in each message tells
// which case broke.
void ExpectItems(const SoundWalk& w, const std::vector<Expected>& expected, const std::string& name) {
  ASSERT_EQ(w.items.size(), expected.size()) << name;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(w.items[i].line, expected[i].line) << name << ", line " << i;
    EXPECT_EQ(w.items[i].kind, expected[i].kind) << name << ", line " << i;
    EXPECT_EQ(w.items[i].bytes.size(), expected[i].size) << name << ", line " << i;
  }
  // The front end heard every item's line, in order.
  ASSERT_EQ(w.lines.size(), expected.size()) << name;
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(w.lines[i], expected[i].line) << name;
}

// Sizes are enough in this table, since the tests below compare the bytes themselves. In the
// sprite cases the nested tags are put together by hand, so each length given to TagHeader has to
// match the body after it: 17 for the sound, 6 for an MP3 head, 4 for an ADPCM head and 8 for a
// block with 4 bytes of payload.
TEST(Sounds, WellFormedMovies) {
  // The movie stays a builder here and becomes bytes only in the loop below, so each case has to
  // end its own tag list with End().
  struct Case {
    std::string name;
    SwfBuilder movie;
    std::vector<Expected> expected;
  };
  // An event item is named by its id, a stream by a running number from 0 that moves on only when
  // a stream had payload. Event items are listed at their tag, streams when the next head or End
  // closes them. An unrecognised format keeps the last extension of its own sort: with MP3 event
  // 3, then a block, an ADPCM head and event 4 of format 7, the list is 3.MP3, 0 and 4.MP3. The
  // block has no extension because no head came before it, and event 4 ignores the ADPCM head.
  const Case cases[] = {
      {"no sound tags", SwfBuilder().Tag(9, Bytes{0, 0, 0}).End(), {}},
      {"two event sounds: MP3 then uncompressed/ADPCM",
       SwfBuilder().Tag(kDefineSound, DefineSoundBody(3, 2, kData)).Tag(kDefineSound, DefineSoundBody(4, 1, kData)).End(),
       {{"3.MP3", "MP3", kEventItemSize}, {"4.WAV", "WAV", kEventItemSize}}},
      {"format code 0 is WAV", SwfBuilder().Tag(kDefineSound, DefineSoundBody(65535, 0, kData)).End(),
       {{"65535.WAV", "WAV", kEventItemSize}}},
      {"unrecognised format code first: id alone, empty kind",
       SwfBuilder().Tag(kDefineSound, DefineSoundBody(9, 6, kData)).End(), {{"9", "", kEventItemSize}}},
      {"unrecognised format code after an MP3 keeps MP3",
       SwfBuilder().Tag(kDefineSound, DefineSoundBody(3, 2, kData)).Tag(kDefineSound, DefineSoundBody(9, 6, kData)).End(),
       {{"3.MP3", "MP3", kEventItemSize}, {"9.MP3", "MP3", kEventItemSize}}},
      {"smallest DefineSound: 7 bytes, empty sound data",
       SwfBuilder().Tag(kDefineSound, DefineSoundBody(2, 0, {})).End(), {{"2.WAV", "WAV", 5}}},
      {"head, three 104-byte blocks, End",
       SwfBuilder()
           .Tag(kHead, StreamHeadBody(2))
           .Tag(kBlock, BlockBody(Payload(1)))
           .Tag(kBlock, BlockBody(Payload(2)))
           .Tag(kBlock, BlockBody(Payload(3)))
           .End(),
       {{"0.MP3", "MP3", 300}}},
      {"MP3 stream closed by an ADPCM head, that one by End",
       SwfBuilder()
           .Tag(kHead, StreamHeadBody(2))
           .Tag(kBlock, BlockBody(Payload(1)))
           .Tag(kBlock, BlockBody(Payload(2)))
           .Tag(kHead2, StreamHeadBody(1))
           .Tag(kBlock, BlockBody(Payload(3, 50)))
           .End(),
       {{"0.MP3", "MP3", 200}, {"1.WAV", "WAV", 50}}},
      {"unrecognised stream format after an MP3 head keeps MP3",
       SwfBuilder()
           .Tag(kHead2, StreamHeadBody(2))
           .Tag(kBlock, BlockBody(Payload(1)))
           .Tag(kHead2, StreamHeadBody(6))
           .Tag(kBlock, BlockBody(Payload(2)))
           .End(),
       {{"0.MP3", "MP3", 100}, {"1.MP3", "MP3", 100}}},
      {"head without blocks: no item, numbering stays at 0",
       SwfBuilder()
           .Tag(kHead, StreamHeadBody(2))
           .Tag(kHead, StreamHeadBody(1))
           .Tag(kBlock, BlockBody(Payload(1)))
           .End(),
       {{"0.WAV", "WAV", 100}}},
      {"head alone before End", SwfBuilder().Tag(kHead2, StreamHeadBody(2)).End(), {}},
      {"blocks before any head, closed by End",
       SwfBuilder().Tag(kBlock, BlockBody(Payload(1))).Tag(kBlock, BlockBody(Payload(2))).End(),
       {{"0", "", 200}}},
      {"blocks before any head, closed by the first head",
       SwfBuilder()
           .Tag(kBlock, BlockBody(Payload(1)))
           .Tag(kHead, StreamHeadBody(2))
           .Tag(kBlock, BlockBody(Payload(2)))
           .End(),
       {{"0", "", 100}, {"1.MP3", "MP3", 100}}},
      {"event and stream extensions are kept apart",
       SwfBuilder()
           .Tag(kDefineSound, DefineSoundBody(3, 2, kData))
           .Tag(kBlock, BlockBody(Payload(1)))
           .Tag(kHead, StreamHeadBody(1))
           .Tag(kDefineSound, DefineSoundBody(4, 7, kData))
           .End(),
       {{"3.MP3", "MP3", kEventItemSize}, {"0", "", 100}, {"4.MP3", "MP3", kEventItemSize}}},
      {"blocks of 4 bytes and fewer add nothing",
       SwfBuilder()
           .Tag(kHead, StreamHeadBody(2))
           .Tag(kBlock, {})
           .Tag(kBlock, Bytes{1})
           .Tag(kBlock, Bytes{1, 2, 3})
           .Tag(kBlock, BlockBody({}))
           .End(),
       {}},
      {"short blocks among full ones",
       SwfBuilder()
           .Tag(kHead, StreamHeadBody(2))
           .Tag(kBlock, BlockBody({}))
           .Tag(kBlock, BlockBody(Payload(1)))
           .Tag(kBlock, Bytes{1, 2})
           .Tag(kBlock, BlockBody(Payload(2, 1)))
           .End(),
       {{"0.MP3", "MP3", 101}}},
      {"an event sound between stream blocks is listed before the stream",
       SwfBuilder()
           .Tag(kHead, StreamHeadBody(2))
           .Tag(kBlock, BlockBody(Payload(1)))
           .Tag(kDefineSound, DefineSoundBody(7, 1, kData))
           .Tag(kBlock, BlockBody(Payload(2)))
           .End(),
       {{"7.WAV", "WAV", kEventItemSize}, {"0.MP3", "MP3", 200}}},
      {"sound tags inside a sprite yield nothing",
       SwfBuilder()
           .Tag(kSprite, Concat({U16(1), U16(1), test::TagHeader(kDefineSound, 17), DefineSoundBody(5, 2, kData),
                                 test::TagHeader(kHead, 6), StreamHeadBody(2), test::TagHeader(kBlock, 8),
                                 BlockBody(Payload(1, 4)), U16(0)}))
           .End(),
       {}},
      {"stream open at the sprite is still closed at End",
       SwfBuilder()
           .Tag(kHead, StreamHeadBody(2))
           .Tag(kBlock, BlockBody(Payload(1)))
           .Tag(kSprite, Concat({U16(1), U16(1), test::TagHeader(kHead, 4), StreamHeadBody(1), U16(0)}))
           .Tag(kBlock, BlockBody(Payload(2)))
           .End(),
       {{"0.MP3", "MP3", 200}}},
      {"sound tags in the long header form",
       SwfBuilder()
           .LongTag(kHead, StreamHeadBody(1))
           .LongTag(kBlock, BlockBody(Payload(1)))
           .LongTag(kDefineSound, DefineSoundBody(8, 2, kData))
           .End(),
       {{"8.MP3", "MP3", kEventItemSize}, {"0.WAV", "WAV", 100}}},
  };
  for (const Case& c : cases) {
    const SoundWalk w = WalkSounds(c.movie.Fws());
    // Unrecognised formats, blocks without a head and blocks too short for a payload all count as
    // well formed: extraction has to succeed and show no message for them.
    EXPECT_TRUE(w.ok) << c.name;
    EXPECT_TRUE(w.messages.empty()) << c.name;
    ExpectItems(w, c.expected, c.name);
  }
}

// All inputs here have distinct bytes around each cut, so an item that starts or ends one byte off
// differs from the expected one even where its size would be right.
TEST(Sounds, ItemsHoldTheBytesAsTheMovieStoresThem) {
  // A 20-byte DefineSound body: the item is all of it but the id, 18 bytes
  // from the format byte on, with no header added.
  Bytes data(13);
  // Gives the values 100 to 112, none of them repeated, so a shift within the sound data cannot go
  // unnoticed.
  std::iota(data.begin(), data.end(), std::uint8_t{100});
  // The sample count is stored low byte first as 01 02 03 04, four different bytes that show
  // whether the item holds the field unchanged.
  const Bytes body = DefineSoundBody(12, 2, data, 0x04030201);
  // 2 bytes of id, 1 of format, 4 of sample count and 13 of data. The comparison further down
  // takes its expected item from this body, so the layout is settled first.
  ASSERT_EQ(body.size(), 20u);

  // Stream blocks lose their first 4 bytes and nothing else.
  const SoundWalk w = WalkSounds(SwfBuilder()
                                     .Tag(kHead, StreamHeadBody(2))
                                     .Tag(kBlock, Concat({Bytes{0xA1, 0xA2, 0xA3, 0xA4}, Payload(1)}))
                                     .Tag(kBlock, Concat({Bytes{0xB1, 0xB2, 0xB3, 0xB4}, Payload(2)}))
                                     .Tag(kDefineSound, body)
                                     .Tag(kBlock, Concat({Bytes{0xC1, 0xC2, 0xC3, 0xC4}, Payload(3)}))
                                     .End()
                                     .Fws());
  // The event sound comes first although a stream head and two blocks stand before it, because the
  // stream becomes an item only at End. Its third block, after the event sound, still joins the
  // same stream.
  ASSERT_EQ(w.items.size(), 2u);
  EXPECT_EQ(w.items[0].line, "12.MP3");
  EXPECT_EQ(w.items[0].bytes, Bytes(body.begin() + 2, body.end()));
  // Format code 2 gives 2 << 4 | 0x0E = 0x2E, the third byte of the body and the first of the
  // item.
  EXPECT_EQ(w.items[0].bytes.front(), test::FormatByte(2));
  EXPECT_EQ(w.items[1].line, "0.MP3");
  // The bytes A1 to A4, B1 to B4 and C1 to C4 must be gone; one left in would show at the seam
  // between two payloads.
  EXPECT_EQ(w.items[1].bytes, Concat({Payload(1), Payload(2), Payload(3)}));
}

// The expected bytes are gathered beside the movie as it is built, without the 4 bytes at the
// start of each block, so the comparison does not lean on the extractor's own idea of the stream.
TEST(Sounds, LongStreamKeepsEveryBlockInOrder) {
  // Thousands of blocks of uneven sizes, as a long movie has: the buffer grows
  // many times over, and the item must still be the exact run of payloads.
  SwfBuilder movie;
  movie.Tag(kHead2, StreamHeadBody(2));
  Bytes expected;
  for (std::size_t i = 0; i < 4000; ++i) {
    // Sizes run from 1 to 300 and are never 0, so each block adds something: block 0 has 1 byte,
    // block 1 has 38, block 9 has 333 % 300 + 1 = 34. Over the whole loop that makes some 600,000
    // bytes.
    Bytes payload((i * 37) % 300 + 1);
    // The values count up from the block's number and wrap at 256, so neighbouring blocks start
    // differently and a swap would show.
    for (std::size_t k = 0; k < payload.size(); ++k) payload[k] = static_cast<std::uint8_t>(i + k);
    movie.Tag(kBlock, BlockBody(payload));
    expected.insert(expected.end(), payload.begin(), payload.end());
  }
  const SoundWalk w = WalkSounds(movie.End().Cws());
  ASSERT_EQ(w.items.size(), 1u);
  EXPECT_EQ(w.items[0].line, "0.MP3");
  EXPECT_EQ(w.items[0].bytes, expected);
}

// Damage must cost no more than the damaged tag: whatever was complete before it, and whatever can
// still be read after it, is expected in the list.
TEST(Sounds, DamagedTagsAndMovies) {
  // Holds finished bytes instead of a builder, as some cases leave out End() or add raw bytes that
  // are not a whole tag.
  struct Case {
    std::string name;
    Bytes file;
    std::vector<Expected> expected;
    std::vector<ProblemCode> problems;
  };
  // A DefineSound needs 7 bytes, so 6 make no item. The one-byte head has no format byte, yet it
  // closes stream 0, and the block after it opens stream 1 with MP3 kept. The block that claims
  // 1000 bytes but has 10 adds nothing, which leaves 200 bytes from the two whole ones. Without an
  // End tag the open stream must still become an item.
  const Case cases[] = {
      {"DefineSound of 6 bytes makes no item, the next one is the first line",
       SwfBuilder()
           .Tag(kDefineSound, Bytes{3, 0, 0x2E, 0, 0, 0})
           .Tag(kDefineSound, DefineSoundBody(4, 1, kData))
           .End()
           .Fws(),
       {{"4.WAV", "WAV", kEventItemSize}},
       {ReadCode::kSoundTooShort}},
      {"empty DefineSound", SwfBuilder().Tag(kDefineSound, {}).End().Fws(), {}, {ReadCode::kSoundTooShort}},
      {"head too short for its format byte still closes the stream before it",
       SwfBuilder()
           .Tag(kHead, StreamHeadBody(2))
           .Tag(kBlock, BlockBody(Payload(1)))
           .Tag(kHead, Bytes{0x0E})
           .Tag(kBlock, BlockBody(Payload(2)))
           .End()
           .Fws(),
       {{"0.MP3", "MP3", 100}, {"1.MP3", "MP3", 100}},
       {ReadCode::kTagTruncated}},
      {"stream open where the tags break off",
       SwfBuilder()
           .Tag(kHead, StreamHeadBody(2))
           .Tag(kBlock, BlockBody(Payload(1)))
           .Tag(kBlock, BlockBody(Payload(2)))
           .Raw(test::TagHeader(kBlock, 1000, true))
           .Raw(Payload(3, 10))
           .Fws(),
       {{"0.MP3", "MP3", 200}},
       {ReadCode::kTagPastEnd}},
      {"stream open where the movie just runs out",
       SwfBuilder().Tag(kHead, StreamHeadBody(1)).Tag(kBlock, BlockBody(Payload(1))).Fws(),
       {{"0.WAV", "WAV", 100}},
       {ReadCode::kMovieBrokenOff}},
  };
  for (const Case& c : cases) {
    const SoundWalk w = WalkSounds(c.file);
    // Compared as whole lists, so an extra problem fails a case just as a missing one or another
    // order does.
    EXPECT_EQ(w.problems, c.problems) << c.name;
    ExpectItems(w, c.expected, c.name);
  }
}

}  // namespace
}  // namespace quarrimo
