// libFuzzer target: the whole core on one input. Opens the bytes as a movie,
// builds every item's saved bytes and decodes every JPEG item, and checks the
// promises the window relies on (lines match entries, every listed item has
// its object, a BMP item is a complete BMP file image, the bar stays in range).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "extract/catalogue.h"
#include "platform/inflate.h"
#include "platform/jpeg_image.h"
#include "swf/front_end.h"
#include "swf/swf_file.h"

namespace {

using quarrimo::Catalogue;
using quarrimo::ResourceItem;

void Check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "broken promise: %s\n", what);
  std::abort();
}

// Shows nothing; keeps what it needs to check the walk's promises.
class NullFrontEnd : public quarrimo::FrontEnd {
 public:
  void ClearList() override { lines = 0; }
  void AppendLine(const std::string& text) override {
    Check(!text.empty(), "a list line is empty");
    ++lines;
  }
  int ProgressMax() override { return 100; }
  void SetProgress(int position) override {
    Check(position >= 0 && position <= 100, "progress outside 0..100");
    last_progress = position;
  }
  void ShowMessage(const std::string& text) override { Check(!text.empty(), "an empty message"); }
  void ShowMessageBox(const std::string& text, const std::string&) override {
    Check(!text.empty(), "an empty message box");
  }

  std::size_t lines = 0;
  int last_progress = 0;
};

std::uint32_t Le32(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 |
         static_cast<std::uint32_t>(b[at + 2]) << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

void CheckBmp(std::span<const std::uint8_t> bmp) {
  Check(bmp.size() >= 54, "a BMP item shorter than its headers");
  Check(bmp[0] == 'B' && bmp[1] == 'M', "a BMP item without BM");
  Check(Le32(bmp, 2) == bmp.size(), "bfSize differs from the BMP item's size");
  Check(Le32(bmp, 10) <= bmp.size(), "bfOffBits beyond the BMP item");
}

void CheckItem(const Catalogue& catalogue, const ResourceItem& item) {
  Check(item.Kind.size() <= 3, "a kind longer than 3 characters");
  const auto saved = catalogue.SavedBytes(item);
  if (item.Kind.empty()) return;  // listed, never saved
  Check(saved.has_value(), "a listed item without its object");
  if (item.Kind == "bmp") CheckBmp(*saved);
  const quarrimo::JpegImage* image = catalogue.JpegAt(item);
  // PNG and GIF pictures of DefineBitsJPEG2 are held as they are, for an image reader.
  if (image != nullptr && image->Format() == quarrimo::ImageFormat::Jpeg) {
    try {
      const quarrimo::DecodedPixels pixels = image->Decode();
      Check(pixels.rgb.size() ==
                static_cast<std::size_t>(pixels.width) * static_cast<std::size_t>(pixels.height) * 3,
            "decoded pixels do not match the picture's size");
    } catch (const quarrimo::JpegError&) {
      // damaged picture data: the preview shows the decoder's error
    }
  }
}

}  // namespace

// The fast whole-buffer inflater must give exactly what zlib gives, whatever
// the stream; a compressed movie's body is the stream at hand.
void CheckInflaters(std::span<const std::uint8_t> input) {
  if (input.size() < 8 || input[0] != 'C' || input[1] != 'W' || input[2] != 'S') return;
  const std::size_t room = std::min<std::size_t>(Le32(input, 4) >= 8 ? Le32(input, 4) - 8 : 0, 1 << 20);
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

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CheckInflaters(std::span(data, size));
  NullFrontEnd ui;
  Catalogue catalogue;
  quarrimo::SwfExtractor extractor(catalogue, ui);
  const bool walked = extractor.ExtractSwfFromBytes(std::span(data, size));

  const std::size_t items = catalogue.ItemCount();
  Check(ui.lines == items, "list lines and catalogue entries differ");
  Check(items == static_cast<std::size_t>((catalogue.JpegCounter - 1) + (catalogue.BitmapCounter - 1) +
                                          (catalogue.SoundCounter - 1)),
        "ItemCounter differs from the sum of the kind counters");
  Check(walked || items == 0, "a refused movie left items");
  Check(ui.last_progress == 0, "the bar is not back at 0");
  std::set<std::pair<const void*, std::int32_t>> slots_taken;
  for (std::size_t line = 0; line < items; ++line) {
    const ResourceItem* item = catalogue.Entry(line);
    Check(item != nullptr, "a list line without its entry");
    CheckItem(catalogue, *item);
    const void* array = Catalogue::IsImageKind(item->Kind) ? static_cast<const void*>(&catalogue.JpegSlots)
                        : item->Kind == "bmp"                 ? static_cast<const void*>(&catalogue.BitmapSlots)
                                                              : static_cast<const void*>(&catalogue.SoundSlots);
    Check(slots_taken.insert({array, item->SlotNumber}).second, "two entries share a slot");
  }
  return 0;
}
