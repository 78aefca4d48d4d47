// SPDX-License-Identifier: GPL-3.0-or-later
// The JPEG tag handlers, driven through whole movies: DefineBits with
// JPEGTables, DefineBitsJPEG2 and DefineBitsJPEG3, their list lines, kinds,
// where each came from, and the bytes each item holds, which must decode.

#include <gtest/gtest.h>

#include <algorithm>

#include "codec/jpeg_decoder.h"
#include "extract/catalogue.h"
#include "extract/extractor.h"
#include "jpeg_fixtures.h"
#include "recording_front_end.h"
#include "swf_builder.h"

namespace quarrimo {
namespace {

using test::AbbreviatedJpeg;
using test::Bytes;
using test::Concat;
using test::EncodeAbbreviated;
using test::EncodeJpeg;
using test::LastSos;
using test::MeanDifference;
using test::Picture;
using test::SwfBuilder;
using test::TestPicture;
using test::Text;
using test::U16;
using test::U32;

// Half-open range: `from` is included, `to` is not, so from == to gives an empty result. The
// bounds aren't checked; callers must keep from <= to <= b.size().
Bytes Slice(const Bytes& b, std::size_t from, std::size_t to) {
  return Bytes(b.begin() + static_cast<std::ptrdiff_t>(from), b.begin() + static_cast<std::ptrdiff_t>(to));
}

// An image stream completed with a tables stream: the tables, without their
// SOI and EOI, stand right before the image's SOS.
Bytes Spliced(const Bytes& image, const Bytes& tables) {
  // A JPEG decoder needs the quantisation and Huffman tables before it reaches the scan that uses
  // them, so the insertion point is the start of the SOS marker.
  const std::size_t sos = LastSos(image);
  // SOI and EOI are two bytes each, hence the 2 cut from both ends of `tables`. A stream of just
  // FF D8 FF D9 gives Slice(tables, 2, 2), which adds nothing; a shorter one would turn the range
  // round, so `tables` must hold at least 4 bytes.
  return Concat({Slice(image, 0, sos), Slice(tables, 2, tables.size() - 2), Slice(image, sos, image.size())});
}

// Body of a DefineBits or DefineBitsJPEG2 tag: the character id, then the JPEG data up to the end
// of the tag.
Bytes WithId(std::uint16_t id, const Bytes& data) { return Concat({U16(id), data}); }

// The 32-bit field holds the length of `data`, counted from the end of the field itself. With 100
// bytes of data the field says 100 and the alpha starts at body offset 2 + 4 + 100 = 106. Cases
// that need a field at odds with the data build their body by hand instead.
Bytes Jpeg3(std::uint16_t id, const Bytes& data, const Bytes& alpha) {
  return Concat({U16(id), U32(static_cast<std::uint32_t>(data.size())), data, alpha});
}

// An EOI followed by an SOI. Put before a complete image it leaves two SOIs in a row, and the
// image expected in the item begins at the second one.
const Bytes kErroneousHeader = {0xFF, 0xD9, 0xFF, 0xD8};

// The pictures and the JPEG data of every case, made once.
struct Samples {
  // Members are initialised in the order they are declared, and later ones read earlier ones:
  // `whole` needs `main`, `with_exif` needs `thumbnail`, `png` needs `whole`. Keep that order when
  // adding or moving one.
  Picture main = TestPicture(40, 24);
  // The size differs from main's 40 x 24, so an item holding the wrong picture already fails the
  // width and height checks in Check.
  Picture second = TestPicture(16, 32);
  Bytes thumbnail = EncodeJpeg(TestPicture(8, 8));
  Bytes whole = EncodeJpeg(main);
  Bytes whole2 = EncodeJpeg(second);
  Bytes with_exif = EncodeJpeg(main, test::JpegOptions().Thumbnail(thumbnail));
  AbbreviatedJpeg split = EncodeAbbreviated(main);
  AbbreviatedJpeg split2 = EncodeAbbreviated(second);
  AbbreviatedJpeg split_exif = EncodeAbbreviated(main, test::JpegOptions().Thumbnail(thumbnail));
  // The same picture as `split` at another quality. Splicing these tables where those of `split`
  // belong would change the item's bytes, which shows which of two JPEGTables was used.
  AbbreviatedJpeg coarse = EncodeAbbreviated(main, test::JpegOptions().Quality(10));  // other tables
  // Zlib data, as DefineBitsJPEG3 stores its alpha, that holds JPEG markers.
  Bytes alpha = Concat({test::ZlibCompress(Bytes(960, 0x80)), {0xFF, 0xD8, 0xFF, 0xDA, 0xFF, 0xD9}});
  // A PNG and GIFs whose bytes hold a whole JPEG, as a metadata chunk may.
  Bytes png = Concat({{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13}, Text("IHDR"),
                      {0, 0, 0, 40, 0, 0, 0, 24, 8, 2, 0, 0, 0}, U32(0), whole, Text("IEND")});
  Bytes gif89 = Concat({Text("GIF89a"), U16(40), U16(24), {0xF7, 0, 0}, whole, {0x3B}});
  Bytes gif87 = Concat({Text("GIF87a"), U16(40), U16(24), {0x00, 0, 0, 0x3B}});
};

// Built on the first call and kept until the program ends, so both tests share one set, and the
// `shows` pointers into it stay valid.
const Samples& S() {
  static const Samples samples;
  return samples;
}

struct ExpectedItem {
  std::string line;
  std::string kind;
  Bytes bytes;
  // Left null for PNG and GIF items, whose bytes are compared but not decoded.
  const Picture* shows = nullptr;  // for a JPEG: the picture a full decode must show
};

// The movie is kept as a builder; Check turns it into file bytes. A movie without End() is allowed
// and stands for one that breaks off.
struct Case {
  const char* name;
  SwfBuilder movie;
  std::vector<ExpectedItem> items;
  std::size_t skipped = 0;  // tags skipped for an error
};

// Problems that cost a tag, not the damage where a movie breaks off.
std::size_t SkippedTags(const test::RecordingFrontEnd& ui) {
  // std::count_if returns a signed count, hence the cast for comparing with Case::skipped.
  return static_cast<std::size_t>(std::count_if(ui.problems.begin(), ui.problems.end(), [](const Problem& p) {
    return p.code != ReadCode::kMovieBrokenOff && p.code != ReadCode::kTagPastEnd;
  }));
}

// A failed ASSERT leaves only this function, so the calling loop still runs the remaining cases;
// the trace names the case that failed.
void Check(const Case& c) {
  SCOPED_TRACE(c.name);
  Catalogue catalogue;
  test::RecordingFrontEnd ui;
  SwfExtractor extractor(catalogue, ui);
  // Extraction must report success even where tags are skipped: a damaged tag is a problem to
  // record, not a reason to refuse the movie.
  EXPECT_TRUE(extractor.ExtractSwfFromBytes(c.movie.Cws()));
  EXPECT_EQ(SkippedTags(ui), c.skipped);

  std::vector<std::string> lines;
  for (const ExpectedItem& e : c.items) lines.push_back(e.line);
  // Compares names and order together. It is an ASSERT, like the count after it, because the loop
  // below pairs catalogue entry i with expected item i.
  ASSERT_EQ(ui.lines, lines);
  ASSERT_EQ(catalogue.ItemCount(), c.items.size());
  for (std::size_t i = 0; i < c.items.size(); ++i) {
    const ExpectedItem& e = c.items[i];
    SCOPED_TRACE(e.line);
    const Item* item = catalogue.Entry(i);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->Kind(), e.kind);
    // The bytes are compared joined into one run, while the decode below takes them as pieces, so
    // both ways of reading an item are exercised.
    const ByteView saved = item->bytes.Contiguous();
    EXPECT_EQ(Bytes(saved.begin(), saved.end()), e.bytes);
    if (e.shows) {
      DecodedPixels px;
      try {
        // An exception is turned into a failure for this item alone, and the loop moves on to the
        // next one.
        px = DecodeJpeg(item->bytes.Pieces(), Limits{}.decoded_pixels);
      } catch (const std::exception& error) {
        ADD_FAILURE() << "does not decode: " << error.what();
        continue;
      }
      EXPECT_EQ(px.width, e.shows->width);
      EXPECT_EQ(px.height, e.shows->height);
      // A scan with missing data can still decode to its full size and only raise warnings, so the
      // size checks alone would not show a cut-off item.
      EXPECT_EQ(px.warnings, 0);
      // JPEG is lossy, so the pixels are held to a mean difference from the source picture rather
      // than to equality.
      EXPECT_LT(MeanDifference(px, e.shows->pixels), 6.0);
    }
  }
}

// Tag codes used here: 6 is DefineBits, 8 JPEGTables, 21 DefineBitsJPEG2, 35 DefineBitsJPEG3. A
// DefineBits met before any JPEGTables waits, and is made at the next JPEGTables, the next
// DefineBits or the end of the movie. Items are listed when made, so in the case without tables
// 30a21 comes before 24a6, although its tag stands later.
TEST(JpegHandlers, ItemsLinesAndBytes) {
  const Samples& s = S();
  const Picture* main = &s.main;
  const Picture* second = &s.second;
  // The same bytes are expected whether the tables come from a JPEGTables tag or from a table
  // block in front of the image within one tag.
  const Bytes main_spliced = Spliced(s.split.image, s.split.tables);
  const Case cases[] = {
      {"JPEGTables then two DefineBits: both get the same tables",
       SwfBuilder().Tag(8, s.split.tables).Tag(6, WithId(3, s.split.image)).Tag(6, WithId(4, s.split2.image)).End(),
       {{"3a6.JPG", "jpg", main_spliced, main}, {"4a6.JPG", "jpg", Spliced(s.split2.image, s.split.tables), second}}},
      {"DefineBits before JPEGTables is made there, code 8; the next item takes the next entry",
       SwfBuilder().Tag(6, WithId(3, s.split.image)).Tag(8, s.split.tables).Tag(21, WithId(5, s.whole2)).End(),
       {{"3a8.JPG", "jpg", main_spliced, main}, {"5a21.JPG", "jpg", s.whole2, second}}},
      {"two JPEGTables in a row: the second one's tables are spliced",
       SwfBuilder().Tag(8, s.coarse.tables).Tag(8, s.split.tables).Tag(6, WithId(3, s.split.image)).End(),
       {{"3a6.JPG", "jpg", main_spliced, main}}},
      {"a JPEGTables of 4 bytes completes the waiting DefineBits with nothing spliced",
       SwfBuilder().Tag(6, WithId(3, s.whole)).Tag(8, {0xFF, 0xD8, 0xFF, 0xD9}).Tag(6, WithId(4, s.whole2)).End(),
       {{"3a8.JPG", "jpg", s.whole, main}, {"4a6.JPG", "jpg", s.whole2, second}}},
      {"JPEG2 data FF D9 FF D8 FF D8: the image from the second SOI",
       SwfBuilder().Tag(21, WithId(7, Concat({kErroneousHeader, s.whole}))).End(),
       {{"7a21.JPG", "jpg", s.whole, main}}},
      {"JPEG3 whose first block is FF D9 FF D8: the middle piece is empty",
       SwfBuilder().Tag(35, Jpeg3(8, Concat({kErroneousHeader, s.whole}), s.alpha)).End(),
       {{"8a35.JPG", "jpg", s.whole, main}}},
      {"JPEG3 two blocks with alpha: no alpha bytes, the walk goes on after them",
       SwfBuilder().Tag(35, Jpeg3(9, Concat({s.split.tables, s.split.image}), s.alpha)).Tag(21, WithId(10, s.whole2)).End(),
       {{"9a35.JPG", "jpg", main_spliced, main}, {"10a21.JPG", "jpg", s.whole2, second}}},

      // Markers are found segment by segment, so an EXIF thumbnail's SOI
      // and SOS are not taken for the image's.
      {"JPEG2 with an EXIF thumbnail is one JPEG, not its thumbnail",
       SwfBuilder().Tag(21, WithId(11, s.with_exif)).End(), {{"11a21.JPG", "jpg", s.with_exif, main}}},
      {"DefineBits with an EXIF thumbnail gets the tables before its own SOS",
       SwfBuilder().Tag(8, s.split_exif.tables).Tag(6, WithId(12, s.split_exif.image)).End(),
       {{"12a6.JPG", "jpg", Spliced(s.split_exif.image, s.split_exif.tables), main}}},
      {"JPEG3 two blocks whose image block carries an EXIF thumbnail",
       SwfBuilder().Tag(35, Jpeg3(13, Concat({s.split_exif.tables, s.split_exif.image}), s.alpha)).End(),
       {{"13a35.JPG", "jpg", Spliced(s.split_exif.image, s.split_exif.tables), main}}},

      // DefineBitsJPEG2 as Flash writes it: a table block, then the image block.
      {"JPEG2 table block and image block are put together",
       SwfBuilder().Tag(21, WithId(14, Concat({s.split.tables, s.split.image}))).End(),
       {{"14a21.JPG", "jpg", main_spliced, main}}},
      {"JPEG2 erroneous header, table block, image block",
       SwfBuilder().Tag(21, WithId(15, Concat({kErroneousHeader, s.split.tables, s.split.image}))).End(),
       {{"15a21.JPG", "jpg", main_spliced, main}}},

      // One SOI: a complete JPEG as most tools other than Flash write it.
      {"JPEG2 holding one complete JPEG", SwfBuilder().Tag(21, WithId(16, s.whole)).End(),
       {{"16a21.JPG", "jpg", s.whole, main}}},
      {"JPEG3 holding one complete JPEG, up to AlphaDataOffset",
       SwfBuilder().Tag(35, Jpeg3(17, s.whole, s.alpha)).End(), {{"17a35.JPG", "jpg", s.whole, main}}},

      // PNG and GIF files, recognised before any JPEG scan.
      {"PNG and GIF files in JPEG2 and JPEG3 are held as they stand",
       SwfBuilder()
           .Tag(21, WithId(18, s.png))
           .Tag(35, Jpeg3(19, s.gif89, s.alpha))
           .Tag(21, WithId(20, s.gif87))
           .End(),
       {{"18a21.PNG", "png", s.png}, {"19a35.GIF", "gif", s.gif89}, {"20a21.GIF", "gif", s.gif87}}},

      // No DefineBits is lost for want of tables.
      {"an empty JPEGTables: each DefineBits is made at once",
       SwfBuilder().Tag(8, {}).Tag(6, WithId(21, s.whole)).Tag(6, WithId(22, s.whole2)).End(),
       {{"21a6.JPG", "jpg", s.whole, main}, {"22a6.JPG", "jpg", s.whole2, second}}},
      {"a JPEGTables too short to hold tables still counts",
       SwfBuilder().Tag(8, {0xFF, 0xD8}).Tag(6, WithId(23, s.whole)).End(), {{"23a6.JPG", "jpg", s.whole, main}}},
      {"no JPEGTables at all: a second DefineBits releases the first under its own id, End the last",
       SwfBuilder().Tag(6, WithId(24, s.whole)).Tag(21, WithId(30, s.whole2)).Tag(6, WithId(25, s.whole2)).End(),
       {{"30a21.JPG", "jpg", s.whole2, second}, {"24a6.JPG", "jpg", s.whole, main}, {"25a6.JPG", "jpg", s.whole2, second}}},
      {"a movie that breaks off with a DefineBits waiting", SwfBuilder().Tag(6, WithId(26, s.whole)),
       {{"26a6.JPG", "jpg", s.whole, main}}},

      // A header libjpeg rejects costs that tag alone.
      {"a rejected header skips that tag only",
       SwfBuilder()
           .Tag(21, WithId(27, s.whole))
           .Tag(21, WithId(28, {0xFF, 0xD8, 0xFF, 0xDA, 0x00, 0x08, 0x01, 0x01, 0x00, 0x00, 0x3F, 0x00, 0xFF, 0xD9}))
           .Tag(21, WithId(29, s.whole2))
           .End(),
       {{"27a21.JPG", "jpg", s.whole, main}, {"29a21.JPG", "jpg", s.whole2, second}}, 1},
  };
  for (const Case& c : cases) Check(c);
}

TEST(JpegHandlers, DamagedTagsYieldNoItemAndTheWalkGoesOn) {
  const Samples& s = S();
  // Has its SOI and headers but no scan. Used as a whole body, and its length also serves as an
  // AlphaDataOffset that ends the data just before the SOS.
  const Bytes before_sos = Slice(s.whole, 0, LastSos(s.whole));
  // One tag body under test. The loop below adds the tags around it, so `items` lists only what
  // this body itself yields.
  struct Hostile {
    const char* name;
    std::uint16_t code;
    Bytes body;
    std::vector<ExpectedItem> items;  // before the sentinel
    std::size_t skipped;
  };
  // Two of these bodies still give an item. An offset of 0xFFFFFFFF is cut down to the end of the
  // body, leaving the whole image; and with an extra FF D8 in front, the image is taken from the
  // second SOI.
  const Hostile cases[] = {
      {"JPEG2 without SOS", 21, WithId(1, before_sos), {}, 1},
      {"JPEG2 with SOS but no SOI", 21, WithId(1, Slice(s.whole, LastSos(s.whole), s.whole.size())), {}, 1},
      {"JPEG2 body of one byte", 21, {0x01}, {}, 1},
      {"JPEG2 with no data", 21, U16(1), {}, 1},
      {"JPEG3 body shorter than its fixed fields", 35, {1, 0, 10, 0, 0}, {}, 1},
      {"JPEG3 AlphaDataOffset ending before the SOS", 35,
       Concat({U16(1), U32(static_cast<std::uint32_t>(before_sos.size())), s.whole}), {}, 1},
      {"JPEG3 AlphaDataOffset past the tag: the data runs to the end of the body", 35,
       Concat({U16(2), U32(0xFFFFFFFF), s.whole}), {{"2a35.JPG", "jpg", s.whole, &s.main}}, 0},
      {"JPEG2 data FF D8 FF D8 then the image", 21, WithId(3, Concat({{0xFF, 0xD8}, s.whole})),
       {{"3a21.JPG", "jpg", s.whole, &s.main}}, 0},
      {"DefineBits body of one byte after tables", 6, {0x01}, {}, 1},
      {"DefineBits without SOS after tables", 6, WithId(1, before_sos), {}, 1},
  };
  for (const Hostile& h : cases) {
    // The leading JPEGTables makes a DefineBits under test be handled at its own tag instead of
    // waiting. The picture with id 99 after it shows that the walk went on past the damage.
    Case c{h.name, SwfBuilder().Tag(8, s.split.tables).Tag(h.code, h.body).Tag(21, WithId(99, s.whole2)).End(),
           h.items, h.skipped};
    // Added last because Check compares the lines in order and the sentinel's tag follows the one
    // under test.
    c.items.push_back({"99a21.JPG", "jpg", s.whole2, &s.second});
    Check(c);
  }
}

}  // namespace
}  // namespace quarrimo
