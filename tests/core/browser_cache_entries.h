// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Test-only builders for browser cache entry files, laid out byte for byte as
// the browsers write them, so a test reads like the entry:
//   ChromiumEntry{.url = "http://host/movie.swf", .body = movie}.Build()

#include <zlib.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "swf_builder.h"

namespace quarrimo::test {

inline Bytes U64(std::uint64_t v) { return Concat({U32(static_cast<std::uint32_t>(v)), U32(static_cast<std::uint32_t>(v >> 32))}); }
inline Bytes U32Be(std::uint32_t v) {
  return {static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8),
          static_cast<std::uint8_t>(v)};
}

inline std::uint32_t Crc32Of(const Bytes& b) {
  return static_cast<std::uint32_t>(crc32(crc32(0L, Z_NULL, 0), b.data(), static_cast<uInt>(b.size())));
}

// gzip (window bits 31) or raw deflate (-15) compression, as servers send it.
inline Bytes Deflate(const Bytes& data, int window_bits) {
  z_stream zs{};
  if (deflateInit2(&zs, 6, Z_DEFLATED, window_bits, 8, Z_DEFAULT_STRATEGY) != Z_OK) throw std::runtime_error("deflateInit2");
  Bytes out(deflateBound(&zs, static_cast<uLong>(data.size())) + 32);
  zs.next_in = const_cast<Bytef*>(data.data());
  zs.avail_in = static_cast<uInt>(data.size());
  zs.next_out = out.data();
  zs.avail_out = static_cast<uInt>(out.size());
  const int rc = deflate(&zs, Z_FINISH);
  out.resize(zs.total_out);
  deflateEnd(&zs);
  if (rc != Z_STREAM_END) throw std::runtime_error("deflate");
  return out;
}
inline Bytes Gzip(const Bytes& data) { return Deflate(data, 31); }

// A Chromium "simple cache" entry file (<hash>_0).
struct ChromiumEntry {
  std::string url;
  Bytes body;
  std::vector<std::string> headers = {"HTTP/1.1 200 OK", "Content-Type: application/x-shockwave-flash"};
  // Newer browsers key entries by top-frame site and frame site too.
  std::string key_prefix = "1/0/_dk_http://127.0.0.1 http://127.0.0.1 ";
  bool truncated = false;  // the response info's "download was cut off" flag
  bool body_crc = true;
  bool key_sha256 = true;

  static constexpr std::uint64_t kInitialMagic = 0xfcfb6d1ba7725c30ULL;
  static constexpr std::uint64_t kFinalMagic = 0xf4fa6f45970d41d8ULL;

  static Bytes Eof(std::uint32_t flags, std::uint32_t crc, std::uint32_t stream_size) {
    return Concat({U64(kFinalMagic), U32(flags), U32(crc), U32(stream_size), U32(0)});
  }

  // The pickled response info: flags, request and response times, then the
  // raw headers as one string, each line ending in NUL, then an empty line.
  Bytes ResponseInfo() const {
    std::string raw;
    for (const auto& h : headers) raw += h + '\0';
    raw += '\0';
    Bytes text = Text(raw);
    while (text.size() % 4) text.push_back(0);
    const std::uint32_t flags = 3u | (1u << 18) | (truncated ? 1u << 12 : 0u);
    const Bytes payload =
        Concat({U32(flags), U64(13400000000000000ULL), U64(13400000000001000ULL), U32(static_cast<std::uint32_t>(raw.size())), text});
    return Concat({U32(static_cast<std::uint32_t>(payload.size())), payload});
  }

  Bytes Build() const {
    const std::string key = key_prefix + url;
    const Bytes info = ResponseInfo();
    return Concat({U64(kInitialMagic), U32(5), U32(static_cast<std::uint32_t>(key.size())), U32(0x12345678), U32(0),
                   Text(key), body,
                   // Stream 1's size field stays 0: the browser does not fill it in.
                   Eof(body_crc ? 1u : 0u, body_crc ? Crc32Of(body) : 0u, 0),
                   info, key_sha256 ? Bytes(32, 0xAB) : Bytes{},
                   Eof(1u | (key_sha256 ? 2u : 0u), Crc32Of(info), static_cast<std::uint32_t>(info.size()))});
  }
};

// A Firefox cache2 entry file (cache2/entries/<SHA-1 of the key>).
struct FirefoxEntry {
  std::string url;
  Bytes body;
  std::string response_head = "HTTP/1.1 200 OK\r\nContent-Type: application/x-shockwave-flash\r\n";
  std::string key_tags = "a,";  // anonymous load; private windows add "p,", containers "O^...,"
  std::vector<std::pair<std::string, std::string>> more_elements = {};
  std::uint32_t version = 4;  // as Firefox ESR 153 writes it

  Bytes Build() const {
    const std::string key = key_tags + ":" + url;
    const std::size_t chunks = (body.size() + 256 * 1024 - 1) / (256 * 1024);
    std::string elements = std::string("request-method") + '\0' + "GET" + '\0' + "response-head" + '\0' +
                           response_head + '\0';
    for (const auto& [name, value] : more_elements) elements += name + '\0' + value + '\0';
    Bytes header = Concat({U32Be(version), U32Be(1), U32Be(1700000000), U32Be(1700000000), U32Be(12345),
                           U32Be(1700003600), U32Be(static_cast<std::uint32_t>(key.size()))});
    if (version >= 2) header = Concat({header, U32Be(0)});
    // Version 4 ends the elements with a 32-bit number (4 in every entry seen).
    const Bytes after_elements = version >= 4 ? U32Be(4) : Bytes{};
    return Concat({body, U32Be(0xC0FFEE00), Bytes(2 * chunks, 0x5A), header, Text(key), U8(0), Text(elements),
                   after_elements, U32Be(static_cast<std::uint32_t>(body.size()))});
  }
};

}  // namespace quarrimo::test
