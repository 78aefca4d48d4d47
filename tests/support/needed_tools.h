// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A test that needs a program the machine may lack (ffmpeg, lame, gio...)
// is skipped without it on a developer's machine, but fails where every
// tool is promised: scripts/test installs them all (scripts/install-deps.sh
// test) and sets QUARRIMO_TESTS_NEED_EVERY_TOOL=1, so a missing tool there
// is a fault of the package list, never a test quietly not run.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace quarrimo::test {

inline bool EveryToolPromised() {
  const char* promised = std::getenv("QUARRIMO_TESTS_NEED_EVERY_TOOL");
  return promised != nullptr && std::string(promised) == "1";
}

}  // namespace quarrimo::test

// Ends the test when `available` is false: a skip, or a failure where every
// tool is promised; `why` says what is missing and its Debian package.
#define QUARRIMO_NEED(available, why)                      \
  if (!(available)) {                                      \
    if (::quarrimo::test::EveryToolPromised()) FAIL() << why; \
    GTEST_SKIP() << why;                                   \
  }
