// SPDX-License-Identifier: GPL-3.0-or-later
// The entry the codec layer looks up when it loads the module.

#include "codec/av/av_module.h"

#if defined(_WIN32)
// Exports one C-named function that returns a constant table of the module's version and entry
// points, so a loader has a single symbol to look up.
#define QUARRIMO_AV_EXPORT __declspec(dllexport)
#else
#define QUARRIMO_AV_EXPORT __attribute__((visibility("default")))
#endif

namespace quarrimo::av {
namespace {

// Ownership leaves as a raw pointer and comes back through CloseReader, so the reader is also
// deleted inside this module.
Reader* NewReader(ByteView file, std::uint64_t max_pixels, bool strict) {
  return OpenReader(file, max_pixels, strict).release();
}

void CloseReader(Reader* reader) { delete reader; }

void (*cancel_look)() = nullptr;

constexpr Module kModule{kModuleVersion, &DecodeSound, &WriteWav, &WriteFlv, &CheckVideoDecodes,
                         &NewReader,     &CloseReader, &SetCancelLook};

}  // namespace

void SetCancelLook(void (*look)()) { cancel_look = look; }

void LookForCancel() {
  if (cancel_look != nullptr) cancel_look();
}
}  // namespace quarrimo::av

extern "C" QUARRIMO_AV_EXPORT const quarrimo::av::Module* quarrimo_av_module() { return &quarrimo::av::kModule; }
