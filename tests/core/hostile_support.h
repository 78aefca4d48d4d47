#pragma once
// Helpers shared by the hostile-input and memory tests: real JPEG bytes,
// bytes that do not compress, and what this process holds in memory.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "jpeg_fixtures.h"

#if defined(__SANITIZE_ADDRESS__)
#define QUARRIMO_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUARRIMO_TEST_ASAN 1
#endif
#endif

#ifdef QUARRIMO_TEST_ASAN
// From the sanitizer runtime (GCC ships no header for it).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

namespace quarrimo::test {

// Pseudo-random bytes: what compressed pictures and sounds look like to zlib.
inline std::vector<std::uint8_t> Noise(std::size_t n, std::uint32_t seed = 1) {
  std::vector<std::uint8_t> out(n);
  std::uint32_t x = seed * 2654435761u + 1;
  for (std::size_t i = 0; i < n; ++i) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    out[i] = static_cast<std::uint8_t>(x);
  }
  return out;
}

// A baseline JPEG of a w × h noisy picture: SOI, tables, SOF0, SOS, scan, EOI.
inline std::vector<std::uint8_t> EncodeTestJpeg(int w, int h, int quality = 75) {
  Picture noisy{w, h, 3, Noise(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 3, 7)};
  return EncodeJpeg(noisy, JpegOptions().Quality(quality));
}

#if defined(QUARRIMO_TEST_ASAN) || defined(__GLIBC__)
// Bytes the heap holds for live objects right now (the sanitizers' or
// glibc's count: the memory tests that ask run on Linux only).
inline std::size_t LiveHeapBytes() {
#ifdef QUARRIMO_TEST_ASAN
  return __sanitizer_get_current_allocated_bytes();
#else
  return mallinfo2().uordblks;
#endif
}
#endif

// A "Key: value kB" line of a /proc file ("/proc/self/status" "VmRSS",
// "/proc/meminfo" "MemTotal") in bytes, 0 when unknown.
inline std::size_t ProcKilobytes(const char* file, const std::string& field) {
  std::ifstream in(file);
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
inline std::size_t ProcStatusBytes(const std::string& field) { return ProcKilobytes("/proc/self/status", field); }

}  // namespace quarrimo::test
