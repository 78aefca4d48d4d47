#pragma once
// The memory that one walk may spend on items that grow beyond the movie's
// own bytes. A bitmap's zlib data inflates up to 1032:1, and inside a
// compressed movie that data is itself inflated 1032:1, so a 2 KB file can
// really yield a gigabyte of pixels. Such items are drawn from a budget: an item that
// would overdraw it is refused with a clear message, rather than letting the
// system run out of memory and kill the program with every item already found.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

namespace quarrimo {

class MemoryShortage : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// What the system can still give this process: MemAvailable, lowered to what
// a memory cgroup (a container's limit) has left. Nothing when unknown.
std::optional<std::uint64_t> SystemAvailableMemory();

class MemoryBudget {
 public:
  // With a limit, all items of the walk together may take at most `limit`
  // bytes. Without one, the budget is half of what the system has available
  // (the rest stays for the program and everything else the user runs); the
  // system is asked once, when the items first pass 64 MiB, so ordinary
  // movies never ask.
  explicit MemoryBudget(std::optional<std::uint64_t> limit = std::nullopt) : limit_(limit) {}

  // Books `keep` bytes for an item that stays, once `keep` and `scratch`
  // (buffers released when the item is made) are sure to fit. Throws
  // MemoryShortage, naming `what`, when they do not.
  void Require(std::uint64_t keep, std::uint64_t scratch, const std::string& what);

  std::uint64_t Used() const { return used_; }

 private:
  std::optional<std::uint64_t> limit_;
  bool asked_system_ = false;
  std::uint64_t used_ = 0;
};

}  // namespace quarrimo
