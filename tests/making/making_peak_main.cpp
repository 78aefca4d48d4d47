// SPDX-License-Identifier: GPL-3.0-or-later
// quarrimo-making-peak MOVIE LINE: opens MOVIE in full mode, makes the item
// listed as LINE and prints what its making was booked to take and what it
// took, in bytes: "<cost> <growth>". The growth is the rise of the
// high-water mark of resident memory over what was resident before, in a
// process that did nothing else, so no earlier work's allocator state blurs
// it (memory_test.cpp's making-cost test runs it).

#include <cstdio>
#include <exception>
#include <cstdint>
#include <fstream>
#include <span>
#include <string>

#include "codec/media_io.h"
#include "extract/catalogue.h"
#include "extract/extractor.h"
#include "extract/front_end.h"

namespace {

// A "Key: value kB" line of /proc/self/status in bytes, 0 when missing.
std::size_t StatusBytes(const std::string& field) {
  std::ifstream in("/proc/self/status");
  std::string key;
  while (in >> key) {
    if (key == field + ":") {
      std::size_t kb = 0;
      in >> kb;
      return kb * 1024;
    }
    std::getline(in, key);
  }
  return 0;
}

class QuietFrontEnd : public quarrimo::FrontEnd {
 public:
  void ClearList() override {}
  void ItemAdded(const quarrimo::Item&) override {}
  int ProgressMax() override { return 100; }
  void SetProgress(int) override {}
  void ReportProblems(std::span<const quarrimo::Problem>) override {}
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: quarrimo-making-peak MOVIE LINE\n");
    return 2;
  }
  QuietFrontEnd ui;
  quarrimo::Catalogue catalogue;
  quarrimo::SwfExtractor extractor(catalogue, ui, quarrimo::Limits{}, quarrimo::ExtractMode::kAllMedia);
  if (!extractor.ExtractSwf(argv[1])) return 1;
  for (const quarrimo::Item& item : catalogue.ResourceItems()) {
    if (item.line != argv[2]) continue;
    const std::uint64_t cost = item.bytes.MakingCost();
    // FFmpeg's libraries are loaded once for the life of a program, on the
    // first sound or video made: that is no part of making one.
    try {
      quarrimo::WriteWav(8000, 1, 16, {});
    } catch (const std::exception&) {
      // without the module, no sound or video is made either
    }
    std::ofstream("/proc/self/clear_refs") << "5";  // the high-water mark starts here
    const std::size_t before = StatusBytes("VmRSS");
    const std::size_t made = item.bytes.MakeWithoutKeeping().size();
    const std::size_t peak = StatusBytes("VmHWM");
    if (made == 0 || peak == 0) return 1;
    std::printf("%llu %llu\n", static_cast<unsigned long long>(cost),
                static_cast<unsigned long long>(peak > before ? peak - before : 0));
    return 0;
  }
  return 1;
}
