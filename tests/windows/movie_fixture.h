// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The small movie the Windows tests open: one MP3 event sound, id 3, so that
// opening it lists the one line "3.MP3".

#include "swf_builder.h"

namespace quarrimo::test {

inline Bytes OneSoundMovie() {
  // DefineSound: id, format byte (MP3 is code 2, in the top 4 bits), sample count, data.
  const Bytes sound = Concat({U16(3), U8(2 << 4), U32(100), Bytes(10, 0xA1)});
  return SwfBuilder().Tag(14, sound).End().Cws();
}

}  // namespace quarrimo::test
