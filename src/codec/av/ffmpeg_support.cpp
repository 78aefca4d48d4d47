// SPDX-License-Identifier: GPL-3.0-or-later
#include "codec/av/ffmpeg_support.h"

extern "C" {
#include <libavutil/log.h>
#include <libavutil/mem.h>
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

// Gives the codec code its common ground on FFmpeg: allocations that throw instead of returning
// null, a log captured per thread, packets joined from pieces, sound turned into 16-bit samples
// and a file held in memory. The log callback leaves its latest error line in this thread-local
// string, and ErrorText or TakeComplaint moves it out, so a complaint is reported once.
// BeginQuietly has to come first, since it installs the callback and drops what earlier work left.
// MemoryFile passes itself to libavformat as the opaque pointer, through which the static
// callbacks reach its bytes and position.
thread_local std::string last_complaint;

// Keeps the last error-level line a library logged on this thread.
void RememberComplaint(void* /*object*/, int level, const char* format, va_list args) {
  // FFmpeg's levels grow as severity falls, so this keeps errors and worse and skips warnings
  // before any formatting is done.
  if (level > AV_LOG_ERROR) return;
  char line[512];
  std::vsnprintf(line, sizeof line, format, args);
  std::string text(line);
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  // A line of nothing but blanks and newlines leaves the earlier complaint in place.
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
  if (!last_complaint.empty()) result += " (" + std::exchange(last_complaint, std::string()) + ")";
  return result;
}

std::string TakeComplaint() { return std::exchange(last_complaint, std::string()); }

void BeginQuietly() {
  static std::once_flag once;
  // The callback is process-wide and set once; the string is per thread, so it is cleared on each
  // call.
  std::call_once(once, [] { av_log_set_callback(RememberComplaint); });
  last_complaint.clear();
}

bool FillPacket(AVPacket& packet, const std::vector<ByteView>& pieces) {
  std::size_t size = 0;
  for (const ByteView piece : pieces) size += piece.size();
  // Checked before the cast: av_new_packet takes an int and adds the padding to it.
  if (size > static_cast<std::size_t>(INT_MAX - AV_INPUT_BUFFER_PADDING_SIZE)) return false;
  if (av_new_packet(&packet, static_cast<int>(size)) < 0) throw std::bad_alloc();
  std::size_t at = 0;
  for (const ByteView piece : pieces) {
    // An empty piece may have a null data pointer, which memcpy must not get even for zero bytes.
    if (!piece.empty()) std::memcpy(packet.data + at, piece.data(), piece.size());
    at += piece.size();
  }
  return true;
}

bool ToS16::Open(const AVFrame& frame) {
  SwrContext* swr = nullptr;
  AVChannelLayout layout{};  // FFmpeg 5 takes the layouts as non-const
  if (av_channel_layout_copy(&layout, &frame.ch_layout) < 0) throw std::bad_alloc();
  // Rate and layout are the same on both sides, so only the sample format changes.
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
  // With 900 frames counted and a maximum of 1000, room is 100. The upper cap keeps the value
  // within an int.
  const auto room = static_cast<int>(std::min<std::uint64_t>(max_frames - frames, INT32_MAX / 64));
  const int most = std::min(swr_get_out_samples(swr_.get(), frame.nb_samples), room);
  if (most <= 0) return most == 0;
  const std::size_t bytes_per_frame = 2u * static_cast<std::size_t>(channels_);
  const std::size_t at = pcm.size();
  // Grown to the most the converter may give, then cut back below to what it gave. In stereo a
  // frame is 4 bytes, so 1024 frames take 4096.
  pcm.resize(at + static_cast<std::size_t>(most) * bytes_per_frame);
  std::uint8_t* dst = pcm.data() + at;
  const int got =
      swr_convert(swr_.get(), &dst, most, const_cast<const std::uint8_t**>(frame.extended_data), frame.nb_samples);
  if (got < 0) return false;
  pcm.resize(at + static_cast<std::size_t>(got) * bytes_per_frame);
  frames += static_cast<std::uint64_t>(got);
  return true;
}

MemoryFile::MemoryFile(ByteView to_read) : input_(to_read) { Open(false); }

MemoryFile::MemoryFile() { Open(true); }

void MemoryFile::Open(bool writing) {
  writing_ = writing;
  constexpr int kBufferSize = 1 << 16;
  auto* buffer = static_cast<unsigned char*>(av_malloc(kBufferSize));
  if (buffer == nullptr) throw std::bad_alloc();
  io_ = writing ? avio_alloc_context(buffer, kBufferSize, 1, this, nullptr, &MemoryFile::Write, &MemoryFile::Seek)
                : avio_alloc_context(buffer, kBufferSize, 0, this, &MemoryFile::Read, nullptr, &MemoryFile::Seek);
  if (io_ == nullptr) {
    // The destructor does not run when a constructor throws, so the buffer has to be freed here.
    av_free(buffer);
    throw std::bad_alloc();
  }
}

MemoryFile::~MemoryFile() {
  // Freed through the context, as libavformat may have replaced the buffer allocated in Open;
  // avio_context_free does not free it.
  if (io_ != nullptr) av_freep(&io_->buffer);
  avio_context_free(&io_);
}

int MemoryFile::Read(void* opaque, std::uint8_t* data, int size) {
  auto* self = static_cast<MemoryFile*>(opaque);
  // Seek keeps a reader's position within the input, so this subtraction cannot wrap.
  const std::size_t n = std::min(static_cast<std::size_t>(size), self->input_.size() - self->position_);
  if (n == 0) return AVERROR_EOF;
  std::memcpy(data, self->input_.data() + self->position_, n);
  self->position_ += n;
  return static_cast<int>(n);
}

int MemoryFile::Write(void* opaque, std::uint8_t* data, int size) {
  auto* self = static_cast<MemoryFile*>(opaque);
  const std::size_t end = self->position_ + static_cast<std::size_t>(size);
  // Grows only past the end: 4 bytes written at position 4 of a 100-byte file overwrite in place,
  // which lets a muxer patch its header.
  if (end > self->written_.size()) self->written_.resize(end);
  std::memcpy(self->written_.data() + self->position_, data, static_cast<std::size_t>(size));
  self->position_ = end;
  return size;
}

std::int64_t MemoryFile::Seek(void* opaque, std::int64_t offset, int whence) {
  auto* self = static_cast<MemoryFile*>(opaque);
  const auto size = static_cast<std::int64_t>(self->Contents().size());
  std::int64_t to = 0;
  switch (whence & ~AVSEEK_FORCE) {
    case AVSEEK_SIZE: return size;
    case SEEK_SET: to = offset; break;
    case SEEK_CUR: to = static_cast<std::int64_t>(self->position_) + offset; break;
    case SEEK_END: to = size + offset; break;
    default: return AVERROR(EINVAL);
  }
  // A writer may seek past the end (the gap is filled as it writes); a
  // reader may not.
  if (to < 0 || (!self->writing_ && to > size)) return AVERROR(EINVAL);
  self->position_ = static_cast<std::size_t>(to);
  return to;
}

}  // namespace quarrimo::ffmpeg
