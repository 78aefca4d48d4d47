#include "platform/file_io.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <system_error>

#include "platform/inflate.h"  // AdviseHugePages

namespace quarrimo {
namespace {

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

std::string ErrnoText() { return std::strerror(errno); }

}  // namespace

std::vector<std::uint8_t> ReadWholeFile(const std::filesystem::path& path) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec))
    throw FileError("Cannot open file \"" + path.string() + "\": " + (ec ? ec.message() : "not a regular file"));
  FilePtr f(std::fopen(path.string().c_str(), "rb"));
  if (!f) throw FileError("Cannot open file \"" + path.string() + "\": " + ErrnoText());
  const auto size = std::filesystem::file_size(path, ec);
  if (ec) throw FileError("Cannot open file \"" + path.string() + "\": " + ec.message());
  // Reserved first so that a large buffer can be put on huge pages before the
  // zero-fill of resize() touches (and faults in) every page of it.
  std::vector<std::uint8_t> data;
  data.reserve(static_cast<std::size_t>(size));
  AdviseHugePages(data.data(), data.capacity());
  data.resize(static_cast<std::size_t>(size));
  const std::size_t got = data.empty() ? 0 : std::fread(data.data(), 1, data.size(), f.get());
  if (got < data.size() && std::ferror(f.get()))
    throw FileError("Read error in \"" + path.string() + "\": " + ErrnoText());
  data.resize(got);  // the file may have shrunk while we read it
  return data;
}

void SaveFileAtomically(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  const std::filesystem::path dir = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
  std::random_device rd;
  const std::filesystem::path tmp =
      dir / ("." + path.filename().string() + "." + std::to_string(rd() % 1000000) + ".part");
  {
    FilePtr f(std::fopen(tmp.string().c_str(), "wbx"));
    if (!f) throw FileError("Cannot create file \"" + path.string() + "\": " + ErrnoText());
    const bool written = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f.get()) == bytes.size();
    const bool closed = std::fclose(f.release()) == 0;
    if (!written || !closed) {
      const std::string why = ErrnoText();
      std::error_code ignored;
      std::filesystem::remove(tmp, ignored);
      throw FileError("Stream write error: " + why);
    }
  }
  std::error_code ec;
  std::filesystem::rename(tmp, path, ec);
  if (ec) {
    std::error_code ignored;
    std::filesystem::remove(tmp, ignored);
    throw FileError("Cannot create file \"" + path.string() + "\": " + ec.message());
  }
}

}  // namespace quarrimo
