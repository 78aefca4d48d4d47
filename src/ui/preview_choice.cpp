/*
 * Finds how an item of a given kind is previewed by scanning a small constant table and returning
 * a copy of the row's choice.
 */
#include "ui/preview_choice.h"

#include <array>
#include <utility>

namespace quarrimo {
namespace {

// Rows that name only a way leave both texts null.
constexpr std::pair<ItemKind, PreviewChoice> kTable[] = {
    {ItemKind::kJpeg, {PreviewWay::kJpeg, nullptr, "JPEG image is not valid"}},
    {ItemKind::kPng, {PreviewWay::kImageFile, "PNG", "PNG image is not valid"}},
    {ItemKind::kGif, {PreviewWay::kImageFile, "GIF", "GIF image is not valid"}},
    {ItemKind::kBitmap, {PreviewWay::kImageFile, "BMP", "Bitmap image is not valid"}},
    {ItemKind::kWav, {PreviewWay::kSound}},
    {ItemKind::kMp3, {PreviewWay::kSound}},
    {ItemKind::kBinary, {PreviewWay::kDataPanel}},
    {ItemKind::kSwf, {PreviewWay::kDataPanel}},
    {ItemKind::kVideo, {PreviewWay::kVideo}},
    {ItemKind::kNone, {PreviewWay::kNothing}},
};

}  // namespace

PreviewChoice PreviewFor(ItemKind kind) {
  for (const auto& [k, choice] : kTable)
    if (k == kind) return choice;
  // A kind without a row gets the defaults: kNothing and null texts.
  return {};
}

}  // namespace quarrimo
