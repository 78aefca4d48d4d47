// SPDX-License-Identifier: GPL-3.0-or-later
#include "swf/timeline_records.h"

#include "swf/bit_reader.h"

namespace quarrimo {

// Turns the body of a timeline tag into a plain record, reading its fields in stored order through
// a BitReader made for that call. Where a layout varies, the tag's code or its flag bytes decide
// which fields are there. A field's place follows from those read before it, so moving a read
// shifts all that come after.
PlaceObjectRecord ReadPlaceObject(const Tag& tag) {
  BitReader bits(tag.body);
  PlaceObjectRecord r;
  if (tag.code == Code(TagCode::kPlaceObject)) {
    r.character_id = bits.u16le();
    r.depth = bits.u16le();
    r.matrix = ReadMatrix(bits);
    if (bits.remaining() > 0) r.colour_transform = ReadColourTransform(bits, false);
    return r;
  }
  r.version = tag.code == Code(TagCode::kPlaceObject3) ? 3 : 2;
  const std::uint8_t a = bits.u8();
  // Version 2 has one flag byte, so b stays 0 and its tests below all fail.
  const std::uint8_t b = r.version >= 3 ? bits.u8() : 0;
  r.move = (a & 0x01) != 0;
  r.has_image = (b & 0x10) != 0;
  r.depth = bits.u16le();
  // Read for its own flag alone: what the format's documents add for an
  // image (a class name with a character id as well) is disputed.
  if (b & 0x08) r.class_name = ReadString(bits);
  if (a & 0x02) r.character_id = bits.u16le();
  if (a & 0x04) r.matrix = ReadMatrix(bits);
  if (a & 0x08) r.colour_transform = ReadColourTransform(bits, true);
  if (a & 0x10) r.ratio = bits.u16le();
  if (a & 0x20) r.name = ReadString(bits);
  if (a & 0x40) r.clip_depth = bits.u16le();
  if (b & 0x01) r.filters = ReadFilterList(bits);
  if (b & 0x02) r.blend_mode = bits.u8();
  if (b & 0x04) r.cache_as_bitmap = bits.u8();
  if (b & 0x20) r.visible = bits.u8();
  if (b & 0x40) r.background_colour = ReadRgba(bits);
  // Takes all the bytes left, so it has to be the last read.
  if (a & 0x80) r.clip_actions = bits.rest();
  return r;
}

RemoveObjectRecord ReadRemoveObject(const Tag& tag) {
  BitReader bits(tag.body);
  RemoveObjectRecord r;
  if (tag.code == Code(TagCode::kRemoveObject)) r.character_id = bits.u16le();
  r.depth = bits.u16le();
  return r;
}

FrameLabelRecord ReadFrameLabel(const Tag& tag) {
  BitReader bits(tag.body);
  FrameLabelRecord r;
  r.name = ReadString(bits);
  // A body that ends with the name gives false, without a read past its end.
  r.named_anchor = bits.remaining() > 0 && bits.u8() != 0;
  return r;
}

Colour ReadSetBackgroundColour(const Tag& tag) {
  BitReader bits(tag.body);
  return ReadRgb(bits);
}

}  // namespace quarrimo
