/*
 * Routes FFmpeg's process-wide log into one pending error line per thread, and makes failed
 * allocations throw std::bad_alloc. BeginQuietly comes first: it installs the callback and drops a
 * stale line. Later errors overwrite the line until ErrorText or TakeComplaint hands it out and
 * empties it.
 */
#include "codec/ffmpeg_support.h"

extern "C" {
#include <libavutil/log.h>
}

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
  // Less severe levels have larger numbers, so warnings and chatter stop here.
  if (level > AV_LOG_ERROR) return;
  char line[512];
  std::vsnprintf(line, sizeof line, format, args);
  std::string text(line);
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  // A blank line must not wipe out an earlier complaint.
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
  std::call_once(once, [] { av_log_set_callback(RememberComplaint); });
  last_complaint.clear();
}

bool FillPacket(AVPacket& packet, const std::vector<ByteView>& pieces) {
  std::size_t size = 0;
  for (const ByteView piece : pieces) size += piece.size();
  // av_new_packet takes an int and adds the padding itself, so the sum must stay within INT_MAX;
  // on false the packet is untouched.
  if (size > static_cast<std::size_t>(INT_MAX - AV_INPUT_BUFFER_PADDING_SIZE)) return false;
  if (av_new_packet(&packet, static_cast<int>(size)) < 0) throw std::bad_alloc();
  std::size_t at = 0;
  for (const ByteView piece : pieces) {
    // An empty view may hold a null pointer, which memcpy does not allow even for zero bytes.
    if (!piece.empty()) std::memcpy(packet.data + at, piece.data(), piece.size());
    at += piece.size();
  }
  return true;
}

}  // namespace quarrimo::ffmpeg
