// SPDX-License-Identifier: GPL-3.0-or-later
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

// The pixels of a 24 × 24 RGB bitmap that the fuzzer made: zlib stops at a
// code it calls an "invalid literal/length code", libdeflate decodes the
// stream whole and its checksum holds. The listing and the saving once
// judged it differently.
inline const std::vector<std::uint8_t> kInvalidCodeForZlib = {
    0x78, 0x9c, 0xfb, 0xff, 0xee, 0xdd, 0xc5, 0xff, 0x83, 0x0d, 0x33, 0x30, 0x30, 0x10, 0x85, 0xc7, 0xcd,
    0x1f, 0x35, 0x7f, 0xb0, 0x9b, 0x8f, 0xcd, 0x2e, 0x42, 0xee, 0xa1, 0xc4, 0x7c, 0x5c, 0x7e, 0xc3, 0xa6,
    0x87, 0x9a, 0xe6, 0x0f, 0x95, 0xf0, 0x21, 0xe4, 0xe6, 0xc1, 0x6e, 0x3e, 0xad, 0xe3, 0x97, 0xda, 0xe1,
    0x3f, 0xd4, 0xf3, 0xef, 0x48, 0x34, 0x7f, 0x04, 0x61, 0x00, 0xa5, 0x4c, 0xab, 0xb4};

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
