// SPDX-License-Identifier: GPL-3.0-or-later
#include "av_pool.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
#include <libavutil/error.h>
#include <libavutil/frame.h>
#include <libavutil/log.h>
}

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <numbers>
#include <stdexcept>
#include <string>
#include <utility>

#include "random.h"

namespace quarrimo::bench {
namespace {

constexpr int kFramesPerSecond = 24;  // the generated movies' frame rate

struct ContextCloser {
  void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameCloser {
  void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketCloser {
  void operator()(AVPacket* p) const { av_packet_free(&p); }
};
using Context = std::unique_ptr<AVCodecContext, ContextCloser>;
using Frame = std::unique_ptr<AVFrame, FrameCloser>;
using Packet = std::unique_ptr<AVPacket, PacketCloser>;

void Check(int rc, const std::string& what) {
  if (rc >= 0) return;
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(rc, text, sizeof text);
  throw std::runtime_error(what + ": " + text);
}

template <typename T>
T* NotNull(T* p) {
  if (p == nullptr) throw std::bad_alloc();
  return p;
}

// An encoder opened with the options given; bit-exact and on one thread, so
// the same seed gives the same movie.
Context OpenEncoder(const char* name, const std::function<void(AVCodecContext&)>& setup,
                    std::initializer_list<std::pair<const char*, const char*>> options = {}) {
  const AVCodec* codec = avcodec_find_encoder_by_name(name);
  if (codec == nullptr) throw std::runtime_error(std::string("FFmpeg has no ") + name + " encoder");
  Context context(NotNull(avcodec_alloc_context3(codec)));
  context->flags |= AV_CODEC_FLAG_BITEXACT;
  context->thread_count = 1;
  setup(*context);
  AVDictionary* dict = nullptr;
  for (const auto& [key, value] : options) av_dict_set(&dict, key, value, 0);
  const int rc = avcodec_open2(context.get(), codec, &dict);
  av_dict_free(&dict);
  Check(rc, std::string("cannot open the ") + name + " encoder");
  return context;
}

// Sends `frame` (nullptr: the end) and collects every packet ready.
void Encode(AVCodecContext& context, const AVFrame* frame, std::vector<Bytes>& packets) {
  Check(avcodec_send_frame(&context, frame), "cannot encode");
  const Packet packet(NotNull(av_packet_alloc()));
  while (true) {
    const int rc = avcodec_receive_packet(&context, packet.get());
    if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return;
    Check(rc, "cannot encode");
    packets.emplace_back(packet->data, packet->data + packet->size);
    av_packet_unref(packet.get());
  }
}

// Interleaved 16-bit samples into a frame of the encoder's sample format.
void FillSamples(AVFrame& frame, const std::int16_t* pcm, int channels) {
  const int n = frame.nb_samples;
  for (int i = 0; i < n; ++i) {
    for (int c = 0; c < channels; ++c) {
      const std::int16_t v = pcm[i * channels + c];
      const float f = static_cast<float>(v) / 32768.0f;
      switch (frame.format) {
        case AV_SAMPLE_FMT_S16: reinterpret_cast<std::int16_t*>(frame.data[0])[i * channels + c] = v; break;
        case AV_SAMPLE_FMT_S16P: reinterpret_cast<std::int16_t*>(frame.data[c])[i] = v; break;
        case AV_SAMPLE_FMT_FLT: reinterpret_cast<float*>(frame.data[0])[i * channels + c] = f; break;
        case AV_SAMPLE_FMT_FLTP: reinterpret_cast<float*>(frame.data[c])[i] = f; break;
        case AV_SAMPLE_FMT_U8: frame.data[0][i * channels + c] = static_cast<std::uint8_t>((v >> 8) + 128); break;
        default: throw std::runtime_error("an encoder wants a sample format the generator does not make");
      }
    }
  }
}

// Encodes interleaved samples with `encoder`; its packets in order.
std::vector<Bytes> EncodeSound(const char* encoder, int rate, int channels, const std::vector<std::int16_t>& pcm,
                               std::initializer_list<std::pair<const char*, const char*>> options = {}) {
  Context context = OpenEncoder(
      encoder,
      [&](AVCodecContext& c) {
        const AVCodec* codec = c.codec;
        c.sample_rate = rate;
        av_channel_layout_default(&c.ch_layout, channels);
        c.sample_fmt = codec->sample_fmts != nullptr ? codec->sample_fmts[0] : AV_SAMPLE_FMT_S16;
        c.time_base = {1, rate};
      },
      options);
  const std::size_t frame_size = context->frame_size > 0 ? static_cast<std::size_t>(context->frame_size) : 4096;
  const std::size_t total = pcm.size() / static_cast<std::size_t>(channels);
  std::vector<Bytes> packets;
  const Frame frame(NotNull(av_frame_alloc()));
  for (std::size_t at = 0; at < total;) {
    const std::size_t n = std::min(frame_size, total - at);
    frame->nb_samples = static_cast<int>(n);
    frame->format = context->sample_fmt;
    frame->sample_rate = rate;
    Check(av_channel_layout_copy(&frame->ch_layout, &context->ch_layout), "channel layout");
    Check(av_frame_get_buffer(frame.get(), 0), "cannot make a sound frame");
    FillSamples(*frame, pcm.data() + at * static_cast<std::size_t>(channels), channels);
    frame->pts = static_cast<std::int64_t>(at);
    Encode(*context, frame.get(), packets);
    av_frame_unref(frame.get());
    at += n;
  }
  Encode(*context, nullptr, packets);
  return packets;
}

Bytes Joined(const std::vector<Bytes>& packets) {
  Bytes out;
  for (const Bytes& p : packets) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// A few seconds of something like music: a chord whose notes change every
// half second, with a plucked envelope and a little noise, so that every
// codec has real work and the samples are not all alike.
std::vector<std::int16_t> Music(Random& rng, int rate, int channels, std::uint64_t frames) {
  static constexpr double kNotes[] = {220.0, 246.9, 261.6, 293.7, 329.6, 349.2, 392.0, 440.0, 493.9, 523.3};
  std::vector<std::int16_t> pcm(frames * static_cast<std::uint64_t>(channels));
  const std::uint64_t note_frames = static_cast<std::uint64_t>(rate) / 2;
  double f[3] = {};
  for (std::uint64_t i = 0; i < frames; ++i) {
    if (i % note_frames == 0)
      for (double& n : f) n = kNotes[rng.Below(10)];
    const double t = static_cast<double>(i) / rate;
    const double since = static_cast<double>(i % note_frames) / rate;
    const double envelope = std::exp(-3.0 * since);
    for (int c = 0; c < channels; ++c) {
      double v = 0;
      for (int k = 0; k < 3; ++k) v += std::sin(2 * std::numbers::pi * f[k] * (1 + 0.002 * c) * t) / 3;
      v = 9000 * envelope * v + static_cast<double>(rng.Below(600)) - 300;
      pcm[i * static_cast<std::uint64_t>(channels) + static_cast<std::uint64_t>(c)] = static_cast<std::int16_t>(v);
    }
  }
  return pcm;
}

// The rate a format byte states (bits 3-2); some codecs fix their own
// (G.711 is 8 kHz whatever the bits say).
int RateOf(std::uint8_t format_byte) {
  static constexpr int kRates[] = {5512, 11025, 22050, 44100};
  switch (format_byte >> 4) {
    case 4:
    case 11: return 16000;
    case 5:
    case 7:
    case 8: return 8000;
    default: return kRates[(format_byte >> 2) & 3];
  }
}
int ChannelsOf(std::uint8_t format_byte) { return (format_byte & 1) != 0 ? 2 : 1; }

// One event sound (or one stream block) of `format_byte` from `pcm`.
struct Encoded {
  Bytes data;
  std::uint64_t samples_held = 0;  // what the data decodes to at the least
};

Encoded EncodeAs(std::uint8_t format_byte, const std::vector<std::int16_t>& pcm) {
  const int rate = RateOf(format_byte);
  const int channels = ChannelsOf(format_byte);
  const std::uint64_t frames = pcm.size() / static_cast<std::size_t>(channels);
  switch (format_byte >> 4) {
    case 0:  // PCM: 8-bit unsigned, or 16-bit in the machine's order (little-endian here)
      return {Joined(EncodeSound((format_byte & 2) != 0 ? "pcm_s16le" : "pcm_u8", rate, channels, pcm)), frames};
    case 3: return {Joined(EncodeSound("pcm_s16le", rate, channels, pcm)), frames};
    case 1: return {JoinAdpcmPackets(EncodeSound("adpcm_swf", rate, channels, pcm), channels, frames), frames};
    case 4:
    case 5:
    case 6: {
      // 64 bytes to 256 samples; the encoder's delay adds a block at the end.
      Bytes data = Joined(EncodeSound("nellymoser", rate, 1, pcm));
      return {data, data.size() / 64 * 256};
    }
    case 7: return {Joined(EncodeSound("pcm_alaw", rate, channels, pcm)), frames};
    case 8: return {Joined(EncodeSound("pcm_mulaw", rate, channels, pcm)), frames};
    case 11: {
      // Wideband frames of 320 samples, 8 to a packet: at this quality a
      // packet of 8 frames ends on a byte, so the packets run on as one
      // stream of frames, as a player reads them.
      Bytes data = Joined(EncodeSound("libspeex", rate, 1, pcm, {{"cbr_quality", "8"}, {"frames_per_packet", "8"}}));
      return {data, (frames + 319) / 320 * 320};
    }
    default: throw std::logic_error("no encoder for this sound format");
  }
}

SoundClip MakeSound(Random& rng, std::uint8_t format_byte, double seconds) {
  const int rate = RateOf(format_byte);
  const int channels = ChannelsOf(format_byte);
  const auto frames = static_cast<std::uint64_t>(seconds * rate);
  Encoded e = EncodeAs(format_byte, Music(rng, rate, channels, frames));
  if (e.samples_held < frames) throw std::runtime_error("an encoder gave fewer samples than it was given");
  SoundClip clip;
  clip.format_byte = format_byte;
  clip.samples = static_cast<std::uint32_t>(frames);
  clip.data = std::move(e.data);
  clip.channels = channels;
  const bool pcm8 = (format_byte >> 4) == 0 && (format_byte & 2) == 0;
  clip.wav_bits = pcm8 ? 8 : 16;
  clip.wav_data_bytes = frames * static_cast<std::uint64_t>(channels) * static_cast<std::uint64_t>(clip.wav_bits / 8);
  return clip;
}

// A stream of `blocks` blocks, each the samples of one frame of the timeline.
// Codecs of fixed-size blocks (Nellymoser, Speex) are encoded whole and cut
// at the block boundary nearest each frame's end; the others encode each
// block on its own, as a stream block of theirs starts afresh.
StreamClip MakeStream(Random& rng, std::uint8_t format_byte, int blocks) {
  const int rate = RateOf(format_byte);
  const int channels = ChannelsOf(format_byte);
  const auto per_frame = static_cast<std::uint64_t>(rate / kFramesPerSecond);
  const std::uint64_t frames = per_frame * static_cast<std::uint64_t>(blocks);
  const std::vector<std::int16_t> pcm = Music(rng, rate, channels, frames);
  StreamClip clip;
  clip.format_byte = format_byte;
  clip.samples_per_block = static_cast<std::uint16_t>(per_frame);
  const std::uint8_t code = format_byte >> 4;
  if (code >= 4 && code <= 6) {
    const Bytes data = Joined(EncodeSound("nellymoser", rate, 1, pcm));
    for (int b = 0; b < blocks; ++b) {
      const std::size_t from = (per_frame * static_cast<std::uint64_t>(b)) / 256 * 64;
      const std::size_t to = std::min<std::size_t>(data.size(), (per_frame * static_cast<std::uint64_t>(b + 1)) / 256 * 64);
      clip.blocks.emplace_back(data.begin() + static_cast<std::ptrdiff_t>(from), data.begin() + static_cast<std::ptrdiff_t>(to));
      clip.block_samples.push_back(static_cast<std::uint32_t>((to - from) / 64 * 256));
    }
    return clip;
  }
  if (code == 11) {
    // One packet of two frames (40 ms) per block.
    clip.samples_per_block = 640;
    const std::vector<std::int16_t> speech = Music(rng, rate, 1, 640 * static_cast<std::uint64_t>(blocks));
    clip.blocks = EncodeSound("libspeex", rate, 1, speech, {{"cbr_quality", "8"}, {"frames_per_packet", "2"}});
    clip.blocks.resize(static_cast<std::size_t>(blocks));
    clip.block_samples.assign(clip.blocks.size(), 640);
    return clip;
  }
  const auto per_block = static_cast<std::ptrdiff_t>(per_frame * static_cast<std::uint64_t>(channels));
  for (int b = 0; b < blocks; ++b) {
    const std::vector<std::int16_t> part(pcm.begin() + b * per_block, pcm.begin() + (b + 1) * per_block);
    clip.blocks.push_back(EncodeAs(format_byte, part).data);
    clip.block_samples.push_back(static_cast<std::uint32_t>(per_frame));
  }
  return clip;
}

// A video encoded from frames that `draw` paints into each AVFrame.
VideoClip MakeVideo(std::uint8_t codec_id, int width, int height, int frames, int key_interval, std::int64_t bit_rate,
                    const std::function<void(AVFrame&, int)>& draw) {
  const bool h263 = codec_id == 2;
  const AVPixelFormat pixels = h263 ? AV_PIX_FMT_YUV420P : AV_PIX_FMT_BGR24;
  Context context = OpenEncoder(h263 ? "flv" : "flashsv", [&](AVCodecContext& c) {
    c.width = width;
    c.height = height;
    c.pix_fmt = pixels;
    c.time_base = {1, kFramesPerSecond};
    c.framerate = {kFramesPerSecond, 1};
    c.gop_size = key_interval;
    c.max_b_frames = 0;
    if (bit_rate > 0) c.bit_rate = bit_rate;
  });
  VideoClip clip;
  clip.codec_id = codec_id;
  clip.width = static_cast<std::uint16_t>(width);
  clip.height = static_cast<std::uint16_t>(height);
  const Frame frame(NotNull(av_frame_alloc()));
  for (int i = 0; i < frames; ++i) {
    frame->format = pixels;
    frame->width = width;
    frame->height = height;
    Check(av_frame_get_buffer(frame.get(), 0), "cannot make a picture");
    draw(*frame, i);
    frame->pts = i;
    Encode(*context, frame.get(), clip.frames);
    av_frame_unref(frame.get());
  }
  Encode(*context, nullptr, clip.frames);
  if (clip.frames.size() != static_cast<std::size_t>(frames)) throw std::runtime_error("a video encoder lost frames");
  return clip;
}

// Camera-like pictures: a drifting gradient with grain and a bright square
// crossing it, for the Sorenson H.263 encoder.
std::function<void(AVFrame&, int)> CameraScene(std::uint64_t seed) {
  auto rng = std::make_shared<Random>(seed);
  return [rng](AVFrame& f, int i) {
    for (int y = 0; y < f.height; ++y) {
      std::uint8_t* row = f.data[0] + static_cast<std::ptrdiff_t>(y) * f.linesize[0];
      for (int x = 0; x < f.width; ++x) {
        const int box = ((x - 3 * i) % f.width + f.width) % f.width;
        const bool in_box = box >= 40 && box < 100 && y >= 80 && y < 140;
        const int v = in_box ? 220 : 40 + (x + y + 2 * i) % 128 + static_cast<int>(rng->Below(16));
        row[x] = static_cast<std::uint8_t>(v);
      }
    }
    for (int p = 1; p < 3; ++p)
      for (int y = 0; y < f.height / 2; ++y) {
        std::uint8_t* row = f.data[p] + static_cast<std::ptrdiff_t>(y) * f.linesize[p];
        for (int x = 0; x < f.width / 2; ++x) row[x] = static_cast<std::uint8_t>(128 + (p == 1 ? x - i : y + i) % 48);
      }
  };
}

// Screen-like pictures: a flat desktop, a window whose lines of "text" fill
// in one by one, and a pointer moving over it, for Screen Video.
std::function<void(AVFrame&, int)> ScreenScene(std::uint64_t seed) {
  auto rng = std::make_shared<Random>(seed);
  auto line_length = std::make_shared<std::vector<int>>();
  return [rng, line_length](AVFrame& f, int i) {
    const int lines = (f.height - 40) / 12;
    if (line_length->empty())
      for (int l = 0; l < lines; ++l) line_length->push_back(static_cast<int>(rng->Between(20, 200)));
    for (int y = 0; y < f.height; ++y) {
      std::uint8_t* row = f.data[0] + static_cast<std::ptrdiff_t>(y) * f.linesize[0];
      for (int x = 0; x < f.width; ++x) {
        std::uint8_t b = 0x70, g = 0x50, r = 0x30;  // desktop
        const bool window = x >= 16 && x < f.width - 16 && y >= 16 && y < f.height - 16;
        if (window) b = g = r = 0xF0;
        // Lines before the one being typed are whole; that one is half
        // written on even frames. Characters are 6 pixels wide with gaps.
        const int line = (y - 28) / 12, in_line = (y - 28) % 12;
        if (window && y >= 28 && line < lines && in_line < 8 && x >= 24 && (x / 6) % 5 != 4) {
          const int length = (*line_length)[static_cast<std::size_t>(line)];
          const int shown = line < i / 2 ? length : line == i / 2 ? length * (i % 2 + 1) / 2 : 0;
          if (x < 24 + shown) b = g = r = 0x20;
        }
        const int px = 30 + 4 * i % (f.width - 40), py = 40 + 3 * i % (f.height - 60);
        if (x >= px && x < px + 8 && y >= py && y < py + 12 && x - px <= y - py) b = g = r = 0x00;
        row[3 * x] = b, row[3 * x + 1] = g, row[3 * x + 2] = r;
      }
    }
  };
}

}  // namespace

std::uint64_t VideoClip::TotalBytes() const {
  std::uint64_t n = 0;
  for (const auto& f : frames) n += f.size();
  return n;
}

Bytes JoinAdpcmPackets(const std::vector<Bytes>& packets, int channels, std::uint64_t samples) {
  if (packets.empty() || packets[0].empty()) throw std::runtime_error("no ADPCM packets");
  const unsigned code_size = packets[0][0] >> 6;
  const std::uint64_t ch = static_cast<std::uint64_t>(channels);
  const std::uint64_t code_bits = code_size + 2;
  Bytes out;
  std::uint64_t written = 0;
  const auto put = [&](unsigned bit) {
    if (written % 8 == 0) out.push_back(0);
    if (bit) out.back() = static_cast<std::uint8_t>(out.back() | (0x80u >> (written % 8)));
    ++written;
  };
  put(code_size >> 1);
  put(code_size & 1);
  std::uint64_t left = samples;
  for (const Bytes& p : packets) {
    if (left == 0) break;
    if (p.empty() || (p[0] >> 6) != code_size) throw std::runtime_error("ADPCM packets of different code sizes");
    const std::uint64_t take = std::min<std::uint64_t>(left, 4096);
    const std::uint64_t bits = 22 * ch + code_bits * ch * (take - 1);
    if (2 + bits > p.size() * 8) throw std::runtime_error("an ADPCM packet shorter than its samples");
    for (std::uint64_t b = 2; b < 2 + bits; ++b) put((p[b / 8] >> (7 - b % 8)) & 1);
    left -= take;
  }
  if (left != 0) throw std::runtime_error("fewer ADPCM packets than samples");
  return out;
}

AvPool::AvPool(std::uint64_t seed) {
  av_log_set_level(AV_LOG_ERROR);
  Random rng(seed ^ 0x736f756e64ull);
  // Event sounds: every format but MP3, short effects and longer phrases.
  struct Kind {
    std::uint8_t format_byte;
    std::initializer_list<double> seconds;
  };
  static const Kind kSounds[] = {
      {0x1A, {0.15, 1.2, 2.5}},  // ADPCM 22 kHz mono (0.15 s is one packet)
      {0x1F, {0.8}},            // ADPCM 44 kHz stereo
      {0x04, {0.5}},            // PCM 8-bit 11 kHz mono
      {0x3B, {0.6, 1.5}},       // PCM 16-bit little-endian 22 kHz stereo
      {0x3E, {0.4}},            // PCM 16-bit little-endian 44 kHz mono
      {0x42, {1.0, 2.5}},       // Nellymoser 16 kHz
      {0x52, {1.5}},            // Nellymoser 8 kHz
      {0x6A, {0.7, 2.0}},       // Nellymoser 22 kHz
      {0xB2, {1.0, 2.5}},       // Speex
      {0x76, {0.6, 1.5}},       // G.711 A-law mono (rate bits: 11 kHz)
      {0x8A, {0.6, 1.5}},       // G.711 mu-law mono (rate bits: 22 kHz)
  };
  for (const Kind& k : kSounds)
    for (const double s : k.seconds) sounds_.push_back(MakeSound(rng, k.format_byte, s));

  // Streams of 150 blocks (six seconds); a timeline or sprite takes a run of them.
  for (const std::uint8_t format : {std::uint8_t{0x1A}, std::uint8_t{0x3A}, std::uint8_t{0x6A}, std::uint8_t{0x42},
                                    std::uint8_t{0xB2}, std::uint8_t{0x76}, std::uint8_t{0x86}})
    streams_.push_back(MakeStream(rng, format, 150));

  videos_.push_back(MakeVideo(2, 320, 240, 100, 48, 400'000, CameraScene(seed ^ 1)));
  videos_.push_back(MakeVideo(2, 176, 144, 120, 60, 200'000, CameraScene(seed ^ 2)));
  videos_.push_back(MakeVideo(3, 320, 240, 48, 24, 0, ScreenScene(seed ^ 3)));
  videos_.push_back(MakeVideo(3, 240, 180, 36, 12, 0, ScreenScene(seed ^ 4)));
}

}  // namespace quarrimo::bench
