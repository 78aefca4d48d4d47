// SPDX-License-Identifier: GPL-3.0-or-later
#include "extract/playable_sound.h"

#include <algorithm>
#include <span>
#include <utility>

#include "codec/audio_decoder.h"
#include "codec/media_io.h"
#include "extract/problem_codes.h"
#include "swf/problem.h"

namespace quarrimo {
namespace {

// Nellymoser codes 64 bytes into 256 samples.
constexpr std::uint64_t kNellyBlockBytes = 64, kNellyBlockSamples = 256;

// ADPCM: 2 bits of code size (codes of 2 to 5 bits), then packets of 4096
// samples, each opening with a 16-bit sample and a 6-bit step index per
// channel followed by 4095 codes per channel; the last packet may be short.
std::uint64_t AdpcmFramesHeld(ByteView data, int channels) {
  if (data.empty()) return 0;
  const std::uint64_t bits = std::uint64_t{data.size()} * 8 - 2;
  const std::uint64_t code_bits = static_cast<std::uint64_t>(data[0] >> 6) + 2;
  const auto ch = static_cast<std::uint64_t>(channels);
  const std::uint64_t header = 22 * ch, packet = header + 4095 * code_bits * ch;
  std::uint64_t frames = bits / packet * 4096;
  if (const std::uint64_t rest = bits % packet; rest >= header) frames += 1 + (rest - header) / (code_bits * ch);
  return frames;
}

std::optional<SoundCodec> Decoder(std::optional<SoundFormat> format) {
  if (!format) return std::nullopt;
  switch (*format) {
    case SoundFormat::kAdpcm: return SoundCodec::kAdpcm;
    case SoundFormat::kNellymoser16k:
    case SoundFormat::kNellymoser8k:
    case SoundFormat::kNellymoser: return SoundCodec::kNellymoser;
    case SoundFormat::kSpeex: return SoundCodec::kSpeex;
    case SoundFormat::kAlaw: return SoundCodec::kAlaw;
    case SoundFormat::kMulaw: return SoundCodec::kMulaw;
    default: return std::nullopt;
  }
}

// Speex in a movie is wideband: 320 samples a frame, and no frame is shorter
// than 5 bits (the narrowband layer's mode alone).
constexpr std::uint64_t kSpeexFrameSamples = 320, kSpeexLeastFrameBits = 5;

bool IsPcm(std::optional<SoundFormat> format) { return format == SoundFormat::kPcm || format == SoundFormat::kPcmLittleEndian; }

Problem Undecodable(const ItemOrigin& origin, const std::string& why) {
  return Problem(MediaCode::kSoundUndecodable, {}, why).AtTag(origin.tag).AtOffset(origin.offset).Of(origin.character);
}

// Room for a WAV file's headers as WriteWav's muxer writes them (the format
// chunk and a LIST chunk naming the writer).
constexpr std::uint64_t kWavHeaderBytes = 1024;

// PCM as it is, cut to the frames stated, in a WAV.
class PcmWav : public RecipeFromBytes {
 public:
  PcmWav(SoundEncoding encoding, ItemBytes data, std::optional<std::uint64_t> frames)
      : RecipeFromBytes(std::move(data)), encoding_(encoding), frames_(frames) {}
  // The samples copied behind the header.
  std::uint64_t MakingCost() const override { return kWavHeaderBytes + source().Size(); }
  Bytes Make() const override {
    std::vector<ByteView> pieces(source().Pieces().begin(), source().Pieces().end());
    if (frames_) {
      // Cut what lies beyond the stated frames (a writer's padding).
      std::uint64_t keep = *frames_ * static_cast<std::uint64_t>(encoding_.Channels() * encoding_.Bits() / 8);
      for (ByteView& piece : pieces) {
        piece = piece.first(static_cast<std::size_t>(std::min<std::uint64_t>(piece.size(), keep)));
        keep -= piece.size();
      }
    }
    return WriteWav(static_cast<int>(encoding_.rate), encoding_.Channels(), encoding_.Bits(), pieces);
  }

 private:
  SoundEncoding encoding_;
  std::optional<std::uint64_t> frames_;
};

// A sound a player must decode: decoded with libavcodec, cut to the frames
// stated (and never more than the limit allows), in a 16-bit WAV.
class DecodedWav : public BytesRecipe {
 public:
  DecodedWav(SoundEncoding encoding, std::vector<ItemBytes> packets, std::optional<std::uint64_t> frames,
             std::uint64_t max_frames, ItemOrigin origin)
      : encoding_(encoding), packets_(std::move(packets)), frames_(frames), max_frames_(max_frames), origin_(origin) {}
  // The samples three times over (the decoder's frame, the converted
  // samples, the WAV), 16 bits each, for as many frames as the data can hold
  // (or as stated, if fewer).
  std::uint64_t MakingCost() const override {
    std::uint64_t held = 0;
    for (const ItemBytes& packet : packets_) {
      const std::span<const ByteView> pieces = packet.Pieces();
      std::uint64_t frames = MostFrames();  // for a packet in several pieces, which the walk never makes
      if (pieces.empty())
        frames = 0;
      else if (encoding_.format == SoundFormat::kSpeex)
        frames = (std::uint64_t{packet.Size()} * 8 / kSpeexLeastFrameBits + 1) * kSpeexFrameSamples;
      else if (pieces.size() == 1)
        frames = FramesHeld(encoding_, pieces.front()).value_or(MostFrames());
      held = std::min(held + frames, MostFrames());
    }
    return kWavHeaderBytes + 3 * held * static_cast<std::uint64_t>(encoding_.Channels()) * 2;
  }
  Bytes Make() const override {
    std::vector<std::vector<ByteView>> packets;
    for (const ItemBytes& p : packets_) packets.emplace_back(p.Pieces().begin(), p.Pieces().end());
    const std::uint64_t most = MostFrames();
    try {
      const DecodedSound sound = DecodeSound(*Decoder(encoding_.format), static_cast<int>(encoding_.rate),
                                             encoding_.Channels(), packets, most);
      return WriteWav(sound.rate, sound.channels, 16, std::vector<ByteView>{ByteView(sound.pcm)});
    } catch (const CodecError& e) {
      if (e.kind() != CodecFailure::kSoundUndecodable) throw;
      throw ProblemError(Undecodable(origin_, e.detail()));
    }
  }
  const void* BorrowedSource() const override { return packets_.empty() ? nullptr : packets_.front().Source(); }
  std::size_t BorrowedSize() const override {
    std::size_t n = 0;
    for (const ItemBytes& p : packets_) n += p.BorrowedSize();
    return n;
  }
  std::size_t SourceSize() const override { return packets_.empty() ? 0 : packets_.front().SourceSize(); }
  void Detach() override {
    for (ItemBytes& p : packets_) p.Detach();
  }

 private:
  std::uint64_t MostFrames() const { return std::min(frames_.value_or(max_frames_), max_frames_); }

  SoundEncoding encoding_;
  std::vector<ItemBytes> packets_;
  std::optional<std::uint64_t> frames_;
  std::uint64_t max_frames_;
  ItemOrigin origin_;
};

}  // namespace

bool NeedsDecoding(std::optional<SoundFormat> format) { return Decoder(format).has_value(); }

ItemKind PlayableKind(std::optional<SoundFormat> format) {
  if (format == SoundFormat::kMp3) return ItemKind::kMp3;
  if (IsPcm(format) || NeedsDecoding(format)) return ItemKind::kWav;
  return ItemKind::kNone;
}

const char* PlayableExtension(std::optional<SoundFormat> format) {
  switch (PlayableKind(format)) {
    case ItemKind::kMp3: return ".MP3";
    case ItemKind::kWav: return ".WAV";
    default: return "";
  }
}

std::optional<std::uint64_t> FramesHeld(const SoundEncoding& encoding, ByteView data) {
  const std::uint64_t bytes = data.size();
  if (!encoding.format) return std::nullopt;
  switch (*encoding.format) {
    case SoundFormat::kPcm:
    case SoundFormat::kPcmLittleEndian:
      return bytes / static_cast<std::uint64_t>(encoding.Channels() * encoding.Bits() / 8);
    case SoundFormat::kAlaw:
    case SoundFormat::kMulaw: return bytes / static_cast<std::uint64_t>(encoding.Channels());
    case SoundFormat::kNellymoser16k:
    case SoundFormat::kNellymoser8k:
    case SoundFormat::kNellymoser: return bytes / kNellyBlockBytes * kNellyBlockSamples;
    case SoundFormat::kAdpcm: return AdpcmFramesHeld(data, encoding.Channels());
    default: return std::nullopt;
  }
}

ItemBytes PlayableSound(const SoundEncoding& encoding, std::shared_ptr<const void> owner, ByteView movie,
                        std::vector<std::vector<ByteView>> packets, std::optional<std::uint64_t> frames,
                        const Limits& limits, ItemOrigin origin) {
  std::vector<ByteView> all;
  for (const auto& packet : packets) all.insert(all.end(), packet.begin(), packet.end());
  if (encoding.format == SoundFormat::kMp3) return ItemBytes(owner, movie, std::move(all));
  if (IsPcm(encoding.format))
    return ItemBytes::Deferred(std::make_shared<PcmWav>(encoding, ItemBytes(owner, movie, std::move(all)), frames));
  std::vector<ItemBytes> parts;
  for (auto& packet : packets) parts.emplace_back(owner, movie, std::move(packet));
  return ItemBytes::Deferred(
      std::make_shared<DecodedWav>(encoding, std::move(parts), frames, limits.decoded_sound_frames, origin));
}

}  // namespace quarrimo
