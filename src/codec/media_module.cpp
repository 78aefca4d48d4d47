// SPDX-License-Identifier: GPL-3.0-or-later
// The codec layer's sound and video functions, done by the quarrimo-av
// module (see av/av_module.h), which is loaded on the first call.

#include <filesystem>
#include <mutex>
#include <string>
#include <utility>

#include "codec/audio_decoder.h"
#include "codec/av/av_module.h"
#include "codec/media_io.h"
#include "codec/media_reader.h"
#include "platform/cancellation.h"
#include "platform/shared_library.h"
#include "platform/utf8_path.h"

namespace quarrimo {
namespace {

#if defined(_WIN32)
constexpr const char* kModuleFile = "quarrimo-av.dll";
#else
constexpr const char* kModuleFile = "quarrimo-av.so";
#endif

// Where the module is looked for, in order: beside the program (Windows, and
// any copy of the program with its module), where installing puts it
// relative to the program, and where this build made it (a program run
// from the build tree). Only these absolute places: nothing from the
// environment or the current folder picks the code that is loaded.
std::vector<std::filesystem::path> Places() {
  std::vector<std::filesystem::path> places;
  const std::filesystem::path folder = ExecutableFolder();
  if (!folder.empty()) {
    places.push_back(folder / kModuleFile);
#ifdef QUARRIMO_AV_FROM_PROGRAM
    places.push_back((folder / QUARRIMO_AV_FROM_PROGRAM / kModuleFile).lexically_normal());
#endif
  }
#ifdef QUARRIMO_AV_BUILT_AT
  places.emplace_back(QUARRIMO_AV_BUILT_AT);
#endif
  return places;
}

struct Loaded {
  std::unique_ptr<SharedLibrary> library;
  const av::Module* module = nullptr;
  std::string error;
};

Loaded Load() {
  Loaded loaded;
  std::string errors;
  for (const std::filesystem::path& place : Places()) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(place, ec)) continue;
    std::string error;
    auto library = SharedLibrary::Open(place, error);
    if (!library) {
      errors += (errors.empty() ? "" : "; ") + Utf8FromPath(place) + ": " + error;
      continue;
    }
    const auto entry = reinterpret_cast<av::ModuleEntry>(library->Symbol(av::kModuleEntry));
    const av::Module* module = entry != nullptr ? entry() : nullptr;
    if (module == nullptr || module->version != av::kModuleVersion) {
      errors += (errors.empty() ? "" : "; ") + Utf8FromPath(place) + ": not a module of this version";
      continue;
    }
    module->set_cancel_look(&CheckCancelled);
    loaded.library = std::move(library);
    loaded.module = module;
    return loaded;
  }
  loaded.error = "the sound and video module (" + std::string(kModuleFile) + ") cannot be loaded" +
                 (errors.empty() ? std::string(": not found") : ": " + errors);
  return loaded;
}

// The module, loaded once for the life of the program; CodecError (kMediaFailed) when it
// cannot be, every time it is asked for.
const av::Module& Module() {
  static std::once_flag once;
  static Loaded* loaded = nullptr;  // never unloaded: its code may be on some stack until exit
  std::call_once(once, [] { loaded = new Loaded(Load()); });
  if (loaded->module == nullptr) throw CodecError(CodecFailure::kMediaFailed, loaded->error);
  return *loaded->module;
}

}  // namespace

DecodedSound DecodeSound(SoundCodec codec, int rate, int channels, std::span<const std::vector<ByteView>> packets,
                         std::uint64_t max_frames) {
  const av::Module* module = nullptr;
  try {
    module = &Module();
  } catch (const CodecError& e) {
    throw CodecError(CodecFailure::kSoundUndecodable, e.detail());
  }
  return module->decode_sound(codec, rate, channels, packets, max_frames);
}

Bytes WriteWav(int rate, int channels, int bits, std::span<const ByteView> pcm) {
  return Module().write_wav(rate, channels, bits, pcm);
}

Bytes WriteFlv(const VideoStreamFormat& format, std::span<const MediaPacket> frames) {
  return Module().write_flv(format, frames);
}

VideoCheck CheckVideoDecodes(ByteView file, std::uint64_t max_frame_pixels, std::uint64_t max_total_pixels) {
  return Module().check_video_decodes(file, max_frame_pixels, max_total_pixels);
}

MediaReader::MediaReader(ByteView file, std::uint64_t max_pixels, bool strict)
    : reader_(Module().open_reader(file, max_pixels, strict)) {}

MediaReader::~MediaReader() { Module().close_reader(reader_); }

const MediaInfo& MediaReader::Info() const { return reader_->Info(); }

Bytes MediaReader::DecodeAudio(std::uint64_t max_frames) { return reader_->DecodeAudio(max_frames); }

std::optional<VideoPicture> MediaReader::NextPicture() { return reader_->NextPicture(); }

}  // namespace quarrimo
