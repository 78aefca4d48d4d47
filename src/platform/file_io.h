#pragma once
// The platform's file routines, as the core needs them. Failures throw
// FileError carrying the system's own text.

#include <cstdint>
#include <filesystem>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace quarrimo {

class FileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Opens the file read-only, asks its size and reads it in one block.
std::vector<std::uint8_t> ReadWholeFile(const std::filesystem::path& path);

// Writes the bytes to a temporary file beside `path` and renames it into
// place, so a failed save never leaves a half-written file under the final
// name and never spoils a file that was there before. Throws FileError with
// "Cannot create file %s" or "Stream write error".
void SaveFileAtomically(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);

}  // namespace quarrimo
