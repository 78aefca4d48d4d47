#include "extract/binary_handler.h"

#include <optional>
#include <string>

#include "codec/sniff.h"
#include "extract/tag_walker.h"
#include "swf/byte_reader.h"

namespace quarrimo {
namespace {

struct Shape {
  ItemKind kind;
  const char* suffix;
};

// What the data is, by its signature: a movie, a picture file, or just data.
Shape ShapeOf(ByteView data) {
  const std::optional<FileFormat> format = SniffFormat(data);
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
  ByteReader body(tag.body);
  const std::uint16_t id = body.u16le();
  body.skip(4);  // reserved
  const ByteView data = body.rest();
  const Shape shape = ShapeOf(data);
  ctx.Add(Item{std::to_string(id) + shape.suffix, shape.kind, ctx.MoviePieces({data}), {tag.code, id, tag.offset}});
  if (shape.kind == ItemKind::kSwf) WalkEmbeddedMovie(ctx, id, data);
}

}  // namespace quarrimo
