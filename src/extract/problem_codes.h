// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The codes of the problems found above the reader (swf/problem.h has the
// reader's own): a medium that cannot be made from what its tags hold, a
// limit of the movie reached, an item that cannot be saved. Their words are
// in extract/messages.h.

#include <cstdint>
#include <string_view>

#include "swf/problem.h"

namespace quarrimo {

// A medium that cannot be made, or only in part: what its tags hold does not
// pass the checks, or its decoder refuses it. The item is left out unless
// the comment says it is kept.
enum class MediaCode : std::uint8_t {
  kJpegNoScan,           // no SOS marker in the JPEG data
  kJpegNoImageStart,     // no SOI marker before the SOS marker
  kJpegNoScanForTables,  // a DefineBits image without SOS, so JPEGTables cannot be spliced in
  kJpegRejected,         // figures: message_number (the decoder's)
  kBitmapTooLarge,       // figures: width, height, size (of the BMP file)
  kBitmapUnbacked,       // figures: width, height, needed (bytes claimed), compressed, most (it yields), allowance
  kBitmapDataCorrupt,    // detail: the inflater's own words
  kBitmapEmpty,          // figures: width, height (one of them 0: nothing to picture)
  kPictureTooLarge,      // figures: width, height, most (pixels decoded)
  kSoundUndecodable,     // detail: the decoder's words
  kSoundShort,           // figures: stated, held (samples; the sound is kept)
  kAlphaPlaneDamaged,    // figures: needed (by the picture), available (bytes it yielded); detail: the inflater's words
  kVideoCodecUnknown,    // figures: codec (the id the stream names)
  kVideoUndecodable,     // figures: frame (from 1); detail: the decoder's words
  kVideoFrameTooLarge,   // figures: frame (from 1), size, most (an FLV tag holds)
  kVideoFramesDamaged,   // figures: frame (the first, from 1), count (damaged), held (frames); detail: their numbers
                         // (the stream is kept: most of its frames decode)
  // Decoding a bitmap for the fills that draw with it (the fills then draw
  // it as missing).
  kPictureUndecodable,   // a PNG or GIF file's decoder refused it; detail: the decoder's words
  kBitmapFormatUnknown,  // figures: kind (the format value, which names no format of the bitmap's tag)
  // Drawing a shape, a morph shape or a font's glyphs. The first two leave
  // the item out; the others are notices of a drawing that was made.
  kPaintedTooLarge,     // figures: width, height (of the picture), most (pixels painted)
  kShapeTooComplex,     // figures: count (edges), most
  kShapeNotClosed,      // figures: count (fill outlines that do not close; drawn closed by a line)
  kStyleIndexPastTable, // figures: count (edges whose fill or line index names no style; drawn without it)
  kGradientRecords,     // figures: count (0: drawn black, as players draw it; 16 and more: all of them drawn)
  kBitmapFillMissing,   // figures: named (the id that names no character; drawn red, as players draw it)
  kBitmapFillNotBitmap, // figures: named (a character that is no bitmap; drawn red)
  kMorphEdgesUnpaired,  // figures: count (start or end edges with no partner, left out)
  kFontDataUnknown,     // DefineFont4 data that is no OpenType font: the font is listed, not saved
  // Drawing a text or a button's state: notices of a drawing that was made,
  // what they name left out of it.
  kTextFontMissing,          // figures: named (the font id that names no font of the movie)
  kTextGlyphMissing,         // figures: named (the font), kind (the first glyph index past its glyphs)
  kGlyphsWithoutCode,        // figures: named (a font), count (glyphs written as U+FFFD in the text file)
  kCharacterWithoutGlyph,    // figures: named (the font), kind (the first code point it has no glyph for)
  kButtonCharacterMissing,   // figures: named (the id a button's record names and the movie does not define)
  kButtonCharacterNotDrawn,  // figures: named (a sprite, or a character a button cannot show)
  kButtonsNestedTooDeep,     // figures: named (a button inside too many buttons, or inside itself)
  kSceneTooFull,             // figures: most (characters one text or button state draws)
  // The main timeline's frames (--frames). The first refuses every frame
  // asked before any is painted; the rest are notices of frames painted
  // without what they name, or of the timeline played without it.
  kFramesTooLarge,          // figures: count (frames asked), width, height (of each), most (pixels of them all)
  kFrameCharacterMissing,   // figures: frame, named (the id a placement names and the movie does not define)
  kFrameCharacterNotDrawn,  // figures: frame, named (a character no frame shows: a font, a sound, a bitmap)
  kFrameTooFull,            // figures: most (display objects in one frame, its sprites' own included); at the placement left out
  kSpriteJumpsEndless,      // figures: most (jumps of a sprite's actions in one frame); the sprite's id
  kMaskBelowItself,         // figures: depth (of a mask), most (its clip depth, below it: it masks nothing)
};

// A limit of the movie (Limits, the memory budget) or of the system reached.
enum class LimitCode : std::uint8_t {
  // The movie is not opened.
  kMovieTooLarge,  // figures: needed (its body, or the most a compressed one can inflate to), most (the memory budget)
  // One item or embedded movie is left out.
  kOutOfMemory,    // figures: needed, available (none: the system itself refused)
  kNestedTooDeep,  // figures: depth (allowed)
  // The walk stops there, keeping what it found.
  kMemoryBudgetSpent,      // figures: needed (bytes asked for), most (the memory budget)
  kTooManyItems,           // figures: most (items per movie)
  kTooManyEmbeddedMovies,  // figures: most (embedded movies per movie)
  kTooManyProblems,        // figures: most (problems per movie)
  // Told once at the end, for each code met more often than the problems
  // kept of one code: how many more there were.
  kProblemsFolded,  // figures: count (not kept), most (kept of that code); folded: their code
  // One item took more processor time than Limits allows (checking it as
  // the movie is walked, or making its file as it is saved); it is left out.
  kItemTooSlow,  // figures: most (milliseconds of processor time)
  // Saving stops there: the item and those after it are listed, not saved.
  kOutputLimitReached,  // figures: needed (what the movie's files would take with this item), most (bytes)
  // The user cancelled the work (the window's progress dialog): an open
  // stops there, keeping what it found; an item being made is not made.
  kCancelled,
};

// Saving: the item is not saved, the others are (but for a full disk or a
// read-only file system, where none after it can be either).
enum class SaveCode : std::uint8_t {
  kItemFileExists,   // file: the name that is taken (neither --force nor --skip-existing)
  kFolderIsLink,     // file: the folder, a symbolic link (or junction) where a folder of the output should be
  kItemWriteFailed,  // file; detail: the system's reason
  kDiskFull,         // file: the first that did not fit; detail: the system's reason
  kReadOnly,         // file: the first refused; detail: the system's reason
};

template <>
struct ProblemFamily<MediaCode> {
  static constexpr std::uint8_t kId = 2;
  static std::string_view Name(MediaCode code);
};
template <>
struct ProblemFamily<LimitCode> {
  static constexpr std::uint8_t kId = 3;
  static std::string_view Name(LimitCode code);
};
template <>
struct ProblemFamily<SaveCode> {
  static constexpr std::uint8_t kId = 4;
  static std::string_view Name(SaveCode code);
};

}  // namespace quarrimo
