// SPDX-License-Identifier: GPL-3.0-or-later
#include "swf/problem.h"

namespace quarrimo {

// Turns a system or reader code into the stable name that ProblemCode takes when it is
// constructed. Neither switch has a default label, so a value outside the enum drops out of it to
// "unexpected". The names are string literals, whose closing null ProblemError::what() needs when
// it returns data().
std::string_view ProblemFamily<SystemCode>::Name(SystemCode code) {
  switch (code) {
    case SystemCode::kFileUnreadable: return "file-unreadable";
    case SystemCode::kUnexpected: break;
  }
  return "unexpected";
}

std::string_view ProblemFamily<ReadCode>::Name(ReadCode code) {
  switch (code) {
    case ReadCode::kVersionUnsupported: return "version-unsupported";
    case ReadCode::kNotSwf: return "not-swf";
    case ReadCode::kCompressedBodyDamaged: return "compressed-body-damaged";
    case ReadCode::kMovieBrokenOff: return "movie-broken-off";
    case ReadCode::kTagPastEnd: return "tag-past-end";
    case ReadCode::kTagTruncated: return "tag-truncated";
    case ReadCode::kSoundTooShort: return "sound-too-short";
    case ReadCode::kSpriteBrokenOff: return "sprite-broken-off";
    case ReadCode::kRecordUnknown: return "record-unknown";
  }
  return "unexpected";
}

}  // namespace quarrimo
