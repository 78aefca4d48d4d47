// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The work done with FFmpeg's libraries (decoding sounds, writing WAV and
// FLV files, reading them back) lives in a module of its own, quarrimo-av,
// which the codec layer loads the first time it is needed. FFmpeg's
// libraries bring a hundred more with them; loading them all costs a tenth
// of a second of processor time, which every run would otherwise pay, even
// one that lists a movie without sounds to make.
//
// The module and the program are built from the same sources by the same
// compiler, so the table below passes C++ types and exceptions across.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "codec/audio_decoder.h"
#include "codec/media_io.h"
#include "codec/media_reader.h"

namespace quarrimo::av {

// What MediaReader does, inside the module (reached through its vtable).
class Reader {
 public:
  virtual ~Reader() = default;
  virtual const MediaInfo& Info() const = 0;
  virtual Bytes DecodeAudio(std::uint64_t max_frames) = 0;
  virtual std::optional<VideoPicture> NextPicture() = 0;
};
std::unique_ptr<Reader> OpenReader(ByteView file, std::uint64_t max_pixels, bool strict);

DecodedSound DecodeSound(SoundCodec codec, int rate, int channels, std::span<const std::vector<ByteView>> packets,
                         std::uint64_t max_frames);
Bytes WriteWav(int rate, int channels, int bits, std::span<const ByteView> pcm);
Bytes WriteFlv(const VideoStreamFormat& format, std::span<const MediaPacket> frames);
VideoCheck CheckVideoDecodes(ByteView file, std::uint64_t max_frame_pixels, std::uint64_t max_total_pixels);

// The program's look for a cancellation (platform/cancellation.h), which the
// module's long loops (a stream's frames, a sound's packets) call as they
// go; it throws WorkCancelled through them. The program hands it over once
// the module is loaded; until then a look does nothing.
void SetCancelLook(void (*look)());
void LookForCancel();

// The module's one entry: a table of what it does. A table of another
// version is refused, so a stale module left beside a new program is not used.
struct Module {
  int version;
  decltype(&av::DecodeSound) decode_sound;
  decltype(&av::WriteWav) write_wav;
  decltype(&av::WriteFlv) write_flv;
  decltype(&av::CheckVideoDecodes) check_video_decodes;
  Reader* (*open_reader)(ByteView file, std::uint64_t max_pixels, bool strict);
  void (*close_reader)(Reader* reader);
  decltype(&av::SetCancelLook) set_cancel_look;
};

inline constexpr int kModuleVersion = 4;
inline constexpr const char* kModuleEntry = "quarrimo_av_module";
using ModuleEntry = const Module* (*)();

}  // namespace quarrimo::av
