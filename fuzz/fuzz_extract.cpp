// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer target: the whole core on one input. Opens the bytes as a movie,
// builds every item's saved bytes and decodes every JPEG item, and checks the
// promises the window relies on (the front end heard every item, a BMP item is
// a complete BMP file image, a WAV or FLV of full mode is one, the bar stays
// in range, a refusal says why), and that a run which only lists finds the
// same items and problems as one that saves. It also reads the record of
// every vector and timeline tag it meets, sprites' included, and inflates
// every stream the program inflates in each way it has, against zlib.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "codec/inflate.h"
#include "codec/jpeg_decoder.h"
#include "extract/catalogue.h"
#include "extract/extractor.h"
#include "extract/frame_choice.h"
#include "extract/front_end.h"
#include "extract/lossless_layout.h"
#include "extract/messages.h"
#include "extract/problem_codes.h"
#include "extract/vector_handlers.h"
#include "platform/bytes.h"
#include "platform/limits.h"
#include "platform/movie_bytes.h"
#include "platform/processor_time.h"
#include "swf/movie.h"
#include "swf/records.h"
#include "swf/vector_tags.h"

namespace {

using quarrimo::Catalogue;
using quarrimo::Item;
using quarrimo::ItemKind;

void Check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "broken promise: %s\n", what);
  std::abort();
}

// Shows nothing; keeps what it needs to check the walk's promises.
class NullFrontEnd : public quarrimo::FrontEnd {
 public:
  void ClearList() override { lines.clear(); }
  void ItemAdded(const Item& item) override {
    Check(!item.line.empty(), "a list line is empty");
    lines.push_back(item.line);
  }
  int ProgressMax() override { return 100; }
  void SetProgress(int position) override {
    Check(position >= 0 && position <= 100, "progress outside 0..100");
    last_progress = position;
  }
  void ReportProblems(std::span<const quarrimo::Problem> problems) override {
    Check(!problems.empty(), "an empty report");
    ++reports;
    for (const quarrimo::Problem& problem : problems) codes.push_back(problem.code);
    for (const quarrimo::UserMessage& m : quarrimo::MessagesFor(problems)) Check(!m.text.empty(), "an empty message");
  }

  std::vector<std::string> lines;
  std::vector<quarrimo::ProblemCode> codes;
  std::size_t reports = 0;
  int last_progress = 0;
};

// Drawings within what an input of the fuzzer's few kilobytes should take:
// a picture of a million pixels, a shape of 100 000 edges, a decoded picture
// of 16 million pixels (a JPEG with alpha of 2^26, made into a PNG, takes
// longer than the fuzzer waits, instrumented as it is), and a memory budget
// that keeps every item within the fuzzer's 512 MB an allocation (a 1.9 GB
// BMP of zero rows takes 60 KB of doubly compressed input), each item
// checked within 200 ms and made within a second of processor time; a few
// frames at most, each of a small stage.
quarrimo::Limits FuzzLimits() {
  quarrimo::Limits limits;
  limits.memory = std::uint64_t{384} << 20;
  limits.item_check_ms = 200;
  limits.item_making_ms = 1'000;
  limits.decoded_pixels = std::uint64_t{1} << 24;
  limits.painted_pixels = std::uint64_t{1} << 20;
  limits.shape_edges = 100'000;
  limits.frames_pixels = std::uint64_t{1} << 22;
  return limits;
}

void CheckBmp(std::span<const std::uint8_t> bmp) {
  Check(bmp.size() >= 54, "a BMP item shorter than its headers");
  Check(bmp[0] == 'B' && bmp[1] == 'M', "a BMP item without BM");
  Check(quarrimo::LoadLe32(bmp.data() + 2) == bmp.size(), "bfSize differs from the BMP item's size");
  Check(quarrimo::LoadLe32(bmp.data() + 10) <= bmp.size(), "bfOffBits beyond the BMP item");
}

// Full mode's playable media are files a player opens: a WAV is RIFF WAVE
// throughout, an FLV opens with its signature unless its stream has no
// frames. (The default mode's WAV items are sound data as the movie holds it.)
void CheckPlayable(const Item& item) {
  if (item.kind != ItemKind::kWav && item.kind != ItemKind::kVideo) return;
  const std::span<const std::uint8_t> bytes = item.bytes.Contiguous();
  const auto starts = [&](std::size_t at, const char* text) {
    const std::string_view want(text);
    return bytes.size() >= at + want.size() && std::equal(want.begin(), want.end(), bytes.begin() + at);
  };
  if (item.kind == ItemKind::kWav) Check(starts(0, "RIFF") && starts(8, "WAVE"), "a made WAV item is no RIFF WAVE");
  if (item.kind == ItemKind::kVideo) Check(bytes.empty() || starts(0, "FLV"), "a made FLV item does not open with FLV");
}

// Full mode's drawings are the files their kinds say, and an SVG item
// paints itself for the preview without making its document.
void CheckDrawing(const Item& item) {
  if (item.kind != ItemKind::kSvg && item.kind != ItemKind::kTtf && item.kind != ItemKind::kPng) return;
  const std::span<const std::uint8_t> bytes = item.bytes.Contiguous();
  const auto starts = [&](std::string_view want) {
    return bytes.size() >= want.size() &&
           std::equal(want.begin(), want.end(), bytes.begin(),
                      [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; });
  };
  if (item.kind == ItemKind::kSvg) Check(starts("<?xml"), "a made SVG item is no XML document");
  if (item.kind == ItemKind::kTtf) Check(starts(std::string_view("\0\1\0\0", 4)), "a made TTF item is no sfnt");
  if (item.kind == ItemKind::kPng && quarrimo::FamilyOf(item) == quarrimo::ItemFamily::kShapes)
    Check(starts("\x89PNG"), "a made shape picture is no PNG");
  if (quarrimo::FamilyOf(item) == quarrimo::ItemFamily::kFrames) Check(starts("\x89PNG"), "a made frame is no PNG");
}

void CheckPreview(const Item& item) {
  const auto* recipe = dynamic_cast<const quarrimo::PictureRecipe*>(item.bytes.Recipe());
  if (recipe == nullptr) return;
  try {
    const quarrimo::Bitmap picture = recipe->Picture(256);
    Check(picture.width <= 256 && picture.height <= 256, "a preview larger than asked for");
    Check(picture.rgba.size() == std::size_t{picture.width} * picture.height * 4, "a preview of the wrong size");
  } catch (const quarrimo::ProblemError& e) {
    Check(!quarrimo::ProblemText(e.problem()).empty(), "a problem without words");
  }
}

void CheckItem(const Item& item, quarrimo::ExtractMode mode) {
  Check(item.Kind().size() <= 3, "a kind longer than 3 characters");
  if (!item.Saveable()) return;  // listed, never saved
  if (item.kind == ItemKind::kSvg) CheckPreview(item);
  if (item.bytes.Deferred()) {
    // A PNG made from a decoded picture, a WAV of decoded sound, an FLV:
    // making it may fail on damaged data, which the preview and saving
    // report. Saving makes it within its processor time, as here.
    try {
      const quarrimo::ProcessorTimeLimit limit(FuzzLimits().item_making_ms);
      item.bytes.Contiguous();
    } catch (const quarrimo::ProcessorTimeExceeded&) {
      return;
    } catch (const quarrimo::CodecError& e) {
      if (e.kind() != quarrimo::CodecFailure::kJpegRejected) throw;
      return;
    } catch (const quarrimo::ProblemError& e) {
      Check(!quarrimo::ProblemText(e.problem()).empty(), "a problem without words");
      return;
    }
  }
  std::size_t size = 0;
  for (const quarrimo::ByteView piece : item.bytes.Pieces()) size += piece.size();
  Check(size == item.bytes.Size(), "an item's pieces do not add up to its size");
  if (item.kind == ItemKind::kBitmap) CheckBmp(item.bytes.Contiguous());
  if (mode == quarrimo::ExtractMode::kAllMedia) {
    CheckPlayable(item);
    CheckDrawing(item);
  }
  // PNG and GIF pictures of DefineBitsJPEG2 are held as they are, for an image reader.
  if (item.kind == ItemKind::kJpeg) {
    try {
      const quarrimo::DecodedPixels pixels =
          quarrimo::DecodeJpeg(item.bytes.Pieces(), FuzzLimits().decoded_pixels);
      Check(pixels.rgb.size() ==
                static_cast<std::size_t>(pixels.width) * static_cast<std::size_t>(pixels.height) * 3,
            "decoded pixels do not match the picture's size");
    } catch (const quarrimo::CodecError& e) {
      if (e.kind() != quarrimo::CodecFailure::kJpegRejected) throw;
      // damaged picture data: the preview shows the decoder's error
    }
  }
}

}  // namespace

// Every way the program inflates a stream must reach zlib's verdict on it:
// the same status, the same count of bytes and, where they yield bytes, the
// same bytes. The reference is zlib alone into a buffer of `room` bytes.
// One difference is the program's choice (codec/inflate.h): a stream that
// zlib rejects at a code libdeflate reads is taken whole as libdeflate reads
// it; its bytes must then begin with all that zlib gave before it stopped.
struct InflateVerdict {
  quarrimo::InflateResult result;
  std::vector<std::uint8_t> bytes;  // what was yielded; empty for a way that keeps none
  bool kept = true;
};

void CheckVerdict(const InflateVerdict& reference, const InflateVerdict& way, const char* disagree,
                  const char* differ) {
  const quarrimo::InflateResult& z = reference.result;
  const quarrimo::InflateResult& w = way.result;
  if (way.kept) Check(way.bytes.size() == w.produced, differ);
  if (z.status == quarrimo::InflateResult::Status::Corrupt && w.status == quarrimo::InflateResult::Status::StreamEnd) {
    Check(w.produced >= z.produced, disagree);
    if (way.kept) Check(std::equal(reference.bytes.begin(), reference.bytes.end(), way.bytes.begin()), differ);
    return;
  }
  Check(w.status == z.status && w.produced == z.produced && w.message == z.message, disagree);
  if (way.kept) Check(std::equal(way.bytes.begin(), way.bytes.end(), reference.bytes.begin()), differ);
}

// The ways a walk judges one bitmap's data by (Into when saving, Discard
// when only listing, Each for an alpha plane) must give one verdict, or a
// listing and a saving would find different items.
void CheckSameVerdict(const InflateVerdict& into, const InflateVerdict& way, const char* what) {
  Check(way.result.status == into.result.status && way.result.produced == into.result.produced &&
            way.result.message == into.result.message,
        what);
  if (way.kept) Check(way.bytes == into.bytes, what);
}

// The stream `input` inflated every way there is into at most `room` bytes.
void CrossCheckInflate(std::span<const std::uint8_t> input, std::size_t room,
                       quarrimo::DeflateFraming framing = quarrimo::DeflateFraming::kZlib) {
  InflateVerdict reference;
  reference.bytes.resize(room);
  reference.result = quarrimo::ZlibInflateInto(input, reference.bytes, framing);
  reference.bytes.resize(reference.result.produced);

  quarrimo::Inflater inflater;
  InflateVerdict into;
  {
    // Lossless bitmaps' data saved, alpha planes for fills.
    into.bytes.resize(room);
    into.result = inflater.Into(input, into.bytes, framing);
    into.bytes.resize(std::min(into.result.produced, room));
    CheckVerdict(reference, into, "Inflater::Into and zlib disagree on a stream",
                 "Inflater::Into and zlib give different bytes");
  }
  // Append stops at the deflate bound of the input as well as at `room`;
  // within that bound it must agree.
  if (room <= quarrimo::MaxInflatedSize(input.size())) {
    // A compressed movie's body, and HTTP bodies of the browser caches.
    InflateVerdict append;
    append.result = inflater.Append(input, room, append.bytes, framing);
    CheckVerdict(reference, append, "Inflater::Append and zlib disagree on a stream",
                 "Inflater::Append and zlib give different bytes");
    quarrimo::MovieBytes movie;
    InflateVerdict body;
    body.result = quarrimo::InflateAppend(input, room, movie, framing);
    body.bytes.assign(movie.begin(), movie.end());
    CheckVerdict(reference, body, "InflateAppend into movie bytes and zlib disagree on a stream",
                 "InflateAppend into movie bytes and zlib give different bytes");
  }
  {
    // A lossless bitmap's data only listed.
    InflateVerdict discard;
    discard.kept = false;
    discard.result = inflater.Discard(input, room, framing);
    CheckVerdict(reference, discard, "Inflater::Discard and zlib disagree on a stream", "");
    CheckSameVerdict(into, discard, "Inflater::Discard and Inflater::Into disagree on a stream");
  }
  {
    // A JPEG's alpha plane put into its pixels: the parts land where their
    // offsets say, and may be handed on again from 0 (never past `room`).
    InflateVerdict each;
    std::vector<std::uint8_t> placed(room);
    std::size_t reach = 0;
    each.result = inflater.Each(
        input, room,
        [&](std::size_t offset, std::span<const std::uint8_t> part) {
          Check(offset <= room && part.size() <= room - offset, "Inflater::Each hands on bytes past its room");
          std::copy(part.begin(), part.end(), placed.begin() + static_cast<std::ptrdiff_t>(offset));
          reach = std::max(reach, offset + part.size());
        },
        framing);
    Check(reach == each.result.produced, "Inflater::Each hands on other than the bytes it counts");
    placed.resize(reach);
    each.bytes = std::move(placed);
    CheckVerdict(reference, each, "Inflater::Each and zlib disagree on a stream",
                 "Inflater::Each and zlib give different bytes");
    CheckSameVerdict(into, each, "Inflater::Each and Inflater::Into disagree on a stream");
  }
}

// The room a stream is inflated into by the program (capped for the
// fuzzer's speed), and a room that ends part-way, where the stream is
// longer than it.
void CrossCheckInflate(std::span<const std::uint8_t> input, std::uint64_t room, bool with_raw) {
  constexpr std::uint64_t kMostRoom = std::uint64_t{1} << 20;
  const auto whole = static_cast<std::size_t>(std::min(room, kMostRoom));
  CrossCheckInflate(input, whole);
  if (whole > 1) CrossCheckInflate(input, whole / 2 + 1);
  // The same deflate data without its zlib header: HTTP's raw "deflate" coding.
  if (with_raw && input.size() > 2) CrossCheckInflate(input.subspan(2), whole, quarrimo::DeflateFraming::kRaw);
}

// A compressed movie's body (the movie's own, and those that binary data
// holds), the zlib data of lossless bitmaps, the alpha planes of JPEG3 and
// JPEG4: each stream the walk inflates, found as the walk finds it.
void CrossCheckMovieStreams(std::span<const std::uint8_t> file, int depth);

void CrossCheckTagStreams(quarrimo::ByteView stream, std::uint64_t first, int depth) {
  quarrimo::TagIterator tags(stream, first);
  for (quarrimo::TagStep step = tags.Next(); step.kind == quarrimo::TagStep::Kind::kTag; step = tags.Next()) {
    const quarrimo::Tag& tag = step.tag;
    try {
      switch (tag.code) {
        case 20:    // DefineBitsLossless
        case 36: {  // DefineBitsLossless2
          const quarrimo::LosslessBitmapRecord record = quarrimo::ReadLosslessBitmap(tag);
          const std::optional<quarrimo::LosslessLayout> layout = quarrimo::LosslessLayoutOf(record, tag.code == 36);
          if (layout) CrossCheckInflate(record.data, layout->InflatedSize(), /*with_raw=*/true);
          break;
        }
        case 35:    // DefineBitsJPEG3
        case 90: {  // DefineBitsJPEG4
          const quarrimo::JpegRecord record = quarrimo::ReadJpeg(tag);
          // The plane holds a byte a pixel; a picture's size needs decoding,
          // so the room is what the plane could hold.
          if (!record.alpha.empty())
            CrossCheckInflate(record.alpha, quarrimo::MaxInflatedSize(record.alpha.size()), /*with_raw=*/false);
          break;
        }
        case 39:  // DefineSprite
          if (depth < 4) CrossCheckTagStreams(quarrimo::ReadSprite(tag).tags, 0, depth + 1);
          break;
        case 87:  // DefineBinaryData: an embedded movie
          if (depth < 2) CrossCheckMovieStreams(quarrimo::ReadBinaryData(tag).data, depth + 1);
          break;
        default: break;
      }
    } catch (const quarrimo::ProblemError&) {
      // a tag too short for its record: the walk reports it, nothing inflated
    }
  }
}

void CrossCheckMovieStreams(std::span<const std::uint8_t> file, int depth) {
  if (file.size() >= 8 && file[0] == 'C' && file[1] == 'W' && file[2] == 'S') {
    const std::uint32_t file_length = quarrimo::LoadLe32(file.data() + 4);
    CrossCheckInflate(file.subspan(8), file_length >= 8 ? file_length - 8 : 0, /*with_raw=*/depth == 0);
  }
  quarrimo::OpenOptions options;
  options.first_version = 1;
  options.admit_body = [](std::uint64_t bytes) -> std::optional<quarrimo::Problem> {
    if (bytes <= (std::uint64_t{64} << 20)) return std::nullopt;
    return quarrimo::Problem(quarrimo::LimitCode::kMovieTooLarge);
  };
  const quarrimo::OpenedMovie movie = quarrimo::OpenMovie(quarrimo::MovieBytes(file.begin(), file.end()), options);
  if (movie.refusal || !movie.data) return;
  CrossCheckTagStreams(quarrimo::ByteView(movie.data->data(), movie.data->size()), movie.first_tag, depth);
}

// The browser caches' HTTP bodies come gzip-wrapped too: an input that is a
// gzip member is checked as one.
void CrossCheckInflaters(std::span<const std::uint8_t> input) {
  if (input.size() >= 2 && input[0] == 0x1f && input[1] == 0x8b)
    CrossCheckInflate(input, std::min<std::size_t>(quarrimo::MaxInflatedSize(input.size()), 1 << 20),
                      quarrimo::DeflateFraming::kGzip);
  CrossCheckMovieStreams(input, 0);
}

// The vector and timeline tags of `stream` and of the sprites in it, each
// read to its record: a ProblemError is the answer for a damaged one, any
// other ending a finding. Tags whose bodies are over 4 MiB (only a
// compressed input reaches them) are passed over: a record may take some 50
// times the bytes it was read from, which the walk that draws them will
// have to budget.
void ReadVectorTags(quarrimo::ByteView stream, std::uint64_t first, int depth) {
  constexpr std::size_t kLargestBody = std::size_t{4} << 20;
  quarrimo::TagIterator tags(stream, first);
  for (quarrimo::TagStep step = tags.Next(); step.kind == quarrimo::TagStep::Kind::kTag; step = tags.Next()) {
    const quarrimo::Tag& tag = step.tag;
    if (tag.body.size() > kLargestBody) continue;
    try {
      if (tag.code == quarrimo::Code(quarrimo::TagCode::kDefineSprite)) {
        if (depth < 4) ReadVectorTags(quarrimo::ReadSprite(tag).tags, 0, depth + 1);
        continue;
      }
      const std::optional<quarrimo::VectorTagRecord> record = quarrimo::ReadVectorTag(tag);
      if (!record) continue;
      // Texts keep their glyph entries packed: unpack each.
      if (const auto* text = std::get_if<quarrimo::DefineTextRecord>(&*record))
        for (const quarrimo::TextRecord& r : text->records)
          for (std::size_t i = 0; i < r.glyph_count; ++i) r.Glyph(i);
    } catch (const quarrimo::ProblemError& e) {
      Check(e.problem().code == quarrimo::ReadCode::kTagTruncated ||
                e.problem().code == quarrimo::ReadCode::kRecordUnknown,
            "a vector tag refused with a problem of another kind");
    }
  }
}

void ReadVectorTags(std::span<const std::uint8_t> input) {
  quarrimo::OpenOptions options;
  options.first_version = 1;
  options.admit_body = [](std::uint64_t bytes) -> std::optional<quarrimo::Problem> {
    if (bytes <= (std::uint64_t{64} << 20)) return std::nullopt;
    return quarrimo::Problem(quarrimo::LimitCode::kMovieTooLarge);
  };
  const quarrimo::OpenedMovie movie =
      quarrimo::OpenMovie(quarrimo::MovieBytes(input.begin(), input.end()), options);
  if (movie.refusal || !movie.data) return;
  ReadVectorTags(quarrimo::ByteView(movie.data->data(), movie.data->size()), movie.first_tag, 0);
}

// What an open listed and reported.
struct Found {
  std::vector<std::string> lines;
  std::vector<quarrimo::ProblemCode> codes;
};

// One open of the input in `mode`, with the promises checked; one that only
// lists makes none of its items.
Found Extract(std::span<const std::uint8_t> input, quarrimo::ExtractMode mode, bool list_only = false,
              bool frames = false) {
  NullFrontEnd ui;
  Catalogue catalogue;
  quarrimo::SwfExtractor extractor(catalogue, ui, FuzzLimits(), mode);
  extractor.SetListOnly(list_only);
  if (frames) extractor.SetFrames(quarrimo::FrameRequest{*quarrimo::ParseFrameList("1-4,last")});
  const bool walked = extractor.ExtractSwfFromBytes(input);

  const std::size_t items = catalogue.ItemCount();
  Check(ui.lines.size() == items, "list lines and catalogue items differ");
  Check(walked || items == 0, "a refused movie left items");
  Check(walked || ui.reports == 1, "a refused movie without a problem reported");
  Check(ui.last_progress == 0, "the bar is not back at 0");
  if (!list_only)
    for (const Item& item : catalogue.ResourceItems()) CheckItem(item, mode);
  return {std::move(ui.lines), std::move(ui.codes)};
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> input(data, size);
  CrossCheckInflaters(input);
  ReadVectorTags(input);
  // Both modes: the default, and full mode with every reader it adds
  // (embedded movies, sprites, alpha planes, vector items), whose PNGs,
  // SVG documents and fonts are all made.
  Extract(input, quarrimo::ExtractMode::kDefault);
  const Found saving = Extract(input, quarrimo::ExtractMode::kAllMedia);
  const Found listing = Extract(input, quarrimo::ExtractMode::kAllMedia, /*list_only=*/true);
  Check(listing.lines == saving.lines, "a run that only lists finds other items");
  Check(listing.codes == saving.codes, "a run that only lists finds other problems");
  // And with frames of the main timeline, played and painted.
  const Found frames = Extract(input, quarrimo::ExtractMode::kAllMedia, /*list_only=*/false, /*frames=*/true);
  std::vector<std::string> others;
  for (const std::string& line : frames.lines)
    if (!line.starts_with("frames/")) others.push_back(line);
  Check(others == saving.lines, "asking for frames changed the other items");
  return 0;
}
