// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer target: the whole core on one input. Opens the bytes as a movie,
// builds every item's saved bytes and decodes every JPEG item, and checks the
// promises the window relies on (the front end heard every item, a BMP item is
// a complete BMP file image, a WAV or FLV of full mode is one, the bar stays
// in range, a refusal says why), and that a run which only lists finds the
// same items and problems as one that saves. It also reads the record of
// every vector and timeline tag it meets, sprites' included.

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
#include "extract/messages.h"
#include "extract/problem_codes.h"
#include "extract/vector_handlers.h"
#include "platform/bytes.h"
#include "platform/limits.h"
#include "platform/movie_bytes.h"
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
    // report.
    try {
      item.bytes.Contiguous();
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
          quarrimo::DecodeJpeg(item.bytes.Pieces(), quarrimo::Limits{}.decoded_pixels);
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

// The fast whole-buffer inflater must give exactly what zlib gives, whatever
// the stream; a compressed movie's body is the stream at hand.
void CheckInflaters(std::span<const std::uint8_t> input) {
  if (input.size() < 8 || input[0] != 'C' || input[1] != 'W' || input[2] != 'S') return;
  const std::uint32_t file_length = quarrimo::LoadLe32(input.data() + 4);
  const std::size_t room = std::min<std::size_t>(file_length >= 8 ? file_length - 8 : 0, 1 << 20);
  std::vector<std::uint8_t> fast(room);
  std::vector<std::uint8_t> reference(room);
  const auto body = input.subspan(8);
  const quarrimo::InflateResult f = quarrimo::InflateInto(body, fast);
  const quarrimo::InflateResult z = quarrimo::ZlibInflateInto(body, reference);
  Check(f.status == z.status && f.produced == z.produced && f.message == z.message,
        "the fast inflater and zlib disagree on a stream");
  Check(std::equal(fast.begin(), fast.begin() + static_cast<std::ptrdiff_t>(f.produced), reference.begin()),
        "the fast inflater and zlib give different bytes");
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
// Drawings within what an input of the fuzzer's few kilobytes should take:
// a picture of a million pixels, a shape of 100 000 edges.
quarrimo::Limits FuzzLimits() {
  quarrimo::Limits limits;
  limits.painted_pixels = std::uint64_t{1} << 20;
  limits.shape_edges = 100'000;
  // Frames: a few of them at most, each of a small stage.
  limits.frames_pixels = std::uint64_t{1} << 22;
  return limits;
}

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
  CheckInflaters(input);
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
