// SPDX-License-Identifier: GPL-3.0-or-later
#include "extract/item.h"

namespace quarrimo {

std::string_view KindText(ItemKind kind) {
  switch (kind) {
    case ItemKind::kJpeg: return "jpg";
    case ItemKind::kPng: return "png";
    case ItemKind::kGif: return "gif";
    case ItemKind::kBitmap: return "bmp";
    case ItemKind::kWav: return "WAV";
    case ItemKind::kMp3: return "MP3";
    case ItemKind::kBinary: return "bin";
    case ItemKind::kSwf: return "swf";
    case ItemKind::kVideo: return "flv";
    case ItemKind::kNone: break;
  }
  return "";
}

}  // namespace quarrimo
