// SPDX-License-Identifier: GPL-3.0-or-later
#include "extract/binary_handler.h"

#include <optional>
#include <string>

#include "codec/sniff.h"
#include "extract/jpeg_handlers.h"

namespace quarrimo {
namespace {

// Lists a tag's binary data as one item, its kind and name suffix chosen by ShapeOf from the
// data's signature. A movie is then walked in turn.
struct Shape {
  ItemKind kind;
  const char* suffix;
};

// What the data is, by its signature: a movie, a picture file, or just data.
Shape ShapeOf(ByteView data) {
  const std::optional<FileFormat> format = SniffFormat(data);
  // Empty data ends here too, as it matches no signature.
  if (!format) return {ItemKind::kBinary, ".BIN"};
  switch (*format) {
    case FileFormat::kSwf: return {ItemKind::kSwf, ".SWF"};
    case FileFormat::kPng: return {ItemKind::kPng, ".PNG"};
    case FileFormat::kJpeg: return {ItemKind::kJpeg, ".JPG"};
    case FileFormat::kGif: return {ItemKind::kGif, ".GIF"};
  }
  return {ItemKind::kBinary, ".BIN"};
}

}  // namespace

void DefineBinaryDataHandler(TagContext& ctx, const Tag& tag) {
  const BinaryDataRecord record = ReadBinaryData(tag);
  const Shape shape = ShapeOf(record.data);
  // The name is the id plus the suffix: id 12 holding a GIF becomes "12.GIF".
  ctx.Add(Item{std::to_string(record.id) + shape.suffix, shape.kind, ctx.MoviePieces({record.data}),
               {tag.code, record.id, tag.offset}, PictureFileFacts(record.data)});
  // Runs after Add, so the movie's own item precedes whatever the walk adds.
  if (shape.kind == ItemKind::kSwf) ctx.WalkEmbeddedMovie(record.id, record.data);
}

}  // namespace quarrimo
