// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the tests of the vector tags' records share: a tag over a test's
// bytes, and the check that a body cut anywhere is refused as truncated.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>

#include "platform/bytes.h"
#include "swf/problem.h"
#include "swf/tag.h"
#include "swf_builder.h"

namespace quarrimo::test {

// The records point into `body`, which must outlive them.
inline Tag TagOf(std::uint16_t code, const Bytes& body) { return Tag{code, 40, ByteView(body)}; }
Tag TagOf(std::uint16_t code, Bytes&& body) = delete;  // it would be gone before its record

inline std::string AsText(ByteView v) { return std::string(v.begin(), v.end()); }

// The problem `read` throws, or nothing when it reads.
inline std::optional<Problem> ProblemOf(const std::function<void()>& read) {
  try {
    read();
  } catch (const ProblemError& e) {
    return e.problem();
  }
  return std::nullopt;
}

// Every body shorter than `body` is refused as truncated, at an offset of
// the whole body: the bytes it says are left are those between that offset
// and the cut. Cuts to a length in `whole` leave a body that reads.
inline void ExpectEveryCutTruncated(std::uint16_t code, const Bytes& body, const std::function<void(const Tag&)>& read,
                                    const std::set<std::size_t>& whole = {}) {
  for (std::size_t n = 0; n < body.size(); ++n) {
    const Bytes cut(body.begin(), body.begin() + static_cast<std::ptrdiff_t>(n));
    const std::optional<Problem> p = ProblemOf([&] { read(TagOf(code, cut)); });
    if (whole.contains(n)) {
      EXPECT_FALSE(p) << "a body cut to " << n << " bytes is refused";
      continue;
    }
    ASSERT_TRUE(p) << "a body cut to " << n << " of " << body.size() << " bytes was read";
    EXPECT_EQ(p->code, ReadCode::kTagTruncated) << n;
    EXPECT_LE(p->figures.offset, n);
    EXPECT_EQ(p->figures.offset + p->figures.available, n) << "cut to " << n;
  }
}

}  // namespace quarrimo::test
