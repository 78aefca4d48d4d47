/*
 * Keeps the running total of booked bytes and refuses an item that would push it past the limit.
 * Require checks first and books afterwards, so it has to be called before the item's memory is
 * allocated. When no limit was given, the first request that takes the total past 64 MiB derives
 * one from the system's figures.
 */
#include "platform/memory_budget.h"

#include <algorithm>
#include <fstream>

namespace quarrimo {
namespace {

constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;
constexpr std::uint64_t kAskSystemAbove = 64 * kMiB;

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
    meminfo.ignore(64, '\n');
  }
  return std::nullopt;
}

// The memory cgroup's folder: cgroup v2's unified hierarchy, else v1's.
std::optional<std::uint64_t> CgroupHeadroom() {
  std::ifstream cgroups("/proc/self/cgroup");
  std::string line;
  while (std::getline(cgroups, line)) {
    // The version 2 line has the form "0::/path"; cutting three characters leaves the path with
    // its slash.
    if (line.rfind("0::", 0) != 0) continue;
    const std::string dir = "/sys/fs/cgroup" + line.substr(3);
    const auto max = ReadNumber(dir + "/memory.max");
    const auto current = ReadNumber(dir + "/memory.current");
    if (max && current) return *max > *current ? *max - *current : 0;
  }
  const auto max = ReadNumber("/sys/fs/cgroup/memory/memory.limit_in_bytes");
  const auto current = ReadNumber("/sys/fs/cgroup/memory/memory.usage_in_bytes");
  if (max && current && *max < (std::uint64_t{1} << 60)) return *max > *current ? *max - *current : 0;
  return std::nullopt;
}

// Rounds up, so 1 byte reads as 1 MiB.
std::string InMiB(std::uint64_t bytes) { return std::to_string((bytes + kMiB - 1) / kMiB) + " MiB"; }

}  // namespace

std::optional<std::uint64_t> SystemAvailableMemory() {
  const auto available = MemAvailable();
  const auto headroom = CgroupHeadroom();
  if (available && headroom) return std::min(*available, *headroom);
  return available ? available : headroom;
}

void MemoryBudget::Require(std::uint64_t keep, std::uint64_t scratch, const std::string& what) {
  const std::uint64_t need = keep + scratch;
  if (!limit_ && !asked_system_ && used_ + need > kAskSystemAbove) {
    // Set before asking, so a system that gives no answer is not asked again and the budget stays
    // unlimited. With 60 MiB used, a need of 10 MiB and 1000 MiB available, the limit becomes 560
    // MiB.
    asked_system_ = true;
    // What is booked so far is already allocated, so no longer available.
    if (const auto available = SystemAvailableMemory()) limit_ = used_ + *available / 2;
  }
  if (limit_ && used_ + need > *limit_)
    throw MemoryShortage(what + " 需要 " + InMiB(need) + " 内存，只剩 " + InMiB(*limit_ - std::min(used_, *limit_)) +
                         " 可用");
  // Scratch counts in the check but is not booked, and a refused item leaves the total unchanged.
  used_ += keep;
}

}  // namespace quarrimo
