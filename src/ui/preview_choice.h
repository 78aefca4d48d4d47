// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How the preview shows each kind of item: one table, the only place a new
// kind of item needs a line for the window to preview it.

#include <QString>

#include "extract/item.h"

namespace quarrimo {

enum class PreviewWay {
  kJpeg,        // decoded by our JPEG decoder, where its pieces lie
  kImageFile,   // a complete image file, read by Qt's image reader
  kDataPanel,   // no picture: a panel tells the kind, the size and, for a movie, what it lists
  kSound,       // full mode: the player; default mode: a panel with the sound's facts
  kVideo,       // the player, which shows the first picture
  kDrawing,     // an SVG item: its shape or glyphs painted by our painter, as its PNG is
  kText,        // a text item: the characters it holds, in a panel
  kNothing,     // nothing to show
};

struct PreviewChoice {
  PreviewWay way = PreviewWay::kNothing;
  const char* format = nullptr;    // kImageFile: Qt's name of the format
  QString (*invalid)() = nullptr;  // kImageFile, kJpeg: the error when the data does not decode (ui/texts.h)
};

PreviewChoice PreviewFor(ItemKind kind);

}  // namespace quarrimo
