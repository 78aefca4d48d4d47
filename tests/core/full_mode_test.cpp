// SPDX-License-Identifier: GPL-3.0-or-later
// Full mode: bitmaps with alpha, alpha planes, binary data, embedded movies,
// definitions inside sprites and old movies; and the default mode, which
// lists none of them. The PNG files we write are read back with libpng's own
// reader and compared with what the movie holds.

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <string>
#include <vector>

#include "codec/jpeg_decoder.h"
#include "codec/png_writer.h"
#include "extract/catalogue.h"
#include "extract/extractor.h"
#include "jpeg_fixtures.h"
#include "png_pixels.h"
#include "recording_front_end.h"
#include "swf_builder.h"

namespace quarrimo {
namespace {

using test::Bytes;
using test::Concat;
using test::SwfBuilder;
using test::U16;
using test::U32;
using test::U8;
using test::ZlibCompress;

// What one run of the extractor leaves behind. The extractor itself is gone once Open returns, so
// tests read item bytes, some of them made only on request, from the catalogue kept here.
struct Opened {
  bool ok = false;
  test::RecordingFrontEnd ui;
  Catalogue catalogue;
  // Entries count from 0 in listing order. The result is dereferenced unchecked, so i must name an
  // entry the movie really listed.
  const Item& At(std::size_t i) const { return *catalogue.Entry(i); }
};

// Keeps the extractor's verdict in ok instead of asserting it, so that a test can also open a
// movie that is meant to be refused.
std::unique_ptr<Opened> Open(const Bytes& file, ExtractMode mode = ExtractMode::kAllMedia, Limits limits = {}) {
  auto o = std::make_unique<Opened>();
  SwfExtractor extractor(o->catalogue, o->ui, limits, mode);
  o->ok = extractor.ExtractSwfFromBytes(file);
  return o;
}



// Undoes premultiplication, rounded to the nearest value: colour 64 at alpha 128 gives (64 * 255 +
// 64) / 128 = 128. A colour greater than its alpha, which a JPEG beside a separate plane can have,
// is held at 255. Alpha 0 gives 0 and avoids the division.
int Straight(int colour, int alpha) { return alpha == 0 ? 0 : std::min(255, (colour * 255 + alpha / 2) / alpha); }

// The body of a tag 36. Only a palette bitmap passes table_size, the number of entries less one,
// so 2 stands for three entries. The palette goes at the front of data and is compressed together
// with the indices.
Bytes Lossless2(std::uint16_t id, std::uint8_t format, std::uint16_t w, std::uint16_t h, const Bytes& data,
                std::optional<std::uint8_t> table_size = std::nullopt) {
  return Concat({U16(id), U8(format), U16(w), U16(h), table_size ? U8(*table_size) : Bytes{}, ZlibCompress(data)});
}

// The body of a tag 35, or of a tag 90 with jpeg4. The length field counts the JPEG alone, not the
// two bytes that jpeg4 puts before it. The alpha data goes in as given, so callers compress it
// themselves or pass something damaged.
Bytes Jpeg3(std::uint16_t id, const Bytes& jpeg, const Bytes& alpha_data, bool jpeg4 = false) {
  return Concat({U16(id), U32(static_cast<std::uint32_t>(jpeg.size())), jpeg4 ? U16(0x100) : Bytes{}, jpeg, alpha_data});
}

// Four zero bytes stand between the id and the data. No length is written, as the data runs to the
// end of the tag.
Bytes BinaryData(std::uint16_t id, const Bytes& data) { return Concat({U16(id), U32(0), data}); }

// A DefineSound of id `id`: one MP3 item.
Bytes Sound(std::uint16_t id) { return Concat({U16(id), U8(0x2E), U32(10), Bytes(8, 0x11)}); }

// One frame; the closing U16(0) is the sprite's own End tag, code 0 and length 0.
Bytes Sprite(std::uint16_t id, const Bytes& tags) { return Concat({U16(id), U16(1), tags, U16(0)}); }

std::vector<std::string> Lines(const Opened& o) { return o.ui.lines; }

TEST(FullMode, ListsEveryMediumTheDefaultPassesOver) {
  const Bytes jpeg = test::EncodeJpeg(test::TestPicture(8, 4));
  const Bytes pixels(4 * 2 * 2, 0xFF);
  const Bytes movie =
      SwfBuilder()
          .Tag(14, Sound(1))
          .Tag(36, Lossless2(2, 5, 2, 2, pixels))
          .LongTag(35, Jpeg3(3, jpeg, ZlibCompress(Bytes(32, 0x80))))
          .LongTag(90, Jpeg3(4, jpeg, ZlibCompress(Bytes(32, 0x80)), true))
          .Tag(87, BinaryData(5, test::Text("plain data")))
          .Tag(39, Sprite(6, test::TagBytes(14, Sound(7))))
          .End()
          .Cws();
  // JPEG names carry the tag code after the id, which tells 3a35 from 4a90. The sprite has no line
  // of its own; only the sound inside it is listed.
  const auto all = Open(movie);
  EXPECT_EQ(Lines(*all), (std::vector<std::string>{"1.MP3", "2.PNG", "3a35.JPG", "3a35.alpha.PNG", "4a90.JPG",
                                                  "4a90.alpha.PNG", "5.BIN", "7.MP3"}));
  EXPECT_TRUE(all->ui.problems.empty());
  EXPECT_EQ(all->At(6).Kind(), "bin");
  EXPECT_EQ(all->At(7).origin.tag, 14);  // found inside the sprite
  // By default the tag 35 JPEG is still listed, but without its alpha picture, and the tag 90 one
  // is passed over whole.
  const auto plain = Open(movie, ExtractMode::kDefault);
  EXPECT_EQ(Lines(*plain), (std::vector<std::string>{"1.MP3", "3a35.JPG"}));
}

TEST(FullMode, AlphaBitmapsBecomePngsWithStraightAlpha) {
  // Format 5: premultiplied ARGB, 3 × 2. Format 3: a palette of RGBA entries
  // (premultiplied too), rows of indices padded to 4 bytes.
  const Bytes argb = {255, 10, 20, 30,  128, 64, 32, 16,  0, 0, 0, 0,  //
                      1, 1, 0, 1,       200, 200, 100, 0,  255, 255, 255, 255};
  const Bytes palette = {255, 0, 0, 255,  0, 100, 0, 100,  0, 0, 0, 0};
  const Bytes indices = {0, 1, 2, 9,  2, 1, 0, 9};  // 9: padding, never a pixel
  const auto o = Open(SwfBuilder()
                          .Tag(36, Lossless2(1, 5, 3, 2, argb))
                          .Tag(36, Lossless2(2, 3, 3, 2, Concat({palette, indices}), 2))
                          .End()
                          .Fws());
  ASSERT_EQ(Lines(*o), (std::vector<std::string>{"1.PNG", "2.PNG"}));

  const test::PngPixels a = test::ReadPngPixels(o->At(0).bytes.Contiguous());
  ASSERT_EQ(a.width, 3u);
  ASSERT_EQ(a.height, 2u);
  // The movie stores alpha first and the PNG stores it last, hence the shifted offsets. The second
  // pixel, 128, 64, 32, 16, must come back as 128, 64, 32 with alpha 128.
  for (std::size_t i = 0; i < 6; ++i) {
    const int alpha = argb[4 * i];
    EXPECT_EQ(a.rgba[4 * i + 3], alpha) << i;
    for (int c = 0; c < 3; ++c) EXPECT_EQ(a.rgba[4 * i + c], Straight(argb[4 * i + 1 + c], alpha)) << i << "/" << c;
  }

  const test::PngPixels p = test::ReadPngPixels(o->At(1).bytes.Contiguous());
  ASSERT_EQ(p.width, 3u);
  for (std::size_t y = 0; y < 2; ++y)
    for (std::size_t x = 0; x < 3; ++x) {
      // Index rows are 4 bytes apart but picture rows are 3 pixels wide. At x = 0, y = 1 this
      // reads indices[4], which is entry 2, and compares it with pixel 3.
      const std::size_t entry = indices[4 * y + x];
      const std::uint8_t* got = &p.rgba[4 * (3 * y + x)];
      const int alpha = palette[4 * entry + 3];
      EXPECT_EQ(got[3], alpha);
      for (int c = 0; c < 3; ++c) EXPECT_EQ(got[c], Straight(palette[4 * entry + c], alpha));
    }
}

TEST(FullMode, JpegWithAlphaPlaneIsThePictureTheMovieShows) {
  const test::Picture picture = test::TestPicture(16, 8);
  const Bytes jpeg = test::EncodeJpeg(picture, test::JpegOptions().Quality(95));
  Bytes plane(16 * 8);
  // 128 pixels get the alphas 0, 2, 4 up to 254, so full transparency and many roundings are
  // covered in one picture.
  for (std::size_t i = 0; i < plane.size(); ++i) plane[i] = static_cast<std::uint8_t>(i * 2);
  for (const std::uint16_t code : {std::uint16_t{35}, std::uint16_t{90}}) {
    SCOPED_TRACE(code);
    const auto o = Open(SwfBuilder().LongTag(code, Jpeg3(7, jpeg, ZlibCompress(plane), code == 90)).End().Fws());
    ASSERT_EQ(o->ui.lines.size(), 2u);
    // For tag 90 this also shows that the two bytes before the JPEG are not taken into the item.
    EXPECT_EQ(o->At(0).bytes.Contiguous().size(), jpeg.size()) << "the JPG item stays as the movie holds it";
    const test::PngPixels shown = test::ReadPngPixels(o->At(1).bytes.Contiguous());
    ASSERT_EQ(shown.width, 16u);
    ASSERT_EQ(shown.height, 8u);
    // JPEG is lossy, so the expected colours come from decoding the same bytes, not from the
    // picture that was encoded.
    const DecodedPixels decoded = DecodeJpeg(std::vector<ByteView>{ByteView(jpeg)}, Limits{}.decoded_pixels);
    for (std::size_t i = 0; i < plane.size(); ++i) {
      EXPECT_EQ(shown.rgba[4 * i + 3], plane[i]);
      for (int c = 0; c < 3; ++c)
        EXPECT_EQ(shown.rgba[4 * i + c], Straight(decoded.rgb[3 * i + c], plane[i])) << i << "/" << c;
    }
  }
}

// The picture is made when it is first asked for: an alpha plane that does
// not cover it fails that picture alone, with a problem that says so; the
// JPEG item and the rest of the movie are as they were.
TEST(FullMode, AnAlphaPlaneThatDoesNotHoldThePictureCostsOnlyThePng) {
  const Bytes jpeg = test::EncodeJpeg(test::TestPicture(16, 8));
  Bytes corrupt = ZlibCompress(Bytes(128, 7));
  // One byte flipped in the middle of the stream, leaving its start as it was.
  corrupt[corrupt.size() / 2] ^= 0xFF;
  struct Case {
    const char* name;
    Bytes alpha;
    bool made;
  };
  // The 16 × 8 picture needs 128 alpha bytes: 100 are too few, while 5000 are more than enough.
  const Case cases[] = {
      {"short", ZlibCompress(Bytes(100, 7)), false},
      {"corrupt", corrupt, false},
      {"no zlib at all", test::Text("just bytes"), false},
      {"longer than the picture: the rest is unused", ZlibCompress(Bytes(5000, 7)), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto o = Open(SwfBuilder().LongTag(35, Jpeg3(7, jpeg, c.alpha)).Tag(14, Sound(8)).End().Fws());
    // The listing is the same in every case and reports no problem, because the alpha plane has
    // not been judged yet.
    EXPECT_EQ(Lines(*o), (std::vector<std::string>{"7a35.JPG", "7a35.alpha.PNG", "8.MP3"}));
    EXPECT_TRUE(o->ui.problems.empty());
    EXPECT_TRUE(std::ranges::equal(o->At(0).bytes.Contiguous(), jpeg));
    // Contiguous() is what makes the picture. Both ways out check c.made, so neither an unexpected
    // success nor an unexpected failure slips through.
    try {
      o->At(1).bytes.Contiguous();
      EXPECT_TRUE(c.made);
    } catch (const ProblemError& e) {
      EXPECT_FALSE(c.made);
      EXPECT_EQ(e.problem().code, MediaCode::kAlphaPlaneDamaged);
      EXPECT_EQ(e.problem().tag, 35);
      EXPECT_EQ(e.problem().character, 7);
    }
  }
}

// Likewise for a bitmap with alpha whose data the inflater rejects.
TEST(FullMode, DamagedAlphaBitmapDataFailsTheMakingOfItsPng) {
  Bytes corrupt = ZlibCompress(Bytes(4 * 16 * 16, 9));
  // Byte 4 lies behind the two-byte zlib header, so the damage falls in the compressed data. The
  // tag is put together by hand below because Lossless2 would compress the data itself.
  corrupt[4] ^= 0xFF;
  const auto o = Open(SwfBuilder().Tag(36, Concat({U16(5), U8(5), U16(16), U16(16), corrupt})).End().Fws());
  ASSERT_EQ(Lines(*o), std::vector<std::string>{"5.PNG"});
  try {
    o->At(0).bytes.Contiguous();
    // Without this line the test would pass when nothing is thrown.
    ADD_FAILURE() << "made";
  } catch (const ProblemError& e) {
    EXPECT_EQ(e.problem().code, MediaCode::kBitmapDataCorrupt);
    EXPECT_EQ(e.problem().character, 5);
  }
}

TEST(FullMode, BinaryDataByItsSignature) {
  const Bytes jpeg = test::EncodeJpeg(test::TestPicture(4, 4));
  // The signature and four zero bytes, not a whole picture: the kind is judged by the first bytes
  // alone. Empty data matches no signature and is listed as BIN.
  const Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 0};
  const auto o = Open(SwfBuilder()
                          .Tag(87, BinaryData(1, test::Text("GIF89a and more")))
                          .LongTag(87, BinaryData(2, jpeg))
                          .Tag(87, BinaryData(3, png))
                          .Tag(87, BinaryData(4, {}))
                          .End()
                          .Fws());
  EXPECT_EQ(Lines(*o), (std::vector<std::string>{"1.GIF", "2.JPG", "3.PNG", "4.BIN"}));
  EXPECT_EQ(o->At(1).Kind(), "jpg");
  EXPECT_TRUE(std::ranges::equal(o->At(1).bytes.Contiguous(), jpeg));
}

TEST(FullMode, EmbeddedMoviesAreOpenedAndTheirItemsListedUnderTheirId) {
  // Three movies inside one another, each packed differently: CWS within ZWS within FWS.
  const Bytes inner = SwfBuilder().Tag(14, Sound(21)).End().Cws();
  const Bytes middle = SwfBuilder().Tag(14, Sound(11)).Tag(87, BinaryData(12, inner)).End().Zws();
  const auto o = Open(SwfBuilder().Tag(87, BinaryData(5, middle)).Tag(14, Sound(6)).End().Fws());
  // The items of an embedded movie follow directly after its own line, ahead of the outer movie's
  // next tag, and each level adds its id to the path.
  EXPECT_EQ(Lines(*o), (std::vector<std::string>{"5.SWF", "5/11.MP3", "5/12.SWF", "5/12/21.MP3", "6.MP3"}));
  EXPECT_EQ(o->At(0).Kind(), "swf");
  EXPECT_TRUE(std::ranges::equal(o->At(0).bytes.Contiguous(), middle));
  EXPECT_TRUE(o->ui.problems.empty());

  // Trouble inside an embedded movie is that movie's: it says where, and the
  // outer movie is not called damaged.
  const Bytes broken = SwfBuilder().Tag(14, Sound(31)).Raw(test::TagHeader(14, 500, true)).Fws();
  // The last tag of the embedded movie claims 500 bytes that are not there; the sound before it is
  // still listed.
  const auto b = Open(SwfBuilder().Tag(87, BinaryData(9, broken)).End().Fws());
  EXPECT_EQ(Lines(*b), (std::vector<std::string>{"9.SWF", "9/31.MP3"}));
  ASSERT_EQ(b->ui.problems.size(), 1u);
  EXPECT_EQ(b->ui.problems[0].code, ReadCode::kTagPastEnd);
  EXPECT_EQ(b->ui.problems[0].movie, "9/");
  ASSERT_EQ(b->ui.messages.size(), 1u);
  // rfind from position 0 can match only at the very start, so a result of 0 means that the text
  // begins with these words.
  EXPECT_EQ(b->ui.messages[0].text.rfind("嵌入影片 9/：这个SWF文件不完整", 0), 0u) << b->ui.messages[0].text;
}

TEST(FullMode, NestingIsBounded) {
  // A movie in a movie in a movie ... a thousand deep.
  Bytes movie = SwfBuilder().Tag(14, Sound(1)).End().Fws();
  for (int depth = 0; depth < 1000; ++depth) movie = SwfBuilder().Tag(87, BinaryData(2, movie)).End().Fws();
  Limits limits;
  const auto o = Open(movie, ExtractMode::kAllMedia, limits);
  // The outer movie gives one line and each embedded movie that is opened gives one more. The last
  // line names a movie that is listed but not opened. This holds only while the limit stays below
  // the 1000 levels built here.
  EXPECT_EQ(o->ui.lines.size(), static_cast<std::size_t>(limits.embedded_movie_depth) + 1);
  EXPECT_EQ(o->ui.codes(), std::vector<ProblemCode>{LimitCode::kNestedTooDeep});

  Bytes sprites = test::TagBytes(14, Sound(1));
  for (int depth = 0; depth < 1000; ++depth) sprites = test::TagBytes(39, Sprite(2, sprites), true);
  const auto s = Open(SwfBuilder().Raw(sprites).Tag(14, Sound(3)).End().Cws());
  // The sound in the innermost sprite is never reached, yet the walk goes on to the tag after the
  // sprites. The problem is reported once, not once per level.
  EXPECT_EQ(Lines(*s), std::vector<std::string>{"3.MP3"});
  EXPECT_EQ(s->ui.codes(), std::vector<ProblemCode>{LimitCode::kNestedTooDeep});
}

TEST(FullMode, SpritesAreLookedIntoForDefinitionsAndTheirSoundStreams) {
  const Bytes inner = Concat({test::TagBytes(14, Sound(4)), test::TagBytes(18, Bytes{0x0E, 0x2E, 0x40, 0, 0, 0}),
                              test::TagBytes(19, Concat({U32(0), Bytes(20, 0x33)})),
                              test::TagBytes(20, Concat({U16(5), U8(5), U16(1), U16(1), ZlibCompress({0, 1, 2, 3})}))});
  const auto o = Open(SwfBuilder().Tag(39, Sprite(3, inner)).End().Fws());
  // The stream comes last, after the sprite's definitions, although its tags stand before the
  // bitmap's. Its name starts with the sprite's id.
  EXPECT_EQ(Lines(*o), (std::vector<std::string>{"4.MP3", "5.BMP", "3s0.MP3"}));
  // The sprite's stream is its MP3 frames, each block's sample count and seek
  // samples left out.
  const auto stream = o->At(2).bytes.Contiguous();
  EXPECT_EQ(Bytes(stream.begin(), stream.end()), Bytes(20, 0x33));
  // A sprite whose tags run past its end keeps what came before.
  const Bytes broken = Concat({U16(3), U16(1), test::TagBytes(14, Sound(4)), test::TagHeader(14, 200)});
  const auto b = Open(SwfBuilder().Tag(39, broken).Tag(14, Sound(6)).End().Fws());
  // The sprite's last tag claims 200 bytes past its end. The outer movie is still read on from the
  // next tag, so 6.MP3 is there.
  EXPECT_EQ(Lines(*b), (std::vector<std::string>{"4.MP3", "6.MP3"}));
  EXPECT_EQ(b->ui.codes(), std::vector<ProblemCode>{ReadCode::kSpriteBrokenOff});
}

TEST(FullMode, MoviesOfEveryVersionAreRead) {
  const Bytes movie = SwfBuilder().Version(1).Tag(14, Sound(1)).End().Fws();
  EXPECT_EQ(Lines(*Open(movie)), std::vector<std::string>{"1.MP3"});
  const auto plain = Open(movie, ExtractMode::kDefault);
  // Version 1 is refused only in default mode, where the sound is not listed either.
  EXPECT_FALSE(plain->ok);
  EXPECT_EQ(plain->ui.codes(), std::vector<ProblemCode>{ReadCode::kVersionUnsupported});
}

// Pictures are compressed whole by libdeflate, or row by row by libpng when
// too large to hold twice; both must read back as the picture.
TEST(PngWriter, SmallAndHugePicturesReadBackAsThemselves) {
  // The second picture takes 4100 * 4096 * 4 bytes, about 67 MB, to reach the row by row path. A
  // smaller one might test only the first path twice.
  for (const auto& [width, height] : {std::pair{37u, 23u}, std::pair{4100u, 4096u}}) {
    RgbaPicture picture{width, height, Bytes(std::size_t{width} * height * 4)};
    // Each value depends on column, row and channel, so shifted rows or swapped channels show up.
    // At column 1, row 2, channel 3 it is 7 + 6 + 150 = 163; larger sums wrap at 256.
    for (std::size_t i = 0; i < picture.pixels.size(); ++i)
      picture.pixels[i] = static_cast<std::uint8_t>((i / 4 % width) * 7 + (i / 4 / width) * 3 + i % 4 * 50);
    const test::PngPixels back = test::ReadPngPixels(EncodePng(picture));
    EXPECT_EQ(back.width, width);
    EXPECT_EQ(back.height, height);
    // Compared as a plain truth value, so that a failure prints the size and not the pixels.
    EXPECT_TRUE(back.rgba == picture.pixels) << width << "x" << height;
  }
}

}  // namespace
}  // namespace quarrimo
