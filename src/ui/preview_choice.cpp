// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/preview_choice.h"

#include <array>
#include <utility>

#include "ui/texts.h"

namespace quarrimo {
namespace {

// Picks how the preview shows an item by looking its kind up in a constant table, which PreviewFor
// walks in order up to the first match. Rows that give only a way leave the format and the error
// function null, and the JPEG row has no format either, so a caller must go by the way before
// using them.
constexpr std::pair<ItemKind, PreviewChoice> kTable[] = {
    {ItemKind::kJpeg, {PreviewWay::kJpeg, nullptr, texts::JpegNotValid}},
    {ItemKind::kPng, {PreviewWay::kImageFile, "PNG", texts::PngNotValid}},
    {ItemKind::kGif, {PreviewWay::kImageFile, "GIF", texts::GifNotValid}},
    {ItemKind::kBitmap, {PreviewWay::kImageFile, "BMP", texts::BitmapNotValid}},
    {ItemKind::kWav, {PreviewWay::kSound}},
    {ItemKind::kMp3, {PreviewWay::kSound}},
    {ItemKind::kBinary, {PreviewWay::kDataPanel}},
    {ItemKind::kSwf, {PreviewWay::kDataPanel}},
    {ItemKind::kVideo, {PreviewWay::kVideo}},
    {ItemKind::kSvg, {PreviewWay::kDrawing}},
    {ItemKind::kTtf, {PreviewWay::kDataPanel}},
    {ItemKind::kOtf, {PreviewWay::kDataPanel}},
    {ItemKind::kText, {PreviewWay::kText}},
    {ItemKind::kHtml, {PreviewWay::kText}},
    {ItemKind::kNone, {PreviewWay::kNothing}},
};

}  // namespace

PreviewChoice PreviewFor(ItemKind kind) {
  for (const auto& [k, choice] : kTable)
    if (k == kind) return choice;
  // A kind without a row gets the struct's defaults, the same answer as kNone.
  return {};
}

}  // namespace quarrimo
