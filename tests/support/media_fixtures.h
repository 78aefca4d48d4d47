// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Sound and video made by real encoders, in the shapes movies hold them.
// FFmpeg's command-line tool (or lame) encodes a short test signal into a
// file; libavformat takes the file apart again into the encoder's packets
// (MPEG frames, ADPCM blocks, Speex frames, H.263 pictures ...), which a test
// then wraps in sound and video tags with the SWF builder.
//
// Needs the ffmpeg (and for MP3, lame) programs on the PATH; HaveTool tells.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "swf_builder.h"

namespace quarrimo::test {

inline bool HaveTool(const std::string& name) {
  return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

// The path in double quotes, for a shell command line.
inline std::string Quoted(const std::filesystem::path& path) { return "\"" + path.string() + "\""; }

// Runs a shell command; its exit status and what it wrote to stdout (and
// to stderr, unless that is to be dropped).
struct CommandResult {
  int status = -1;
  std::string output;
};

inline CommandResult RunCommand(const std::string& command, bool with_stderr = true) {
  CommandResult result;
  FILE* pipe = popen((command + (with_stderr ? " 2>&1" : " 2>/dev/null")).c_str(), "r");
  if (pipe == nullptr) return result;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) result.output.append(buffer, n);
  result.status = pclose(pipe);
  return result;
}

// The first stream of a media file as its demuxer gives it: the packets in
// file order and what the stream header says.
struct EncodedMedia {
  std::string codec;  // FFmpeg's name for it ("adpcm_swf", "flv1" ...)
  int sample_rate = 0;
  int channels = 0;
  int width = 0;
  int height = 0;
  Bytes extradata;  // H.264: the decoder configuration record
  std::vector<Bytes> packets;
  // Each packet's presentation time less its decoding time, in milliseconds
  // (H.264 with B-frames: the composition time FLV and SWF carry).
  std::vector<int> composition_ms;

  Bytes Joined() const {
    Bytes all;
    for (const Bytes& p : packets) Append(all, p);
    return all;
  }
};

inline EncodedMedia Demux(const std::filesystem::path& file) {
  AVFormatContext* context = nullptr;
  if (avformat_open_input(&context, file.string().c_str(), nullptr, nullptr) < 0)
    throw std::runtime_error("libavformat cannot open " + file.string());
  const std::unique_ptr<AVFormatContext, void (*)(AVFormatContext*)> owner(
      context, [](AVFormatContext* c) { avformat_close_input(&c); });
  if (avformat_find_stream_info(context, nullptr) < 0 || context->nb_streams == 0)
    throw std::runtime_error("no stream in " + file.string());
  const AVCodecParameters* p = context->streams[0]->codecpar;
  EncodedMedia media;
  media.codec = avcodec_get_name(p->codec_id);
  media.sample_rate = p->sample_rate;
  media.channels = p->ch_layout.nb_channels;
  media.width = p->width;
  media.height = p->height;
  if (p->extradata_size > 0) media.extradata.assign(p->extradata, p->extradata + p->extradata_size);
  const std::unique_ptr<AVPacket, void (*)(AVPacket*)> packet(av_packet_alloc(),
                                                              [](AVPacket* k) { av_packet_free(&k); });
  while (av_read_frame(context, packet.get()) >= 0) {
    if (packet->stream_index == 0) {
      media.packets.emplace_back(packet->data, packet->data + packet->size);
      const std::int64_t offset = packet->pts != AV_NOPTS_VALUE && packet->dts != AV_NOPTS_VALUE
                                      ? packet->pts - packet->dts
                                      : 0;
      media.composition_ms.push_back(
          static_cast<int>(av_rescale_q(offset, context->streams[0]->time_base, AVRational{1, 1000})));
    }
    av_packet_unref(packet.get());
  }
  return media;
}

// ffmpeg's input arguments for a 440 Hz tone of `samples` samples per
// channel, and for `frames` frames of a moving test picture at 12 a second
// (the frame rate of SwfBuilder's movies).
inline std::string ToneInput(int rate, int channels, int samples) {
  return "-f lavfi -i sine=frequency=440:sample_rate=" + std::to_string(rate) + " -ac " + std::to_string(channels) +
         " -af atrim=end_sample=" + std::to_string(samples);
}

inline std::string PictureInput(int width, int height, int frames) {
  return "-f lavfi -i testsrc=size=" + std::to_string(width) + "x" + std::to_string(height) + ":rate=12 -frames:v " +
         std::to_string(frames) + " -pix_fmt yuv420p";
}

// Encodes with the ffmpeg program into `dir`/`name` and takes the result
// apart: `arguments` name the input and the encoding, e.g.
//   -f lavfi -i sine=frequency=440:sample_rate=22050:duration=0.5 -c:a adpcm_swf -f flv
inline EncodedMedia EncodeWithFfmpeg(const std::filesystem::path& dir, const std::string& name,
                                     const std::string& arguments) {
  const std::filesystem::path file = dir / name;
  const CommandResult run = RunCommand("ffmpeg -nostdin -v error -y " + arguments + " " + Quoted(file));
  if (run.status != 0) throw std::runtime_error("ffmpeg " + arguments + " failed: " + run.output);
  return Demux(file);
}

// The tone as 16-bit PCM in a WAV file, the input for encoders that read files.
inline std::filesystem::path ToneWav(const std::filesystem::path& dir, int rate, int channels, int samples) {
  const std::filesystem::path file = dir / ("tone-" + std::to_string(rate) + "-" + std::to_string(channels) + ".wav");
  const CommandResult run = RunCommand("ffmpeg -nostdin -v error -y " + ToneInput(rate, channels, samples) +
                                       " -c:a pcm_s16le " + Quoted(file));
  if (run.status != 0) throw std::runtime_error("ffmpeg cannot write a tone: " + run.output);
  return file;
}

// The tone encoded by lame at a constant bit rate without an info frame:
// the plain run of MPEG frames that a movie holds.
inline EncodedMedia EncodeMp3WithLame(const std::filesystem::path& dir, int rate, int channels, int samples) {
  const std::filesystem::path wav = ToneWav(dir, rate, channels, samples);
  const std::filesystem::path mp3 = dir / "tone.mp3";
  const CommandResult run = RunCommand("lame --quiet -t --cbr -b 64 -m " + std::string(channels == 1 ? "m" : "j") +
                                       " " + Quoted(wav) + " " + Quoted(mp3));
  if (run.status != 0) throw std::runtime_error("lame failed: " + run.output);
  return Demux(mp3);
}

// SWF tag bodies for what an encoder made.

// DefineSound: id, format byte, samples per channel, data.
inline Bytes DefineSoundTag(std::uint16_t id, std::uint8_t format_byte, std::uint32_t samples, const Bytes& data) {
  return TagBytes(14, Concat({U16(id), U8(format_byte), U32(samples), data}), true);
}

// SoundStreamHead2: playback and stream format alike, samples per block, and
// for MP3 the latency field.
inline Bytes StreamHeadTag(std::uint8_t format_byte, std::uint16_t samples_per_block) {
  Bytes body = Concat({U8(format_byte), U8(format_byte), U16(samples_per_block)});
  if (format_byte >> 4 == 2) Append(body, U16(0));
  return TagBytes(45, body);
}

// A stream's blocks, one frame of the timeline each: MP3 blocks open with
// their sample count and seek field, the other formats are sound data alone.
inline Bytes StreamBlockTags(std::uint8_t format_byte, const std::vector<Bytes>& blocks,
                             std::uint16_t samples_per_block) {
  Bytes tags;
  for (const Bytes& block : blocks) {
    Append(tags, TagBytes(19, format_byte >> 4 == 2 ? Concat({U16(samples_per_block), U16(0), block}) : block, true));
    Append(tags, TagBytes(1, {}));  // ShowFrame
  }
  return tags;
}

// DefineVideoStream and its VideoFrame tags, one frame of the timeline each.
// H.264 frames go as FLV carries them: the decoder configuration first
// (packet type 0), then each picture (type 1), each after its 24-bit
// composition time.
inline Bytes VideoStreamTags(std::uint16_t id, std::uint8_t codec_id, int width, int height,
                             const EncodedMedia& video) {
  std::vector<Bytes> frames;
  if (codec_id == 7) {
    frames.push_back(Concat({U8(0), Bytes(3, 0), video.extradata}));
    for (std::size_t i = 0; i < video.packets.size(); ++i) {
      const auto cts = static_cast<std::uint32_t>(video.composition_ms[i]);
      frames.push_back(Concat({U8(1), U8(static_cast<std::uint8_t>(cts >> 16)), U8(static_cast<std::uint8_t>(cts >> 8)),
                               U8(static_cast<std::uint8_t>(cts)), video.packets[i]}));
    }
  } else {
    frames = video.packets;
  }
  Bytes tags = TagBytes(60, Concat({U16(id), U16(static_cast<std::uint16_t>(frames.size())),
                                    U16(static_cast<std::uint16_t>(width)), U16(static_cast<std::uint16_t>(height)),
                                    U8(0), U8(codec_id)}));
  for (std::size_t i = 0; i < frames.size(); ++i) {
    Append(tags, TagBytes(61, Concat({U16(id), U16(static_cast<std::uint16_t>(i)), frames[i]}), true));
    Append(tags, TagBytes(1, {}));
  }
  return tags;
}

// DefineSprite holding `tags` (its End tag added).
inline Bytes SpriteTag(std::uint16_t id, std::uint16_t frames, const Bytes& tags) {
  return TagBytes(39, Concat({U16(id), U16(frames), tags, U16(0)}), true);
}

}  // namespace quarrimo::test
