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

// Keeps the pictures that threads paint and encode one after another (a
// movie's frames, a few megabytes each) in the allocator's arenas once they
// are freed, for the next one to reuse. Otherwise glibc maps each anew and
// unmaps it when freed, or trims a thread's arena as soon as its top is
// free, and painting on eight threads spends half its time in the page
// faults of fresh memory. Blocks past 32 MiB are still mapped apart and
// given back when freed. Call it once, before the threads start; does
// nothing where unsupported.
void ReuseFreedPictures();

// Asks the system to back [data, data + size) with huge pages when the range
// is large enough to matter. Filling a fresh multi-megabyte buffer costs
// mostly page faults (dearer than the copy itself on virtual machines), and
// 2 MiB pages take 512 times fewer of them. Call it on reserved memory before
// the first write; it is only advice, and does nothing where unsupported.
void AdviseHugePages(std::uint8_t* data, std::size_t size);

}  // namespace quarrimo
