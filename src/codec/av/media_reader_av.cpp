// SPDX-License-Identifier: GPL-3.0-or-later
#include "codec/av/av_module.h"

#include "codec/av/ffmpeg_support.h"

extern "C" {
#include <libavutil/mem.h>
}

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

namespace quarrimo::av {
namespace {

CodecError VideoUndecodable(std::size_t frame, const std::string& why) {
  return CodecError(CodecFailure::kVideoUndecodable, why, {.frame = frame});
}

struct InputDeleter {
  void operator()(AVFormatContext* c) const { avformat_close_input(&c); }
};

// The planes of a picture, copied out of the decoder's frame.
VideoPicture Copy(const AVFrame& frame, double seconds) {
  VideoPicture picture;
  picture.width = frame.width;
  picture.height = frame.height;
  picture.seconds = seconds;
  int planes = 0;
  switch (frame.format) {
    case AV_PIX_FMT_YUV420P:
    case AV_PIX_FMT_YUVJ420P:
    case AV_PIX_FMT_YUVA420P:  // VP6 with alpha: the alpha plane is not shown
      picture.layout = VideoPicture::Layout::kYuv420;
      planes = 3;
      break;
    case AV_PIX_FMT_BGR24:
      picture.layout = VideoPicture::Layout::kBgr24;
      planes = 1;
      break;
    case AV_PIX_FMT_BGRA:  // GIF
      picture.layout = VideoPicture::Layout::kBgra;
      planes = 1;
      break;
    default: throw CodecError(CodecFailure::kMediaFailed, "pictures of this kind cannot be shown");
  }
  for (int i = 0; i < planes; ++i) {
    const int rows = i == 0 ? frame.height : (frame.height + 1) / 2;
    const int stride = std::abs(frame.linesize[i]);
    Bytes plane(static_cast<std::size_t>(stride) * static_cast<std::size_t>(rows));
    for (int y = 0; y < rows; ++y)
      std::memcpy(plane.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(stride),
                  frame.data[i] + static_cast<std::ptrdiff_t>(y) * frame.linesize[i], static_cast<std::size_t>(stride));
    picture.planes.push_back(std::move(plane));
    picture.strides.push_back(stride);
  }
  return picture;
}

}  // namespace

class FileReader : public Reader {
 public:
  FileReader(ByteView file, std::uint64_t max_pixels, bool strict);
  const MediaInfo& Info() const override { return info; }
  Bytes DecodeAudio(std::uint64_t max_frames) override;
  std::optional<VideoPicture> NextPicture() override;

  ffmpeg::MemoryFile input;
  std::unique_ptr<AVFormatContext, InputDeleter> context;
  int stream = -1;
  ffmpeg::CodecContext decoder;
  ffmpeg::Packet packet = ffmpeg::NewPacket();
  ffmpeg::Frame frame = ffmpeg::NewFrame();
  bool flushed = false;
  bool checking = false;  // damage that a decoder only logs fails too
  bool reading_failed = false;  // the file itself, not a frame
  std::size_t packets = 0;  // sent to the decoder
  MediaInfo info;

  explicit FileReader(ByteView file) : input(file) {}

  // The next decoded frame in `frame`; false at the end. Throws
  // kVideoUndecodable naming the packet that failed.
  bool Next() {
    while (true) {
      LookForCancel();  // a stream of many frames is decoded frame by frame
      const int got = avcodec_receive_frame(decoder.get(), frame.get());
      if (got == 0 || got == AVERROR_EOF) ThrowIfComplained(packets == 0 ? 0 : packets - 1);
      if (got == 0) return true;
      if (got == AVERROR_EOF) return false;
      if (got != AVERROR(EAGAIN)) throw VideoUndecodable(packets == 0 ? 0 : packets - 1, ffmpeg::ErrorText(got));
      if (flushed) return false;
      const int read = av_read_frame(context.get(), packet.get());
      if (read == AVERROR_EOF) {
        avcodec_send_packet(decoder.get(), nullptr);
        flushed = true;
        continue;
      }
      if (read < 0) {
        reading_failed = true;
        throw VideoUndecodable(packets, "cannot read the file back: " + ffmpeg::ErrorText(read));
      }
      if (packet->stream_index != stream) {
        av_packet_unref(packet.get());
        continue;
      }
      const int sent = avcodec_send_packet(decoder.get(), packet.get());
      av_packet_unref(packet.get());
      const std::size_t index = packets++;
      if (sent < 0 && sent != AVERROR(EAGAIN)) throw VideoUndecodable(index, ffmpeg::ErrorText(sent));
      ThrowIfComplained(index);
    }
  }

  // Some decoders (screen video's, for one) only log the damage they step
  // over and hand out a frame all the same: when checking, that is a failure
  // too.
  void ThrowIfComplained(std::size_t packet_index) {
    if (!checking) return;
    if (std::string complaint = ffmpeg::TakeComplaint(); !complaint.empty())
      throw VideoUndecodable(packet_index, complaint);
  }
};

FileReader::FileReader(ByteView file, std::uint64_t max_pixels, bool strict) : FileReader(file) {
  ffmpeg::BeginQuietly();
  AVFormatContext* opened = avformat_alloc_context();
  if (opened == nullptr) throw std::bad_alloc();
  opened->pb = input.io();
  opened->flags |= AVFMT_FLAG_CUSTOM_IO;
  // On failure avformat_open_input frees the context itself.
  if (const int rc = avformat_open_input(&opened, nullptr, nullptr, nullptr); rc < 0)
    throw CodecError(CodecFailure::kMediaFailed, "cannot read the file: " + ffmpeg::ErrorText(rc));
  context.reset(opened);
  // FLV names its streams only as their first packets come.
  if (const int rc = avformat_find_stream_info(opened, nullptr); rc < 0)
    throw CodecError(CodecFailure::kMediaFailed, "cannot read the file: " + ffmpeg::ErrorText(rc));
  const int video = av_find_best_stream(opened, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  stream = video >= 0 ? video : av_find_best_stream(opened, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
  if (stream < 0) throw CodecError(CodecFailure::kMediaFailed, "no sound or picture in the file");
  const AVStream* s = opened->streams[stream];
  const AVCodec* codec = avcodec_find_decoder(s->codecpar->codec_id);
  if (codec == nullptr) throw CodecError(CodecFailure::kMediaFailed, "no decoder for this codec");
  decoder.reset(avcodec_alloc_context3(codec));
  if (!decoder) throw std::bad_alloc();
  AVCodecContext* d = decoder.get();
  if (const int rc = avcodec_parameters_to_context(d, s->codecpar); rc < 0)
    throw CodecError(CodecFailure::kMediaFailed, "cannot set up the decoder: " + ffmpeg::ErrorText(rc));
  d->max_pixels = static_cast<std::int64_t>(std::min<std::uint64_t>(max_pixels, INT64_MAX));
  d->thread_count = 1;
  if (strict) d->err_recognition |= AV_EF_EXPLODE;
  if (const int rc = avcodec_open2(d, codec, nullptr); rc < 0)
    throw CodecError(CodecFailure::kMediaFailed, "cannot open the decoder: " + ffmpeg::ErrorText(rc));
  // What probing the stream logged is heard again when the frames are
  // decoded for real.
  checking = strict;
  ffmpeg::TakeComplaint();

  if (opened->duration > 0) info.seconds = static_cast<double>(opened->duration) / AV_TIME_BASE;
  info.audio = s->codecpar->codec_type == AVMEDIA_TYPE_AUDIO;
  info.rate = s->codecpar->sample_rate;
  info.channels = s->codecpar->ch_layout.nb_channels;
  info.width = s->codecpar->width;
  info.height = s->codecpar->height;
  if (s->avg_frame_rate.num > 0 && s->avg_frame_rate.den > 0) info.frames_per_second = av_q2d(s->avg_frame_rate);
}

Bytes FileReader::DecodeAudio(std::uint64_t max_frames) {
  Bytes pcm;
  std::uint64_t frames = 0;
  ffmpeg::ToS16 convert;
  try {
    while (frames < max_frames && Next()) {
      const bool ok = convert.Append(*frame, pcm, frames, max_frames);
      av_frame_unref(frame.get());
      if (!ok) throw CodecError(CodecFailure::kMediaFailed, "cannot convert the samples");
    }
  } catch (const CodecError& e) {
    if (e.kind() != CodecFailure::kVideoUndecodable) throw;
    throw CodecError(CodecFailure::kMediaFailed, e.detail());
  }
  return pcm;
}

std::optional<VideoPicture> FileReader::NextPicture() {
  if (!Next()) return std::nullopt;
  const AVStream* s = context->streams[stream];
  const std::int64_t pts = frame->best_effort_timestamp;
  const double seconds = pts == AV_NOPTS_VALUE ? 0 : static_cast<double>(pts) * av_q2d(s->time_base);
  VideoPicture picture = Copy(*frame, seconds);
  av_frame_unref(frame.get());
  return picture;
}

std::unique_ptr<Reader> OpenReader(ByteView file, std::uint64_t max_pixels, bool strict) {
  return std::make_unique<FileReader>(file, max_pixels, strict);
}

VideoCheck CheckVideoDecodes(ByteView file, std::uint64_t max_frame_pixels, std::uint64_t max_total_pixels) {
  std::unique_ptr<FileReader> reader;
  try {
    reader = std::make_unique<FileReader>(file, max_frame_pixels, true);
  } catch (const CodecError& e) {
    if (e.kind() == CodecFailure::kVideoUndecodable) throw;
    throw VideoUndecodable(0, e.detail());
  }
  FileReader& state = *reader;
  VideoCheck check;
  const auto note = [&check](std::size_t frame, const std::string& why) {
    if (check.damaged.empty()) check.first_error = why;
    if (check.damaged.empty() || check.damaged.back() < frame) check.damaged.push_back(frame);
  };
  std::uint64_t pixels = 0;
  std::optional<std::size_t> failed_at;  // packets sent at the latest failure
  while (pixels < max_total_pixels) {
    try {
      if (!state.Next()) break;
    } catch (const CodecError& e) {
      if (e.kind() != CodecFailure::kVideoUndecodable) throw;
      // The packet is dropped; the decoder goes on with the next one. A file
      // that cannot be read back is no damage of one frame, and a decoder
      // that fails again without taking another packet goes no further.
      if (state.reading_failed) throw;
      if (failed_at == state.packets) {
        check.stuck = true;
        break;
      }
      failed_at = state.packets;
      note(static_cast<std::size_t>(e.figures().frame), e.detail());
      continue;
    }
    pixels += static_cast<std::uint64_t>(state.frame->width) * static_cast<std::uint64_t>(state.frame->height);
    ++check.pictures;
    av_frame_unref(state.frame.get());
  }
  check.frames = state.packets;
  check.trusted = pixels >= max_total_pixels;
  return check;
}

}  // namespace quarrimo::av
