/*
 * Gives FFmpeg's users owned objects, error texts, joined packets and conversion to 16-bit
 * samples. A log callback, installed once for the process, keeps the last serious message in a
 * per-thread string; ErrorText and TakeComplaint hand it out and clear it, and BeginQuietly drops
 * what earlier work left there. ToS16 keeps one resampler across frames and reopens it when the
 * format, rate or channel count changes.
 */
#include "codec/av/ffmpeg_support.h"

extern "C" {
#include <libavutil/log.h>
}

#include <algorithm>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <utility>

namespace quarrimo::ffmpeg {
namespace {

thread_local std::string last_complaint;

// Keeps the last error-level line a library logged on this thread.
void RememberComplaint(void* /*object*/, int level, const char* format, va_list args) {
  // Lower levels are more severe in libavutil, so errors and worse pass and warnings are dropped.
  if (level > AV_LOG_ERROR) return;
  char line[512];
  std::vsnprintf(line, sizeof line, format, args);
  std::string text(line);
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  // A line that is blank after trimming does not displace an earlier, useful one.
  if (!text.empty()) last_complaint = std::move(text);
}

}  // namespace

Frame NewFrame() {
  Frame frame(av_frame_alloc());
  if (!frame) throw std::bad_alloc();
  return frame;
}

Packet NewPacket() {
  Packet packet(av_packet_alloc());
  if (!packet) throw std::bad_alloc();
  return packet;
}

std::string ErrorText(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  std::string result(text);
  // Taking the complaint away keeps it from being attached to a later, unrelated error.
  if (!last_complaint.empty()) result += " (" + std::exchange(last_complaint, std::string()) + ")";
  return result;
}

std::string TakeComplaint() { return std::exchange(last_complaint, std::string()); }

void BeginQuietly() {
  static std::once_flag once;
  std::call_once(once, [] { av_log_set_callback(RememberComplaint); });
  last_complaint.clear();
}

bool FillPacket(AVPacket& packet, const std::vector<ByteView>& pieces) {
  std::size_t size = 0;
  for (const ByteView piece : pieces) size += piece.size();
  // av_new_packet takes an int and adds padding after the data, so the limit leaves room for it.
  // On false the packet is untouched.
  if (size > static_cast<std::size_t>(INT_MAX - AV_INPUT_BUFFER_PADDING_SIZE)) return false;
  if (av_new_packet(&packet, static_cast<int>(size)) < 0) throw std::bad_alloc();
  std::size_t at = 0;
  for (const ByteView piece : pieces) {
    // An empty piece may have a null pointer, which memcpy must not be given even for zero bytes.
    // Pieces of 3, 0 and 5 bytes land at offsets 0, 3 and 3.
    if (!piece.empty()) std::memcpy(packet.data + at, piece.data(), piece.size());
    at += piece.size();
  }
  return true;
}

bool ToS16::Open(const AVFrame& frame) {
  SwrContext* swr = nullptr;
  AVChannelLayout layout{};  // FFmpeg 5 takes the layouts as non-const
  if (av_channel_layout_copy(&layout, &frame.ch_layout) < 0) throw std::bad_alloc();
  // Input and output share rate and layout, so only the sample format changes.
  const int rc = swr_alloc_set_opts2(&swr, &layout, AV_SAMPLE_FMT_S16, frame.sample_rate, &layout,
                                     static_cast<AVSampleFormat>(frame.format), frame.sample_rate, 0, nullptr);
  av_channel_layout_uninit(&layout);
  swr_.reset(swr);
  if (rc < 0 || swr_init(swr) < 0) return false;
  format_ = frame.format;
  rate_ = frame.sample_rate;
  channels_ = frame.ch_layout.nb_channels;
  return true;
}

bool ToS16::Append(const AVFrame& frame, Bytes& pcm, std::uint64_t& frames, std::uint64_t max_frames) {
  if (frames >= max_frames || frame.nb_samples <= 0) return true;
  // A stream may change its layout midway; the converter follows it.
  if (!swr_ || frame.format != format_ || frame.sample_rate != rate_ || frame.ch_layout.nb_channels != channels_)
    if (!Open(frame)) return false;
  if (channels_ <= 0) return false;
  const auto room = static_cast<int>(std::min<std::uint64_t>(max_frames - frames, INT32_MAX / 64));
  const int most = std::min(swr_get_out_samples(swr_.get(), frame.nb_samples), room);
  // Zero means there is nothing to write and counts as success; a negative value is an error from
  // swr_get_out_samples.
  if (most <= 0) return most == 0;
  const std::size_t bytes_per_frame = 2u * static_cast<std::size_t>(channels_);
  const std::size_t at = pcm.size();
  pcm.resize(at + static_cast<std::size_t>(most) * bytes_per_frame);
  std::uint8_t* dst = pcm.data() + at;
  const int got =
      swr_convert(swr_.get(), &dst, most, const_cast<const std::uint8_t**>(frame.extended_data), frame.nb_samples);
  if (got < 0) return false;
  pcm.resize(at + static_cast<std::size_t>(got) * bytes_per_frame);
  frames += static_cast<std::uint64_t>(got);
  return true;
}

}  // namespace quarrimo::ffmpeg
