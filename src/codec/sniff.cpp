#include "codec/sniff.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace quarrimo {
namespace {

using namespace std::string_view_literals;

bool StartsWith(ByteView data, std::string_view signature) {
  return data.size() >= signature.size() &&
         std::equal(signature.begin(), signature.end(), data.begin(),
                    [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; });
}

struct Signature {
  std::string_view bytes;
  FileFormat format;
};

constexpr std::array kSignatures = {
    Signature{"\x89PNG\r\n\x1A\n"sv, FileFormat::kPng},
    Signature{"GIF89a"sv, FileFormat::kGif},
    Signature{"GIF87a"sv, FileFormat::kGif},
    Signature{"\xFF\xD8\xFF"sv, FileFormat::kJpeg},
};

struct MovieSignature {
  std::string_view bytes;
  SwfCompression compression;
};

constexpr std::array kMovieSignatures = {
    MovieSignature{"FWS"sv, SwfCompression::kNone},
    MovieSignature{"CWS"sv, SwfCompression::kZlib},
    MovieSignature{"ZWS"sv, SwfCompression::kLzma},
};

}  // namespace

std::optional<FileFormat> SniffFormat(ByteView data) {
  for (const Signature& s : kSignatures)
    if (StartsWith(data, s.bytes)) return s.format;
  if (SwfSignature(data)) return FileFormat::kSwf;
  return std::nullopt;
}

std::optional<SwfCompression> SwfSignature(ByteView data) {
  for (const MovieSignature& s : kMovieSignatures)
    if (StartsWith(data, s.bytes)) return s.compression;
  return std::nullopt;
}

}  // namespace quarrimo
