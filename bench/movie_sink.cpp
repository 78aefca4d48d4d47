// SPDX-License-Identifier: GPL-3.0-or-later
#include "movie_sink.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

namespace quarrimo::bench {
namespace {

// Writes a movie to disk as it arrives in pieces, either plain, through zlib or through LZMA, so
// memory use stays at fixed buffers plus the coder's state. Callers send the header first, then
// body pieces in order, then finish; the coder's state carries over from piece to piece, so the
// body forms one continuous stream. Finishing flushes what the coder still holds and closes the
// file. A sink destroyed before that only releases its resources and leaves an incomplete movie.
constexpr std::size_t kBufferSize = std::size_t{1} << 20;

}  // namespace

FileSink::FileSink(const std::filesystem::path& path, bool compressed) : path_(path), compressed_(compressed) {
  file_ = std::fopen(path.string().c_str(), "wb");
  if (!file_) throw std::runtime_error("cannot create " + path.string() + ": " + std::strerror(errno));
  // Must come before the first write, since stdio only accepts a new buffer on an untouched
  // stream.
  std::setvbuf(file_, nullptr, _IOFBF, kBufferSize);
  if (compressed_) {
    if (deflateInit(&zs_, Z_DEFAULT_COMPRESSION) != Z_OK) throw std::runtime_error("deflateInit failed");
    out_.resize(kBufferSize);
  }
}

FileSink::~FileSink() {
  if (compressed_) deflateEnd(&zs_);
  if (file_) std::fclose(file_);
}

void FileSink::Put(std::span<const std::uint8_t> bytes) {
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size())
    throw std::runtime_error("cannot write " + path_.string() + ": " + std::strerror(errno));
}

void FileSink::Header(std::span<const std::uint8_t> bytes) { Put(bytes); }

void FileSink::Body(std::span<const std::uint8_t> bytes) {
  if (!compressed_) {
    Put(bytes);
    return;
  }
  zs_.next_in = const_cast<Bytef*>(bytes.data());
  zs_.avail_in = static_cast<uInt>(bytes.size());
  Deflate(Z_NO_FLUSH);
}

void FileSink::Deflate(int flush) {
  while (true) {
    zs_.next_out = out_.data();
    zs_.avail_out = static_cast<uInt>(out_.size());
    const int rc = deflate(&zs_, flush);
    if (rc == Z_STREAM_ERROR) throw std::runtime_error("deflate failed");
    Put(std::span(out_.data(), out_.size() - zs_.avail_out));
    // A full output buffer may mean more output is pending, so without Z_FINISH the loop ends only
    // when input is used up and room is left. If the last output exactly filled the buffer, the
    // extra call returns Z_BUF_ERROR, which is harmless here.
    if (flush == Z_FINISH ? rc == Z_STREAM_END : (zs_.avail_in == 0 && zs_.avail_out != 0)) return;
  }
}

void FileSink::Finish() {
  if (finished_) return;
  // Set before the work, so a repeated call does nothing, even after a failure.
  finished_ = true;
  if (compressed_) Deflate(Z_FINISH);
  // Closing writes out stdio's buffer, so a full disk may only show here. Clearing the pointer
  // keeps the destructor from closing twice.
  const int rc = std::fclose(file_);
  file_ = nullptr;
  if (rc != 0) throw std::runtime_error("cannot write " + path_.string() + ": " + std::strerror(errno));
}

ZwsFileSink::ZwsFileSink(const std::filesystem::path& path) : path_(path) {
  file_ = std::fopen(path.string().c_str(), "wb");
  if (!file_) throw std::runtime_error("cannot create " + path.string() + ": " + std::strerror(errno));
  std::setvbuf(file_, nullptr, _IOFBF, kBufferSize);
  lzma_options_lzma options;
  if (lzma_lzma_preset(&options, 6) != 0 || lzma_alone_encoder(&stream_, &options) != LZMA_OK)
    throw std::runtime_error("lzma_alone_encoder failed");
  out_.resize(kBufferSize);
}

ZwsFileSink::~ZwsFileSink() {
  lzma_end(&stream_);
  if (file_) std::fclose(file_);
}

void ZwsFileSink::Put(std::span<const std::uint8_t> bytes) {
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size())
    throw std::runtime_error("cannot write " + path_.string() + ": " + std::strerror(errno));
}

void ZwsFileSink::Header(std::span<const std::uint8_t> bytes) {
  std::vector<std::uint8_t> h(bytes.begin(), bytes.end());
  // Needs a non-empty header; only the signature's first byte differs between the forms.
  h[0] = 'Z';
  Put(h);
  const std::uint8_t placeholder[9] = {};  // compressed length, properties: written at the end
  Put(placeholder);
}

void ZwsFileSink::Body(std::span<const std::uint8_t> bytes) {
  stream_.next_in = bytes.data();
  stream_.avail_in = bytes.size();
  Code(LZMA_RUN);
}

void ZwsFileSink::Code(lzma_action action) {
  while (true) {
    stream_.next_out = out_.data();
    stream_.avail_out = out_.size();
    const lzma_ret rc = lzma_code(&stream_, action);
    if (rc != LZMA_OK && rc != LZMA_STREAM_END) throw std::runtime_error("lzma_code failed");
    std::span<const std::uint8_t> produced(out_.data(), out_.size() - stream_.avail_out);
    // Diverts the first 13 output bytes, even if they arrive over several calls. If the first call
    // yields 20 bytes, 7 reach the file and count towards compressed_.
    while (alone_header_seen_ < alone_header_.size() && !produced.empty()) {
      alone_header_[alone_header_seen_++] = produced.front();
      produced = produced.subspan(1);
    }
    Put(produced);
    compressed_ += produced.size();
    if (action == LZMA_FINISH ? rc == LZMA_STREAM_END : (stream_.avail_in == 0 && stream_.avail_out != 0)) return;
  }
}

void ZwsFileSink::Finish() {
  if (finished_) return;
  finished_ = true;
  Code(LZMA_FINISH);
  std::uint8_t fields[9];
  // Little-endian: a length of 0x012345 is stored as 45 23 01 00.
  for (int i = 0; i < 4; ++i) fields[i] = static_cast<std::uint8_t>(compressed_ >> (8 * i));
  std::copy(alone_header_.begin(), alone_header_.begin() + 5, fields + 4);
  // Offset 8 is just past the header, where the nine zero bytes were reserved.
  if (std::fseek(file_, 8, SEEK_SET) != 0) throw std::runtime_error("cannot seek in " + path_.string());
  Put(fields);
  const int rc = std::fclose(file_);
  file_ = nullptr;
  if (rc != 0) throw std::runtime_error("cannot write " + path_.string() + ": " + std::strerror(errno));
}

}  // namespace quarrimo::bench
