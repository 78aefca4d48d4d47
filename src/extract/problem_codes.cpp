// SPDX-License-Identifier: GPL-3.0-or-later
#include "extract/problem_codes.h"

namespace quarrimo {

// Maps the codes of three problem families to fixed hyphenated names. Each Name is a static method
// that only switches over its own enum, so the methods share no state and can be called in any
// order. The views returned point at string literals, which last for the whole run, so a caller
// need not copy them. A name hangs on its enumerator and not on the number behind it, so
// reordering an enum leaves the names unchanged.
std::string_view ProblemFamily<MediaCode>::Name(MediaCode code) {
  switch (code) {
    case MediaCode::kJpegNoScan: return "jpeg-no-scan";
    case MediaCode::kJpegNoImageStart: return "jpeg-no-image-start";
    case MediaCode::kJpegNoScanForTables: return "jpeg-no-scan-for-tables";
    case MediaCode::kJpegRejected: return "jpeg-rejected";
    case MediaCode::kBitmapTooLarge: return "bitmap-too-large";
    case MediaCode::kBitmapUnbacked: return "bitmap-unbacked";
    case MediaCode::kBitmapDataCorrupt: return "bitmap-data-corrupt";
    case MediaCode::kBitmapEmpty: return "bitmap-empty";
    case MediaCode::kPictureTooLarge: return "picture-too-large";
    case MediaCode::kSoundUndecodable: return "sound-undecodable";
    case MediaCode::kSoundShort: return "sound-short";
    case MediaCode::kAlphaPlaneDamaged: return "alpha-plane-damaged";
    case MediaCode::kVideoCodecUnknown: return "video-codec-unknown";
    case MediaCode::kVideoUndecodable: return "video-undecodable";
    case MediaCode::kVideoFrameTooLarge: return "video-frame-too-large";
    case MediaCode::kVideoFramesDamaged: return "video-frames-damaged";
    case MediaCode::kPictureUndecodable: return "picture-undecodable";
    case MediaCode::kBitmapFormatUnknown: return "bitmap-format-unknown";
    case MediaCode::kPaintedTooLarge: return "painted-too-large";
    case MediaCode::kShapeTooComplex: return "shape-too-complex";
    case MediaCode::kShapeNotClosed: return "shape-not-closed";
    case MediaCode::kStyleIndexPastTable: return "style-index-past-table";
    case MediaCode::kGradientRecords: return "gradient-records";
    case MediaCode::kBitmapFillMissing: return "bitmap-fill-missing";
    case MediaCode::kBitmapFillNotBitmap: return "bitmap-fill-not-bitmap";
    case MediaCode::kMorphEdgesUnpaired: return "morph-edges-unpaired";
    case MediaCode::kFontDataUnknown: return "font-data-unknown";
    case MediaCode::kTextFontMissing: return "text-font-missing";
    case MediaCode::kTextGlyphMissing: return "text-glyph-missing";
    case MediaCode::kGlyphsWithoutCode: return "glyphs-without-code";
    case MediaCode::kCharacterWithoutGlyph: return "character-without-glyph";
    case MediaCode::kButtonCharacterMissing: return "button-character-missing";
    // NoticeOf in scene_handlers.cpp gives this one code to four kinds of scene note, so the name
    // alone does not tell a sprite from a device font.
    case MediaCode::kButtonCharacterNotDrawn: return "button-character-not-drawn";
    case MediaCode::kButtonsNestedTooDeep: return "buttons-nested-too-deep";
    case MediaCode::kSceneTooFull: return "scene-too-full";
    case MediaCode::kFramesTooLarge: return "frames-too-large";
    case MediaCode::kFrameCharacterMissing: return "frame-character-missing";
    case MediaCode::kFrameCharacterNotDrawn: return "frame-character-not-drawn";
    case MediaCode::kFrameTooFull: return "frame-too-full";
    case MediaCode::kSpriteJumpsEndless: return "sprite-jumps-endless";
    case MediaCode::kMaskBelowItself: return "mask-below-itself";
  }
  // The switch has no default, so GCC and Clang can warn (-Wswitch) when a new enumerator lacks
  // its case. This line answers for a value outside the list, which a cast from a number can
  // produce; without it control would run off the end, which is undefined behaviour.
  return "unexpected";
}

std::string_view ProblemFamily<LimitCode>::Name(LimitCode code) {
  switch (code) {
    case LimitCode::kMovieTooLarge: return "movie-too-large";
    case LimitCode::kOutOfMemory: return "out-of-memory";
    case LimitCode::kNestedTooDeep: return "nested-too-deep";
    case LimitCode::kMemoryBudgetSpent: return "memory-budget-spent";
    case LimitCode::kTooManyItems: return "too-many-items";
    case LimitCode::kTooManyEmbeddedMovies: return "too-many-embedded-movies";
    case LimitCode::kTooManyProblems: return "too-many-problems";
    // ProblemTally::Folds makes this one; which code was folded travels in the problem's `folded`
    // field, not in the name.
    case LimitCode::kProblemsFolded: return "problems-folded";
    case LimitCode::kItemTooSlow: return "item-too-slow";
    case LimitCode::kOutputLimitReached: return "output-limit-reached";
    case LimitCode::kCancelled: return "cancelled";
  }
  return "unexpected";
}

std::string_view ProblemFamily<SaveCode>::Name(SaveCode code) {
  switch (code) {
    case SaveCode::kItemFileExists: return "item-file-exists";
    case SaveCode::kFolderIsLink: return "folder-is-link";
    case SaveCode::kItemWriteFailed: return "item-write-failed";
    case SaveCode::kDiskFull: return "disk-full";
    case SaveCode::kReadOnly: return "read-only";
  }
  // The same fallback word serves all three families, so it does not tell which family the stray
  // value belonged to.
  return "unexpected";
}

}  // namespace quarrimo
