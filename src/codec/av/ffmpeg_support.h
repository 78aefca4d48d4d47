// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the codec layer's FFmpeg users share: owners for libav* objects, error
// texts, and packets filled from pieces. Internal to the codec layer: its
// headers do not expose FFmpeg's.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswresample/swresample.h>
}

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/bytes.h"

namespace quarrimo::ffmpeg {

struct CodecDeleter {
  void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameDeleter {
  void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketDeleter {
  void operator()(AVPacket* p) const { av_packet_free(&p); }
};
using CodecContext = std::unique_ptr<AVCodecContext, CodecDeleter>;
using Frame = std::unique_ptr<AVFrame, FrameDeleter>;
using Packet = std::unique_ptr<AVPacket, PacketDeleter>;

Frame NewFrame();
Packet NewPacket();

// av_strerror's text for `code`, followed by the last complaint the libraries
// logged on this thread ("illegal ac vlc code at 3x2"), which says more.
std::string ErrorText(int code);

// The complaint logged on this thread since the last BeginQuietly or
// TakeComplaint, taken away; empty when there was none. A decoder that
// repairs damage as it goes says so here and nowhere else.
std::string TakeComplaint();

// Called before each piece of work: keeps the libraries' log off the
// terminal (a thread's complaints are remembered for ErrorText instead) and
// forgets the calling thread's earlier complaints.
void BeginQuietly();

// `packet` holds the pieces joined; false when they are too many bytes for
// one packet.
bool FillPacket(AVPacket& packet, const std::vector<ByteView>& pieces);

// A file in memory that libavformat reads or writes through an I/O context
// of its own, seeking in it as in a file: the given bytes to read, or bytes
// that grow as it writes.
class MemoryFile {
 public:
  explicit MemoryFile(ByteView to_read);
  MemoryFile();  // to write
  ~MemoryFile();
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;

  AVIOContext* io() { return io_; }
  Bytes Take() { return std::move(written_); }  // what was written
  // Room for `bytes` to be written without the buffer growing (and holding
  // itself twice while it moves); reserved memory costs nothing until written.
  void Reserve(std::size_t bytes) { written_.reserve(bytes); }

 private:
  void Open(bool writing);
  ByteView Contents() const { return writing_ ? ByteView(written_) : input_; }
  static int Read(void* opaque, std::uint8_t* data, int size);
  // libavformat of FFmpeg 5 passes the data as non-const; it is only read.
  static int Write(void* opaque, std::uint8_t* data, int size);
  static std::int64_t Seek(void* opaque, std::int64_t offset, int whence);

  AVIOContext* io_ = nullptr;
  bool writing_ = false;
  ByteView input_;
  Bytes written_;
  std::size_t position_ = 0;
};

// Turns decoded sound frames of any sample format into interleaved 16-bit
// samples of the frame's own rate and channels.
class ToS16 {
 public:
  // Appends `frame`'s samples to `pcm` and counts them in `frames`, up to
  // `max_frames` in all. False when the samples cannot be converted.
  bool Append(const AVFrame& frame, Bytes& pcm, std::uint64_t& frames, std::uint64_t max_frames);

 private:
  struct ResamplerDeleter {
    void operator()(SwrContext* s) const { swr_free(&s); }
  };
  bool Open(const AVFrame& frame);

  std::unique_ptr<SwrContext, ResamplerDeleter> swr_;
  int format_ = -1;
  int rate_ = 0;
  int channels_ = 0;
};

}  // namespace quarrimo::ffmpeg
