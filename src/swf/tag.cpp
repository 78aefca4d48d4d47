// SPDX-License-Identifier: GPL-3.0-or-later
#include "swf/tag.h"

namespace quarrimo {

std::optional<TagHeader> DecodeTagHeader(ByteView stream, std::uint64_t pos) {
  // The test of pos comes first because the subtraction is unsigned and would wrap for a pos past
  // the end.
  if (pos > stream.size() || stream.size() - pos < 2) return std::nullopt;
  const std::uint16_t word = LoadLe16(stream.data() + pos);
  TagHeader h;
  h.code = static_cast<std::uint16_t>(word >> 6);
  h.length = word & 63u;
  h.body = pos + 2;
  // For example, the word 0x00BF gives code 2 and length 63, so the real length is in the next
  // four bytes and the body starts at pos + 6.
  if (h.length == 63) {
    if (stream.size() - pos < 6) {
      if (h.code == 0) return h;  // the End tag needs no length
      return std::nullopt;
    }
    h.length = LoadLe32(stream.data() + pos + 2);
    h.body = pos + 6;
  }
  return h;
}

TagStep TagIterator::Next() {
  if (over_) return last_;
  TagStep step;
  step.tag.offset = Position();
  const std::optional<TagHeader> h = DecodeTagHeader(stream_, pos_);
  if (!h) {
    step.kind = TagStep::Kind::kBrokenOff;
  } else {
    step.tag.code = h->code;
    step.length = h->length;
    if (h->code == 0) {
      step.kind = TagStep::Kind::kEnd;
    } else if (h->body > stream_.size() || h->length > stream_.size() - h->body) {
      step.kind = TagStep::Kind::kPastEnd;
    } else {
      step.tag.body = stream_.subspan(static_cast<std::size_t>(h->body), static_cast<std::size_t>(h->length));
      // Only a whole tag moves pos_; after any other step it stays on the header that stopped the
      // walk, which Position() still reports.
      pos_ = h->body + h->length;
      return step;
    }
  }
  over_ = true;
  last_ = step;
  return step;
}

}  // namespace quarrimo
