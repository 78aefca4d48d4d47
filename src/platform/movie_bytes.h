// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The buffer a movie is read or inflated into. Unlike std::vector<uint8_t>,
// growing it leaves the new bytes uninitialised: they are overwritten at once
// by the file's or the stream's bytes, and zero-filling 100 MB first would be
// a whole extra pass over memory. Everything else is std::vector.

#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace quarrimo {

template <class T>
struct UninitialisedAllocator : std::allocator<T> {
  UninitialisedAllocator() = default;
  template <class U>
  UninitialisedAllocator(const UninitialisedAllocator<U>&) noexcept {}  // NOLINT(google-explicit-constructor)
  template <class U>
  struct rebind {
    using other = UninitialisedAllocator<U>;
  };
  // Default-initialisation: for bytes, nothing at all.
  template <class U>
  void construct(U* p) noexcept(std::is_nothrow_default_constructible_v<U>) {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};

using MovieBytes = std::vector<std::uint8_t, UninitialisedAllocator<std::uint8_t>>;

}  // namespace quarrimo
