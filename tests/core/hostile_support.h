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

#include <jpeglib.h>  // after <cstdio>: it needs size_t and FILE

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
  const std::vector<std::uint8_t> rgb = Noise(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 3, 7);
  jpeg_compress_struct c{};
  jpeg_error_mgr err{};
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &out, &size);
  c.image_width = static_cast<JDIMENSION>(w);
  c.image_height = static_cast<JDIMENSION>(h);
  c.input_components = 3;
  c.in_color_space = JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, quality, TRUE);
  jpeg_start_compress(&c, TRUE);
  while (c.next_scanline < c.image_height) {
    auto row = const_cast<JSAMPROW>(&rgb[c.next_scanline * static_cast<std::size_t>(w) * 3]);
    jpeg_write_scanlines(&c, &row, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  std::vector<std::uint8_t> jpeg(out, out + size);
  std::free(out);
  return jpeg;
}

// Bytes the heap holds for live objects right now.
inline std::size_t LiveHeapBytes() {
#ifdef QUARRIMO_TEST_ASAN
  return __sanitizer_get_current_allocated_bytes();
#else
  return mallinfo2().uordblks;
#endif
}

// A line of /proc/self/status in bytes ("VmRSS", "VmHWM"), 0 when unknown.
inline std::size_t ProcStatusBytes(const std::string& field) {
  std::ifstream status("/proc/self/status");
  std::string key;
  while (status >> key) {
    if (key == field + ":") {
      std::size_t kb = 0;
      status >> kb;
      return kb * 1024;
    }
    std::getline(status, key);
  }
  return 0;
}

}  // namespace quarrimo::test
