#pragma once
// What the operating system tells about memory, and advice we give it.

#include <cstddef>
#include <cstdint>
#include <optional>

namespace quarrimo {

// What the system can still give this process: MemAvailable, lowered to what
// a memory cgroup (a container's limit) has left. Nothing when unknown.
std::optional<std::uint64_t> SystemAvailableMemory();

// Asks the system to back [data, data + size) with huge pages when the range
// is large enough to matter. Filling a fresh multi-megabyte buffer costs
// mostly page faults (dearer than the copy itself on virtual machines), and
// 2 MiB pages take 512 times fewer of them. Call it on reserved memory before
// the first write; it is only advice, and does nothing where unsupported.
void AdviseHugePages(std::uint8_t* data, std::size_t size);

}  // namespace quarrimo
