/*
 * Maps a problem code to a fixed hyphenated name through one switch, without state or allocation.
 * ProblemError::what() passes on the data pointer of the returned view as a C string. Each name
 * must therefore stay a string literal, which ends in a null and lives as long as the program; a
 * view of a temporary or of part of a longer string would break what().
 */
#include "swf/problem.h"

namespace quarrimo {

// The switch has no default, so a compiler that checks enum switches can point out a code added
// without a name. Such a code would still compile and come out as "unexpected".
std::string_view ProblemCodeName(ProblemCode code) {
  switch (code) {
    case ProblemCode::kFileUnreadable: return "file-unreadable";
    case ProblemCode::kVersionUnsupported: return "version-unsupported";
    case ProblemCode::kNotSwf: return "not-swf";
    case ProblemCode::kMovieTooLarge: return "movie-too-large";
    case ProblemCode::kCompressedBodyDamaged: return "compressed-body-damaged";
    case ProblemCode::kMovieBrokenOff: return "movie-broken-off";
    case ProblemCode::kTagPastEnd: return "tag-past-end";
    case ProblemCode::kTagTruncated: return "tag-truncated";
    case ProblemCode::kJpegNoScan: return "jpeg-no-scan";
    case ProblemCode::kJpegNoImageStart: return "jpeg-no-image-start";
    case ProblemCode::kJpegNoScanForTables: return "jpeg-no-scan-for-tables";
    case ProblemCode::kJpegRejected: return "jpeg-rejected";
    case ProblemCode::kBitmapTooLarge: return "bitmap-too-large";
    case ProblemCode::kBitmapUnbacked: return "bitmap-unbacked";
    case ProblemCode::kBitmapDataCorrupt: return "bitmap-data-corrupt";
    case ProblemCode::kBitmapEmpty: return "bitmap-empty";
    case ProblemCode::kSoundTooShort: return "sound-too-short";
    case ProblemCode::kOutOfMemory: return "out-of-memory";
    case ProblemCode::kPictureTooLarge: return "picture-too-large";
    case ProblemCode::kSoundUndecodable: return "sound-undecodable";
    case ProblemCode::kSoundShort: return "sound-short";
    case ProblemCode::kAlphaPlaneDamaged: return "alpha-plane-damaged";
    case ProblemCode::kVideoCodecUnknown: return "video-codec-unknown";
    case ProblemCode::kVideoUndecodable: return "video-undecodable";
    case ProblemCode::kVideoFrameTooLarge: return "video-frame-too-large";
    case ProblemCode::kVideoFramesDamaged: return "video-frames-damaged";
    case ProblemCode::kSpriteBrokenOff: return "sprite-broken-off";
    case ProblemCode::kNestedTooDeep: return "nested-too-deep";
    case ProblemCode::kMemoryBudgetSpent: return "memory-budget-spent";
    case ProblemCode::kTooManyItems: return "too-many-items";
    case ProblemCode::kTooManyEmbeddedMovies: return "too-many-embedded-movies";
    case ProblemCode::kItemFileExists: return "item-file-exists";
    // Leaves the switch to share the final return with values outside the enum, so the function
    // returns a name whatever it is given.
    case ProblemCode::kUnexpected: break;
  }
  return "unexpected";
}

}  // namespace quarrimo
