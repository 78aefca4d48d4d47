// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/memory.h"

#include <algorithm>
#include <fstream>
#include <string>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace quarrimo {
namespace {

// Reads from Linux's proc and cgroup files how much memory is left, and tunes the allocator and
// page mappings. The smaller of the machine's figure and the cgroup's becomes the answer, on which
// the default limit is built. A file that cannot be opened or parsed gives nullopt, not zero, so
// "unknown" stays distinct from "nothing left".
std::optional<std::uint64_t> ReadNumber(const std::string& path) {
  std::ifstream in(path);
  std::uint64_t value = 0;
  if (!(in >> value)) return std::nullopt;  // also "max": no limit
  return value;
}

std::optional<std::uint64_t> MemAvailable() {
  std::ifstream meminfo("/proc/meminfo");
  std::string key;
  std::uint64_t kb = 0;
  while (meminfo >> key >> kb) {
    if (key == "MemAvailable:") return kb * 1024;
    // Drops the rest of the line, such as " kB", so that the next read starts at a key.
    meminfo.ignore(64, '\n');
  }
  return std::nullopt;
}

// The memory cgroup's folder: cgroup v2's unified hierarchy, else v1's.
std::optional<std::uint64_t> CgroupHeadroom() {
  std::ifstream cgroups("/proc/self/cgroup");
  std::string line;
  while (std::getline(cgroups, line)) {
    if (line.rfind("0::", 0) != 0) continue;
    // "0::/user.slice" gives "/sys/fs/cgroup/user.slice".
    const std::string dir = "/sys/fs/cgroup" + line.substr(3);
    const auto max = ReadNumber(dir + "/memory.max");
    const auto current = ReadNumber(dir + "/memory.current");
    // Usage may stand above the limit; the unsigned difference would then wrap to a huge number,
    // so it becomes 0.
    if (max && current) return *max > *current ? *max - *current : 0;
  }
  const auto max = ReadNumber("/sys/fs/cgroup/memory/memory.limit_in_bytes");
  const auto current = ReadNumber("/sys/fs/cgroup/memory/memory.usage_in_bytes");
  // v1 writes a huge number where no limit is set, so values from 2^60 up count as none.
  if (max && current && *max < (std::uint64_t{1} << 60)) return *max > *current ? *max - *current : 0;
  return std::nullopt;
}

}  // namespace

std::optional<std::uint64_t> SystemAvailableMemory() {
  const auto available = MemAvailable();
  const auto headroom = CgroupHeadroom();
  if (available && headroom) return std::min(*available, *headroom);
  return available ? available : headroom;
}

std::optional<std::uint64_t> UnsetMemoryLimit(std::uint64_t held) {
  const std::optional<std::uint64_t> available = SystemAvailableMemory();
  if (!available) return std::nullopt;
  // With 100 MiB held and 1000 MiB available this gives 600 MiB.
  return held + *available / 2;
}

void ReturnFreedMemory() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

void ReuseFreedPictures() {
#if defined(__GLIBC__)
  // Setting either also stops glibc from moving the thresholds by itself.
  constexpr int kLargest = 32 << 20;
  mallopt(M_MMAP_THRESHOLD, kLargest);
  mallopt(M_TRIM_THRESHOLD, kLargest);
#endif
}

void AdviseHugePages(std::uint8_t* data, std::size_t size) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  // Below a few huge pages the advice buys nothing and splits mappings.
  constexpr std::size_t kWorthIt = std::size_t{8} << 20;
  if (data == nullptr || size < kWorthIt) return;
  const long page_size = sysconf(_SC_PAGESIZE);
  if (page_size <= 0) return;
  const auto page = static_cast<std::uintptr_t>(page_size);
  const auto from = reinterpret_cast<std::uintptr_t>(data);
  // Rounds the start up and the end down, so only pages wholly inside the buffer are advised. With
  // 4096-byte pages, 0x1010 becomes 0x2000 and an end of 0x801010 becomes 0x801000.
  const std::uintptr_t begin = (from + page - 1) & ~(page - 1);
  const std::uintptr_t end = (from + size) & ~(page - 1);
  // madvise wants whole pages; a failure leaves ordinary pages, which is fine.
  if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
  (void)data;
  (void)size;
#endif
}

}  // namespace quarrimo
