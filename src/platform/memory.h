// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the operating system tells about memory, and advice we give it.

#include <cstddef>
#include <cstdint>
#include <optional>

namespace quarrimo {

// What the system can still give this process: MemAvailable, lowered to what
// a memory cgroup (a container's limit) has left. Nothing when unknown.
std::optional<std::uint64_t> SystemAvailableMemory();

// What a memory limit left unset (Limits::memory) comes to when it is first
// needed: `held`, which is allocated already, and half of what the system can
// still give. Nothing when the system does not tell.
std::optional<std::uint64_t> UnsetMemoryLimit(std::uint64_t held);

// Gives the memory that the allocator keeps after frees back to the system.
// Each thread allocates from an arena of its own (glibc), so when several
// threads open movies, what one movie freed stays with its thread while
// another thread takes new memory for the next: without this, the process
// holds up to one large movie per thread at once. Does nothing where
// unsupported.
void ReturnFreedMemory();

// Asks the system to back [data, data + size) with huge pages when the range
// is large enough to matter. Filling a fresh multi-megabyte buffer costs
// mostly page faults (dearer than the copy itself on virtual machines), and
// 2 MiB pages take 512 times fewer of them. Call it on reserved memory before
// the first write; it is only advice, and does nothing where unsupported.
void AdviseHugePages(std::uint8_t* data, std::size_t size);

}  // namespace quarrimo
