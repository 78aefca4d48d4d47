#include "movie_sink.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

namespace quarrimo::bench {
namespace {

constexpr std::size_t kBufferSize = std::size_t{1} << 20;

}  // namespace

FileSink::FileSink(const std::filesystem::path& path, bool compressed) : path_(path), compressed_(compressed) {
  file_ = std::fopen(path.string().c_str(), "wb");
  if (!file_) throw std::runtime_error("cannot create " + path.string() + ": " + std::strerror(errno));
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
    if (flush == Z_FINISH ? rc == Z_STREAM_END : (zs_.avail_in == 0 && zs_.avail_out != 0)) return;
  }
}

void FileSink::Finish() {
  if (finished_) return;
  finished_ = true;
  if (compressed_) Deflate(Z_FINISH);
  const int rc = std::fclose(file_);
  file_ = nullptr;
  if (rc != 0) throw std::runtime_error("cannot write " + path_.string() + ": " + std::strerror(errno));
}

}  // namespace quarrimo::bench
