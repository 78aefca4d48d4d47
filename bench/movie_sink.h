// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where the bytes of a generated movie go: a plain file (FWS), a file through
// deflate (CWS), memory, or several of these at once. The movie is streamed
// out as it is built, so a 1000 MB movie never sits in memory.

#include <lzma.h>
#include <zlib.h>

#include <array>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <span>
#include <vector>

namespace quarrimo::bench {

class MovieSink {
 public:
  virtual ~MovieSink() = default;
  // The 8 header bytes, stored uncompressed in both forms.
  virtual void Header(std::span<const std::uint8_t> bytes) = 0;
  // Everything after the header.
  virtual void Body(std::span<const std::uint8_t> bytes) = 0;
  virtual void Finish() = 0;
};

class FileSink : public MovieSink {
 public:
  // `compressed`: write the body through zlib, as a CWS movie stores it.
  FileSink(const std::filesystem::path& path, bool compressed);
  ~FileSink() override;
  void Header(std::span<const std::uint8_t> bytes) override;
  void Body(std::span<const std::uint8_t> bytes) override;
  void Finish() override;

 private:
  void Put(std::span<const std::uint8_t> bytes);
  void Deflate(int flush);

  std::filesystem::path path_;
  std::FILE* file_ = nullptr;
  bool compressed_;
  bool finished_ = false;
  z_stream zs_{};
  std::vector<std::uint8_t> out_;
};

// A ZWS movie: the header with "ZWS", then the body through LZMA (liblzma),
// with the compressed length and the LZMA properties put in place once the
// body is complete.
class ZwsFileSink : public MovieSink {
 public:
  explicit ZwsFileSink(const std::filesystem::path& path);
  ~ZwsFileSink() override;
  void Header(std::span<const std::uint8_t> bytes) override;
  void Body(std::span<const std::uint8_t> bytes) override;
  void Finish() override;

 private:
  void Code(lzma_action action);
  void Put(std::span<const std::uint8_t> bytes);

  std::filesystem::path path_;
  std::FILE* file_ = nullptr;
  lzma_stream stream_ = LZMA_STREAM_INIT;
  std::vector<std::uint8_t> out_;
  // The .lzma form liblzma writes starts with the 5 properties and an 8-byte
  // size; a ZWS movie keeps the properties in its header and has no size.
  std::array<std::uint8_t, 13> alone_header_{};
  std::size_t alone_header_seen_ = 0;
  std::uint64_t compressed_ = 0;
  bool finished_ = false;
};

class MemorySink : public MovieSink {
 public:
  explicit MemorySink(std::vector<std::uint8_t>& out) : out_(out) {}
  void Header(std::span<const std::uint8_t> bytes) override { out_.insert(out_.end(), bytes.begin(), bytes.end()); }
  void Body(std::span<const std::uint8_t> bytes) override { out_.insert(out_.end(), bytes.begin(), bytes.end()); }
  void Finish() override {}

 private:
  std::vector<std::uint8_t>& out_;
};

class FanOutSink : public MovieSink {
 public:
  void Add(std::unique_ptr<MovieSink> sink) { sinks_.push_back(std::move(sink)); }
  void Header(std::span<const std::uint8_t> bytes) override {
    for (auto& s : sinks_) s->Header(bytes);
  }
  void Body(std::span<const std::uint8_t> bytes) override {
    for (auto& s : sinks_) s->Body(bytes);
  }
  void Finish() override {
    for (auto& s : sinks_) s->Finish();
  }

 private:
  std::vector<std::unique_ptr<MovieSink>> sinks_;
};

}  // namespace quarrimo::bench
