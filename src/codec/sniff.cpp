#include "codec/sniff.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace quarrimo {
namespace {

struct Signature {
  std::string_view bytes;
  FileFormat format;
};

using namespace std::string_view_literals;
constexpr std::array kSignatures = {
    Signature{"\x89PNG\r\n\x1A\n"sv, FileFormat::kPng},
    Signature{"GIF89a"sv, FileFormat::kGif},
    Signature{"GIF87a"sv, FileFormat::kGif},
    Signature{"\xFF\xD8\xFF"sv, FileFormat::kJpeg},
    Signature{"FWS"sv, FileFormat::kSwf},
    Signature{"CWS"sv, FileFormat::kSwf},
    Signature{"ZWS"sv, FileFormat::kSwf},
};

}  // namespace

std::optional<FileFormat> SniffFormat(ByteView data) {
  for (const Signature& s : kSignatures) {
    if (data.size() >= s.bytes.size() &&
        std::equal(s.bytes.begin(), s.bytes.end(), data.begin(),
                   [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; }))
      return s.format;
  }
  return std::nullopt;
}

}  // namespace quarrimo
