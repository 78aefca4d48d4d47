// SPDX-License-Identifier: GPL-3.0-or-later
#include "swf/button_records.h"

#include "swf/bit_reader.h"

namespace quarrimo {
namespace {

// The records up to their 0 byte.
std::vector<ButtonRecord> ReadButtonRecords(BitReader& bits, std::uint8_t version) {
  std::vector<ButtonRecord> records;
  for (;;) {
    const std::uint8_t flags = bits.u8();
    if (flags == 0) return records;
    // The reference holds only until the next emplace_back, which may move the records; it is not
    // used beyond this pass.
    ButtonRecord& r = records.emplace_back();
    r.hit_test = (flags & 0x08) != 0;
    r.down = (flags & 0x04) != 0;
    r.over = (flags & 0x02) != 0;
    r.up = (flags & 0x01) != 0;
    r.character_id = bits.u16le();
    r.depth = bits.u16le();
    r.matrix = ReadMatrix(bits);
    if (version < 2) continue;  // DefineButton's records have none of the rest
    r.colour_transform = ReadColourTransform(bits, true);
    // The filter list comes before the blend mode, so it has to be read through for the blend byte
    // to be found. The blend value is kept raw, known or not.
    if (flags & 0x10) r.filters = ReadFilterList(bits);
    if (flags & 0x20) r.blend_mode = bits.u8();
  }
}

ButtonConditions ConditionsOf(std::uint8_t a, std::uint8_t b) {
  ButtonConditions c;
  c.idle_to_over_down = (a & 0x80) != 0;
  c.out_down_to_idle = (a & 0x40) != 0;
  c.out_down_to_over_down = (a & 0x20) != 0;
  c.over_down_to_out_down = (a & 0x10) != 0;
  c.over_down_to_over_up = (a & 0x08) != 0;
  c.over_up_to_over_down = (a & 0x04) != 0;
  c.over_up_to_idle = (a & 0x02) != 0;
  c.idle_to_over_up = (a & 0x01) != 0;
  // The key code is the upper seven bits: b = 0x41 gives key code 32 and sets over_down_to_idle
  // from the low bit.
  c.key_code = static_cast<std::uint8_t>(b >> 1);
  c.over_down_to_idle = (b & 0x01) != 0;
  return c;
}

std::optional<ButtonSound> ReadButtonSound(BitReader& bits) {
  // A body that ends before this slot means no sound, but a single leftover byte makes the id read
  // throw.
  if (bits.remaining() == 0) return std::nullopt;
  const std::uint16_t id = bits.u16le();
  // An id of 0 has no sound info after it; the next slot starts right behind the id.
  if (id == 0) return std::nullopt;
  return ButtonSound{id, ReadSoundInfo(bits)};
}

}  // namespace

DefineButtonRecord ReadDefineButton(const Tag& tag) {
  BitReader bits(tag.body);
  DefineButtonRecord r;
  r.id = bits.u16le();
  // Every tag code other than DefineButton2 is read in the version 1 layout, where the actions are
  // simply what follows the records.
  if (tag.code != Code(TagCode::kDefineButton2)) {
    r.records = ReadButtonRecords(bits, 1);
    r.actions = bits.rest();
    return r;
  }
  r.version = 2;
  r.track_as_menu = (bits.u8() & 0x01) != 0;
  // The action offset counts from its own field, so that position is noted before the field is
  // read.
  const std::size_t offset_field = bits.BytesUsed();
  r.action_offset = bits.u16le();
  r.records = ReadButtonRecords(bits, 2);
  if (r.action_offset == 0) return r;
  // Goes by the offset, not by where the records ended. With the field at byte 3 and an offset of
  // 20, the first action starts at byte 23; an offset past the body throws.
  bits = BitReader(tag.body, offset_field);
  bits.bytes(r.action_offset);
  for (;;) {
    const std::size_t at = bits.BytesUsed();
    const std::uint16_t size = bits.u16le();
    const std::uint8_t a = bits.u8();
    const std::uint8_t b = bits.u8();
    ButtonCondAction& action = r.cond_actions.emplace_back();
    action.conditions = ConditionsOf(a, b);
    // Size 0 marks the last action, which takes the rest of the body. It is the only normal way
    // out of the loop: without it, reading goes on until the body runs out and the reader throws.
    if (size == 0) {
      action.actions = bits.rest();
      return r;
    }
    // The size counts its own four bytes.
    if (size < 4) throw ProblemError(ReadCode::kTagTruncated, {.offset = at, .needed = 4, .available = size});
    // A size of 10 leaves 6 bytes of actions, and the next record follows directly.
    action.actions = bits.bytes(size - 4u);
  }
}

DefineButtonCxformRecord ReadDefineButtonCxform(const Tag& tag) {
  BitReader bits(tag.body);
  DefineButtonCxformRecord r;
  r.button_id = bits.u16le();
  while (bits.remaining() > 0) r.transforms.push_back(ReadColourTransform(bits, false));
  return r;
}

DefineButtonSoundRecord ReadDefineButtonSound(const Tag& tag) {
  BitReader bits(tag.body);
  DefineButtonSoundRecord r;
  r.button_id = bits.u16le();
  // The four calls follow the file's order; each one moves the reader on to the next slot.
  r.over_up_to_idle = ReadButtonSound(bits);
  r.idle_to_over_up = ReadButtonSound(bits);
  r.over_up_to_over_down = ReadButtonSound(bits);
  r.over_down_to_over_up = ReadButtonSound(bits);
  return r;
}

}  // namespace quarrimo
