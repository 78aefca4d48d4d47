// SPDX-License-Identifier: GPL-3.0-or-later
#include "swf/frame_records.h"

#include "swf/bit_reader.h"

namespace quarrimo {

// Reads DoAction, the start-sound tags and DefineScalingGrid, each from its tag's body.
// ReadDoAction collects actions until a 0 code, the end of the body or the first code it doesn't
// handle, which stays as a last kOther entry. Codes from 0x80 up carry a 16-bit length; their
// fields come from a second reader over that many bytes, so unread ones can't shift the next
// action.
std::vector<TimelineAction> ReadDoAction(const Tag& tag) {
  BitReader bits(tag.body);
  std::vector<TimelineAction> actions;
  using Kind = TimelineAction::Kind;
  // A list that ends without its 0 action ends there all the same, as
  // players take it; an action cut short is damage.
  while (bits.remaining() > 0) {
    const std::uint8_t code = bits.u8();
    if (code == 0) break;
    ByteView body;
    if (code >= 0x80) body = bits.bytes(bits.u16le());
    TimelineAction action;
    BitReader fields(body);
    switch (code) {
      case 0x04: action.kind = Kind::kNextFrame; break;
      case 0x05: action.kind = Kind::kPreviousFrame; break;
      case 0x06: action.kind = Kind::kPlay; break;
      case 0x07: action.kind = Kind::kStop; break;
      case 0x81:
        action.kind = Kind::kGotoFrame;
        action.frame = fields.u16le();
        break;
      case 0x8C: {
        action.kind = Kind::kGotoLabel;
        const ByteView label = ReadString(fields);
        action.label.assign(label.begin(), label.end());
        break;
      }
      default: break;
    }
    actions.push_back(std::move(action));
    // The kind is taken from the stored element, since action has been moved from.
    if (actions.back().kind == Kind::kOther) break;
  }
  return actions;
}

StartSoundRecord ReadStartSound(const Tag& tag) {
  BitReader bits(tag.body);
  StartSoundRecord r;
  // class_name holds a value for StartSound2 alone, which tells the two apart; sound_id then stays
  // 0.
  if (tag.code == Code(TagCode::kStartSound2))
    r.class_name = ReadString(bits);
  else
    r.sound_id = bits.u16le();
  r.info = ReadSoundInfo(bits);
  return r;
}

ScalingGridRecord ReadDefineScalingGrid(const Tag& tag) {
  BitReader bits(tag.body);
  ScalingGridRecord r;
  r.character_id = bits.u16le();
  r.splitter = ReadRect(bits);
  return r;
}

}  // namespace quarrimo
