// SPDX-License-Identifier: GPL-3.0-or-later
#include "movie_generator.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <initializer_list>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <sstream>
#include <stdexcept>
#include <string_view>

#include "av_pool.h"
#include "media_pool.h"
#include "swf_builder.h"
#include "movie_sink.h"
#include "random.h"

namespace quarrimo::bench {
namespace {

using View = std::span<const std::uint8_t>;

constexpr std::uint16_t kEnd = 0, kShowFrame = 1, kDefineShape = 2, kDefineBits = 6, kJpegTables = 8,
                        kSetBackgroundColor = 9, kDoAction = 12, kDefineSound = 14, kSoundStreamHead = 18,
                        kSoundStreamBlock = 19, kDefineBitsLossless = 20, kDefineBitsJpeg2 = 21,
                        kPlaceObject2 = 26, kDefineShape3 = 32, kDefineBitsJpeg3 = 35, kDefineBitsLossless2 = 36, kDefineSprite = 39,
                        kFrameLabel = 43, kSoundStreamHead2 = 45, kDefineVideoStream = 60, kVideoFrame = 61,
                        kFileAttributes = 69, kDefineBinaryData = 87;

// Shares of the movie's bytes by kind of content: about a third images, a
// quarter bitmaps, a third sound, the rest the everyday tags of a movie.
enum Category {
  kJpeg2, kJpeg3, kDefineBitsCat, kLossless, kSound, kStream, kFiller, kLossless2, kBinary, kVideo, kCategoryCount
};
constexpr std::array<double, kCategoryCount> kShares = {0.12, 0.10, 0.10, 0.26, 0.20, 0.12, 0.10, 0, 0, 0};
// With every kind: a third of the lossless share goes to bitmaps with alpha,
// and some filler to binary data, as in movies made with later tools.
constexpr std::array<double, kCategoryCount> kAllKindsShares = {0.12, 0.10, 0.10, 0.17, 0.20, 0.12, 0.06, 0.09, 0.04, 0};
// With sounds of every format and videos too: a few per cent of video, taken
// from pictures, sounds and streams alike.
constexpr std::array<double, kCategoryCount> kSoundVideoShares = {0.11, 0.10, 0.10, 0.17, 0.19, 0.11, 0.06, 0.09, 0.04, 0.03};
// Of the event sounds after the first, the share made with FFmpeg's encoders
// (the rest are MP3), and the same for the timeline's and sprites' streams.
constexpr std::uint32_t kCodedSoundPercent = 50, kCodedStreamPercent = 30, kCodedSpriteStreamPercent = 50;

// Near the end only small units are placed, then one padding tag makes the
// movie exactly the size asked for. Small units stay well below this.
constexpr std::uint64_t kTail = 16 * 1024;
constexpr std::uint32_t kMp3FrameBytes = 417;  // MPEG-1 layer III, 128 kbit/s, 44.1 kHz
constexpr std::uint32_t kMaxSoundFrames = 100;

void PutU16(Bytes& b, std::uint32_t v) { test::Append(b, test::U16(static_cast<std::uint16_t>(v))); }
using test::U16;
using test::U32;

// Appends a whole tag to `out` (for tags nested in a sprite).
void AppendTag(Bytes& out, std::uint16_t code, View body) {
  test::Append(out, test::TagBytes(code, Bytes(body.begin(), body.end())));
}

// The frame-size RECT: Nbits 15 and a 550 x 400 stage in twips.
Bytes FrameRect() { return test::Rect(15, 0, 550 * 20, 0, 400 * 20); }

std::string WithSuffix(const std::string& name, int n) {
  const auto dot = name.rfind('.');
  const std::string suffix = "-" + std::to_string(n);
  if (dot == std::string::npos || dot == 0) return name + suffix;
  return name.substr(0, dot) + suffix + name.substr(dot);
}

// The extension a sound format code gives; codes 3 to 15 keep the previous one.
std::optional<std::string> ExtensionOf(std::uint8_t format_byte) {
  switch (format_byte >> 4) {
    case 0:
    case 1:
      return ".WAV";
    case 2:
      return ".MP3";
    default:
      return std::nullopt;
  }
}

std::string KindOf(const std::string& ext) { return ext.empty() ? "" : ext.substr(1, 3); }

// Top-level tags go straight to the sink; the offset is kept as the walker
// will see it in the uncompressed movie.
class TagOut {
 public:
  TagOut(MovieSink& sink, std::uint64_t offset) : sink_(sink), offset_(offset) {}
  void Start(std::uint64_t offset) { offset_ = offset; }

  // Writes one tag and returns the offset of its body.
  std::uint64_t Put(std::uint16_t code, std::initializer_list<View> parts, bool long_form = false) {
    std::uint64_t length = 0;
    for (View p : parts) length += p.size();
    const Bytes h = test::TagHeader(code, length, long_form);
    sink_.Body(h);
    for (View p : parts) sink_.Body(p);
    const std::uint64_t body = offset_ + h.size();
    offset_ = body + length;
    ++tags_;
    return body;
  }
  std::uint64_t offset() const { return offset_; }
  std::uint64_t tags() const { return tags_; }

 private:
  MovieSink& sink_;
  std::uint64_t offset_;
  std::uint64_t tags_ = 0;
};

// Follows what a correct extraction does with each tag, to know the items it
// will list.
class ExpectedList {
 public:
  void Add(ExpectedItem item) {
    item.name = MakeUnique(used_, item.name);
    items_.push_back(std::move(item));
  }

  void DefineSound(std::uint16_t id, std::uint8_t format_byte, std::uint64_t body, std::uint64_t length) {
    if (auto ext = ExtensionOf(format_byte)) sound_ext_ = *ext;
    Add({std::to_string(id) + sound_ext_, KindOf(sound_ext_), length - 2, body + 2, 0, 0, 0});
  }
  void StreamHead(std::uint8_t format_byte) {
    FlushStream(true);
    if (auto ext = ExtensionOf(format_byte)) stream_ext_ = *ext;
  }
  void StreamBlock(std::uint64_t body, std::uint64_t length) {
    if (length <= 4) return;
    if (stream_bytes_ == 0) stream_slice_ = body + 4;
    stream_bytes_ += length - 4;
  }
  void FlushStream(bool at_head) {
    if (stream_bytes_ == 0) return;
    Add({std::to_string(stream_number_) + stream_ext_, KindOf(stream_ext_), stream_bytes_, stream_slice_, 0, 0, 0});
    stream_bytes_ = 0;
    if (at_head) ++stream_number_;
  }

  std::vector<ExpectedItem> Take() { return std::move(items_); }

 private:
  std::vector<ExpectedItem> items_;
  std::set<std::string> used_;
  std::string sound_ext_, stream_ext_;
  std::uint64_t stream_bytes_ = 0, stream_slice_ = 0;
  std::uint16_t stream_number_ = 0;
};

// What full mode's extension for a sound format is, and its kind: MP3, WAV
// for every format it can play, nothing for the rest.
std::string FullSoundExtension(std::uint8_t format_byte) {
  switch (format_byte >> 4) {
    case 2: return ".MP3";
    case 0: case 1: case 3: case 4: case 5: case 6: case 7: case 8: case 11: return ".WAV";
    default: return "";
  }
}
bool IsMp3(std::uint8_t format_byte) { return format_byte >> 4 == 2; }

// Follows what full mode lists: every medium, sounds as files a player opens
// (MP3 frames alone, the rest as WAV made on saving), the streams of sprites,
// and videos.
class FullList {
 public:
  void Add(std::string line, std::string kind, std::optional<std::uint64_t> size) {
    items_.push_back({std::move(line), std::move(kind), size, 0, 0, 0, 0});
  }
  // An event sound, its data after the format byte and sample count.
  void DefineSound(std::uint16_t id, std::uint8_t format_byte, std::uint64_t data_bytes) {
    const std::string ext = FullSoundExtension(format_byte);
    if (IsMp3(format_byte)) return Add(std::to_string(id) + ext, "MP3", data_bytes - 2);  // less the seek field
    Add(std::to_string(id) + ext, KindOf(ext), std::nullopt);
  }
  void CodedSound(std::uint16_t id, const SoundClip& clip) {
    DefineSound(id, clip.format_byte, clip.data.size());
    items_.back().wav_data_bytes = clip.wav_data_bytes;
    items_.back().wav_channels = clip.channels;
    items_.back().wav_bits = clip.wav_bits;
  }
  void StreamHead(std::uint8_t format_byte) {
    FlushStream(true);
    stream_format_ = format_byte;
  }
  // A block of the timeline's stream; `samples` it decodes to when an
  // encoder made it (0 otherwise).
  void StreamBlock(std::uint64_t length, std::uint32_t samples) {
    const std::uint64_t skipped = IsMp3(stream_format_) ? 4 : 0;  // MP3 blocks open with 4 bytes not kept
    if (length <= skipped) return;
    stream_bytes_ += length - skipped;
    stream_samples_ = samples != 0 && (!stream_blocks_ || stream_samples_ != 0) ? stream_samples_ + samples : 0;
    ++stream_blocks_;
  }
  void FlushStream(bool at_head) {
    if (stream_blocks_ == 0) return;
    Stream(std::to_string(stream_number_), stream_format_, stream_bytes_, stream_samples_, stream_blocks_);
    stream_bytes_ = stream_samples_ = stream_blocks_ = 0;
    if (at_head) ++stream_number_;
  }
  // A sprite's one stream, listed at the sprite's end.
  void SpriteStream(std::uint16_t sprite, std::uint8_t format_byte, std::uint64_t mp3_bytes, std::uint64_t samples,
                    std::uint64_t blocks) {
    Stream(std::to_string(sprite) + "s0", format_byte, mp3_bytes, samples, blocks);
  }
  // Binary data, by the signature full mode sniffs.
  void BinaryData(std::uint16_t id, View data) {
    const auto starts = [&](std::string_view sig) {
      return data.size() >= sig.size() && std::equal(sig.begin(), sig.end(), data.begin(), [](char a, std::uint8_t b) {
               return static_cast<std::uint8_t>(a) == b;
             });
    };
    using namespace std::string_view_literals;
    if (starts("FWS"sv) || starts("CWS"sv) || starts("ZWS"sv))
      throw std::runtime_error("random binary data that looks like a movie: use another seed");
    if (starts("\x89PNG\r\n\x1A\n"sv)) return Add(std::to_string(id) + ".PNG", "png", data.size());
    if (starts("GIF89a"sv) || starts("GIF87a"sv)) return Add(std::to_string(id) + ".GIF", "gif", data.size());
    if (starts("\xFF\xD8\xFF"sv)) return Add(std::to_string(id) + ".JPG", "jpg", data.size());
    Add(std::to_string(id) + ".BIN", "bin", data.size());
  }

  std::vector<ListedItem> Take() { return std::move(items_); }

 private:
  // A stream's item: MP3 with the bytes its blocks keep, the rest as WAV
  // (mono, 16-bit) of `samples` when known.
  void Stream(const std::string& name, std::uint8_t format_byte, std::uint64_t mp3_bytes, std::uint64_t samples,
              std::uint64_t blocks) {
    const std::string ext = FullSoundExtension(format_byte);
    Add(name + ext, KindOf(ext), IsMp3(format_byte) ? std::optional<std::uint64_t>(mp3_bytes) : std::nullopt);
    if (IsMp3(format_byte) || samples == 0) return;
    ListedItem& item = items_.back();
    item.wav_data_bytes = 2 * samples;
    item.wav_data_slack = format_byte >> 4 == 1 ? 2 * blocks : 0;
    item.wav_channels = 1;
    item.wav_bits = 16;
  }

  std::vector<ListedItem> items_;
  std::uint8_t stream_format_ = 0;
  std::uint64_t stream_bytes_ = 0;
  std::uint64_t stream_samples_ = 0;
  std::uint64_t stream_blocks_ = 0;
  std::uint16_t stream_number_ = 0;
};

class MovieBuilder {
 public:
  MovieBuilder(const MovieParams& params, MovieSink& sink)
      : params_(params), rng_(params.seed), pool_(params.seed), sink_(sink), out_(sink, 8) {
    if (params_.all_kinds) embedded_ = EmbeddedMovie();
    if (params_.all_kinds && params_.sound_and_video) av_ = std::make_unique<AvPool>(params.seed);
    max_unit_ = 16 * 1024 + std::uint64_t{kMaxSoundFrames} * kMp3FrameBytes;
    for (const JpegPicture& p : pool_.pictures())
      max_unit_ = std::max<std::uint64_t>(max_unit_, 64 + p.full.size() + p.tables.size() + p.alpha.size());
    for (const LosslessBitmap& b : pool_.bitmaps()) max_unit_ = std::max<std::uint64_t>(max_unit_, 64 + b.zlib.size());
    for (const LosslessBitmap& b : pool_.alpha_bitmaps())
      max_unit_ = std::max<std::uint64_t>(max_unit_, 64 + b.zlib.size());
    max_unit_ = std::max<std::uint64_t>(max_unit_, 64 + std::max<std::uint64_t>(20000, embedded_.size()));
    if (av_) {
      for (const SoundClip& c : av_->sounds()) max_unit_ = std::max<std::uint64_t>(max_unit_, 64 + c.data.size());
      for (const VideoClip& v : av_->videos())
        max_unit_ = std::max<std::uint64_t>(max_unit_, 1024 + 16 * v.frames.size() + v.TotalBytes());
    }
  }

  MovieManifest Build() {
    WriteHeader();
    Opening();
    const std::uint64_t limit = params_.size - 2;  // room for the End tag
    while (limit - out_.offset() >= max_unit_ + kTail) Unit(NextCategory(false));
    while (limit - out_.offset() >= kTail) Unit(NextCategory(true));
    Padding(limit - out_.offset());
    out_.Put(kEnd, {});
    expected_.FlushStream(false);
    full_.FlushStream(false);
    sink_.Finish();
    if (out_.offset() != params_.size) throw std::logic_error("generated movie has the wrong length");

    MovieManifest m;
    m.seed = params_.seed;
    m.file_length = params_.size;
    m.tags = counts_;
    m.tags.total = out_.tags();
    m.items = expected_.Take();
    m.full_items = full_.Take();
    return m;
  }

 private:
  void WriteHeader() {
    sink_.Header(test::MovieHeader("FWS", params_.version, static_cast<std::uint32_t>(params_.size)));
    // 24 frames per second, 8.8 fixed point
    const Bytes rest = test::FrameHeader(
        FrameRect(), 24 << 8, static_cast<std::uint16_t>(std::min<std::uint64_t>(65535, params_.size / 4000)));
    sink_.Body(rest);
    out_.Start(8 + rest.size());
  }

  void Opening() {
    out_.Put(kFileAttributes, {U32(0)});
    out_.Put(kSetBackgroundColor, {Bytes{0xFF, 0xFF, 0xFF}});
    // One JPEGTables for the whole movie, before the first DefineBits.
    out_.Put(kJpegTables, {Bytes{0xFF, 0xD8}, pool_.shared_tables(), Bytes{0xFF, 0xD9}}, true);
    ++counts_.jpeg_tables;
  }

  Category NextCategory(bool small_only) {
    std::uint64_t total = 1;
    for (std::uint64_t e : emitted_) total += e;
    Category best = kFiller;
    double best_deficit = -std::numeric_limits<double>::infinity();
    for (int c = 0; c < kCategoryCount; ++c) {
      if (small_only && c != kStream && c != kFiller) continue;
      const auto& shares = !params_.all_kinds ? kShares : av_ ? kSoundVideoShares : kAllKindsShares;
      if (shares[static_cast<std::size_t>(c)] == 0) continue;
      const double deficit = shares[static_cast<std::size_t>(c)] * static_cast<double>(total) -
                             static_cast<double>(emitted_[static_cast<std::size_t>(c)]);
      if (deficit > best_deficit) {
        best_deficit = deficit;
        best = static_cast<Category>(c);
      }
    }
    return best;
  }

  void Unit(Category c) {
    const std::uint64_t before = out_.offset();
    switch (c) {
      case kJpeg2: Jpeg2(); break;
      case kJpeg3: Jpeg3(); break;
      case kDefineBitsCat: DefineBits(); break;
      case kLossless: Lossless(); break;
      case kSound: Sound(); break;
      case kStream: StreamFrame(); break;
      case kLossless2: Lossless2(); break;
      case kBinary: Binary(); break;
      case kVideo: Video(); break;
      default: Filler(); break;
    }
    emitted_[static_cast<std::size_t>(c)] += out_.offset() - before;
  }

  std::uint16_t NextId() {
    next_id_ = next_id_ == 65535 ? 1 : next_id_ + 1;
    return next_id_;
  }

  const JpegPicture& Picture() { return pool_.pictures()[rng_.Below(static_cast<std::uint32_t>(pool_.pictures().size()))]; }

  // Movies from before version 8 put an empty EOI/SOI pair before the image.
  void Jpeg2() {
    const JpegPicture& p = Picture();
    const std::uint16_t id = NextId();
    const std::uint64_t body = out_.Put(kDefineBitsJpeg2, {U16(id), Bytes{0xFF, 0xD9, 0xFF, 0xD8}, p.full}, true);
    expected_.Add({std::to_string(id) + "a21.JPG", "jpg", p.full.size(), body + 6, 0, 0, 0});
    full_.Add(std::to_string(id) + "a21.JPG", "jpg", p.full.size());
    ++counts_.jpeg2;
  }

  void Jpeg3() {
    const JpegPicture& p = Picture();
    const std::uint16_t id = NextId();
    const std::uint64_t jpeg_bytes = 4 + p.tables.size() + p.image.size();
    const std::uint64_t body = out_.Put(
        kDefineBitsJpeg3,
        {U16(id), U32(static_cast<std::uint32_t>(jpeg_bytes)), Bytes{0xFF, 0xD8}, p.tables, Bytes{0xFF, 0xD9}, p.image, p.alpha}, true);
    expected_.Add({std::to_string(id) + "a35.JPG", "jpg", p.image.size() + p.tables.size(), body + 6, 0, 0, 0});
    full_.Add(std::to_string(id) + "a35.JPG", "jpg", p.image.size() + p.tables.size());
    full_.Add(std::to_string(id) + "a35.alpha.PNG", "png", std::nullopt);  // the picture with its alpha plane
    ++counts_.jpeg3;
  }

  void DefineBits() {
    const JpegPicture& p = Picture();
    const std::uint16_t id = NextId();
    const std::uint64_t body = out_.Put(kDefineBits, {U16(id), p.image}, true);
    expected_.Add({std::to_string(id) + "a6.JPG", "jpg", p.image.size() + pool_.shared_tables().size(), body + 2,
                   0, 0, 0});
    full_.Add(std::to_string(id) + "a6.JPG", "jpg", p.image.size() + pool_.shared_tables().size());
    ++counts_.define_bits;
  }

  void Lossless() {
    const auto& all = pool_.bitmaps();
    const LosslessBitmap& b = all[rng_.Below(static_cast<std::uint32_t>(all.size()))];
    const std::uint16_t id = NextId();
    Bytes head = U16(id);
    head.push_back(b.format);
    PutU16(head, b.width);
    PutU16(head, b.height);
    if (b.format == 3) head.push_back(b.color_table_size);
    const std::uint64_t body = out_.Put(kDefineBitsLossless, {head, b.zlib}, true);
    const std::uint64_t zlib = body + head.size();
    expected_.Add({std::to_string(id) + ".BMP", "bmp", b.bmp_size, zlib, zlib, b.zlib.size(), b.inflated_size});
    full_.Add(std::to_string(id) + ".BMP", "bmp", b.bmp_size);
    ++counts_.lossless[b.format - 3];
  }

  void Lossless2() {
    const auto& all = pool_.alpha_bitmaps();
    const LosslessBitmap& b = all[rng_.Below(static_cast<std::uint32_t>(all.size()))];
    const std::uint16_t id = NextId();
    Bytes head = U16(id);
    head.push_back(b.format);
    PutU16(head, b.width);
    PutU16(head, b.height);
    if (b.format == 3) head.push_back(b.color_table_size);
    out_.Put(kDefineBitsLossless2, {head, b.zlib}, true);
    full_.Add(std::to_string(id) + ".PNG", "png", std::nullopt);
    ++counts_.lossless2;
  }

  // Binary data: an embedded movie one time in four, plain data otherwise.
  void Binary() {
    if (rng_.Chance(25)) {
      const std::uint16_t id = NextId();
      out_.Put(kDefineBinaryData, {U16(id), U32(0), embedded_}, true);
      const std::string in = std::to_string(id) + "/";
      full_.Add(std::to_string(id) + ".SWF", "swf", embedded_.size());
      full_.Add(in + "2a21.JPG", "jpg", pool_.pictures().front().full.size());
      full_.Add(in + "3.BMP", "bmp", pool_.bitmaps().back().bmp_size);
      full_.Add(in + "4.MP3", "MP3", 4 * kMp3FrameBytes);
      ++counts_.embedded_movies;
      counts_.embedded_items += kEmbeddedItems;
      return;
    }
    Bytes data(rng_.Between(200, 20000));
    rng_.Fill(data.data(), data.size());
    const std::uint16_t id = NextId();
    out_.Put(kDefineBinaryData, {U16(id), U32(0), data}, true);
    full_.BinaryData(id, data);
    ++counts_.binary_data;
  }

  // A small compressed movie of a picture, a bitmap and a sound, as movies
  // embed the movies they load. Binary() lists its items for full mode.
  static constexpr std::uint64_t kEmbeddedItems = 3;
  Bytes EmbeddedMovie() {
    const JpegPicture& p = pool_.pictures().front();
    const LosslessBitmap& b = pool_.bitmaps().back();
    Bytes bitmap = U16(3);
    bitmap.push_back(b.format);
    PutU16(bitmap, b.width);
    PutU16(bitmap, b.height);
    if (b.format == 3) bitmap.push_back(b.color_table_size);
    bitmap.insert(bitmap.end(), b.zlib.begin(), b.zlib.end());
    Bytes sound = test::Concat({U16(4), Bytes{0x2F}, U32(1152)});
    PutU16(sound, 0);
    Mp3Frames(sound, 4);
    return test::SwfBuilder()
        .LongTag(kDefineBitsJpeg2, test::Concat({U16(2), p.full}))
        .LongTag(kDefineBitsLossless, bitmap)
        .LongTag(kDefineSound, sound)
        .End()
        .Cws();
  }

  // MP3-like data: frame headers followed by noise, which no compressor shrinks.
  void Mp3Frames(Bytes& out, std::uint32_t frames) {
    for (std::uint32_t f = 0; f < frames; ++f) {
      const std::size_t at = out.size();
      out.resize(at + kMp3FrameBytes);
      out[at] = 0xFF, out[at + 1] = 0xFB, out[at + 2] = 0x90, out[at + 3] = 0x64;
      rng_.Fill(out.data() + at + 4, kMp3FrameBytes - 4);
    }
  }

  // 16-bit PCM: a tone under loud noise.
  void PcmSamples(Bytes& out, std::uint32_t bytes) {
    const double step = 0.01 + 0.001 * rng_.Below(50);
    for (std::uint32_t i = 0; i < bytes / 2; ++i) {
      const int v = static_cast<int>(8000 * std::sin(i * step)) + static_cast<int>(rng_.Below(8192)) - 4096;
      PutU16(out, static_cast<std::uint16_t>(static_cast<std::int16_t>(v)));
    }
  }

  // A sound made with FFmpeg's encoders, of any format but MP3.
  void CodedSound(std::uint16_t id) {
    const SoundClip& clip = av_->sounds()[rng_.Below(static_cast<std::uint32_t>(av_->sounds().size()))];
    const std::uint64_t body = out_.Put(kDefineSound, {U16(id), Bytes{clip.format_byte}, U32(clip.samples), clip.data}, true);
    expected_.DefineSound(id, clip.format_byte, body, 7 + clip.data.size());
    full_.CodedSound(id, clip);
    ++counts_.define_sound;
    ++counts_.coded_sounds;
  }

  void Sound() {
    const std::uint16_t id = NextId();
    if (av_ && counts_.define_sound != 0 && rng_.Chance(kCodedSoundPercent)) return CodedSound(id);
    // The first sound is MP3, so that each later sound of an unlisted format
    // (uncompressed little-endian, code 3) has an extension to inherit. With
    // the encoders' sounds, the rest are MP3 too.
    const std::uint32_t pick = counts_.define_sound == 0 || av_ ? 0 : rng_.Below(100);
    std::uint8_t format = 0x2F;
    Bytes data;
    std::uint32_t samples = 0;
    if (pick < 65) {
      format = 0x2F;  // MP3, 44 kHz, 16-bit, stereo
      const std::uint32_t frames = rng_.Between(8, kMaxSoundFrames);
      PutU16(data, 0);  // seek samples
      Mp3Frames(data, frames);
      samples = frames * 1152;
    } else {
      format = pick < 80 ? 0x3B : (pick < 90 ? 0x0B : 0x1A);  // PCM little-endian, PCM, ADPCM
      const std::uint32_t bytes = rng_.Between(4096, 40000);
      if (format == 0x1A) {
        data.resize(bytes);
        rng_.Fill(data.data(), bytes);
      } else {
        PcmSamples(data, bytes);
      }
      samples = bytes / 4;
    }
    const std::uint64_t body = out_.Put(kDefineSound, {U16(id), Bytes{format}, U32(samples), data}, true);
    expected_.DefineSound(id, format, body, 7 + data.size());
    full_.DefineSound(id, format, data.size());
    ++counts_.define_sound;
  }

  void StreamHead() {
    const std::uint32_t pick = counts_.stream_heads == 0 ? 0 : rng_.Below(100);
    // With the encoders' streams, these take the place of the noise streams
    // of ADPCM and PCM; the rest are MP3.
    stream_clip_ = nullptr;
    if (av_ && pick >= 100 - kCodedStreamPercent) {
      stream_clip_ = &av_->streams()[rng_.Below(static_cast<std::uint32_t>(av_->streams().size()))];
      stream_block_ = rng_.Below(static_cast<std::uint32_t>(stream_clip_->blocks.size()));
    }
    stream_mp3_ = stream_clip_ == nullptr && (av_ || pick < 80);
    std::uint8_t format = stream_mp3_ ? 0x2B : (pick < 90 ? 0x16 : 0x3A);  // MP3, ADPCM, PCM LE
    if (stream_clip_) format = stream_clip_->format_byte;
    Bytes body = {format, format};
    PutU16(body, stream_clip_ ? stream_clip_->samples_per_block : stream_mp3_ ? 1152 : 1837);
    if (stream_mp3_) PutU16(body, 0);  // latency seek, MP3 streams only
    const std::uint16_t code = rng_.Chance(30) ? kSoundStreamHead2 : kSoundStreamHead;
    expected_.StreamHead(format);
    full_.StreamHead(format);
    out_.Put(code, {body});
    blocks_left_ = rng_.Between(20, 150);
    ++counts_.stream_heads;
  }

  Bytes StreamBlockBody() {
    Bytes b;
    if (stream_clip_) {
      b = stream_clip_->blocks[stream_block_];
      last_block_samples_ = stream_clip_->block_samples[stream_block_];
      stream_block_ = (stream_block_ + 1) % static_cast<std::uint32_t>(stream_clip_->blocks.size());
    } else if (stream_mp3_) {
      const std::uint32_t frames = rng_.Between(1, 2);
      PutU16(b, frames * 576);
      PutU16(b, 0);
      Mp3Frames(b, frames);
    } else {
      b.resize(4 + rng_.Between(600, 1200));
      rng_.Fill(b.data(), b.size());
    }
    return b;
  }

  // One frame of the main timeline with its piece of the sound stream.
  void StreamFrame() {
    if (blocks_left_ == 0) StreamHead();
    --blocks_left_;
    const Bytes block = StreamBlockBody();
    const std::uint64_t body = out_.Put(kSoundStreamBlock, {block});
    expected_.StreamBlock(body, block.size());
    full_.StreamBlock(block.size(), stream_clip_ ? last_block_samples_ : 0);
    ++counts_.stream_blocks;
    if (rng_.Chance(30)) out_.Put(kPlaceObject2, {PlaceObject()});
    out_.Put(kShowFrame, {});
  }

  Bytes PlaceObject() {
    Bytes b = {0x06};  // has character, has matrix
    PutU16(b, rng_.Between(1, 200));  // depth
    PutU16(b, rng_.Between(1, 65535));  // character id
    const std::size_t matrix = rng_.Between(2, 9);
    for (std::size_t i = 0; i < matrix; ++i) b.push_back(static_cast<std::uint8_t>(rng_.Next()));
    return b;
  }

  // Shape records: coordinates (noise) mixed with flags and style indices
  // (a small alphabet), so they compress a little, as real shapes do.
  Bytes ShapeBody(std::uint16_t id) {
    Bytes b = U16(id);
    const Bytes rect = FrameRect();
    b.insert(b.end(), rect.begin(), rect.end());
    const std::uint32_t n = rng_.Between(40, 3000);
    for (std::uint32_t i = 0; i < n; ++i)
      b.push_back(static_cast<std::uint8_t>(i % 2 ? rng_.Next() : (rng_.Below(6) << 4) | 0x3));
    return b;
  }

  // Action bytecode: pushes of names from a small vocabulary and calls, which
  // compresses several times over, like real scripts.
  Bytes ActionBody(std::uint32_t max_bytes) {
    static const char* const kWords[] = {"_root",     "gotoAndPlay", "stop",     "play",    "_parent",
                                         "onRelease", "loadMovie",   "score",    "level",   "this",
                                         "_visible",  "_alpha",      "getTimer", "nextFrame", "counter"};
    static const std::uint8_t kActions[] = {0x1C, 0x1D, 0x3D, 0x4E, 0x52, 0x17, 0x07, 0x06};
    Bytes b;
    const std::uint32_t target = rng_.Between(50, max_bytes);
    while (b.size() < target) {
      const std::string w = kWords[rng_.Below(15)];
      b.push_back(0x96);
      PutU16(b, static_cast<std::uint32_t>(w.size() + 2));
      b.push_back(0);
      b.insert(b.end(), w.begin(), w.end());
      b.push_back(0);
      b.push_back(kActions[rng_.Below(8)]);
    }
    b.push_back(0);  // ActionEnd
    return b;
  }

  // A sprite with a few frames of its own, some with a nested sound stream
  // and its own End tag: the walk must pass over all of it.
  Bytes SpriteBody(std::uint16_t id) {
    Bytes b = U16(id);
    const std::uint32_t frames = rng_.Between(1, 5);
    PutU16(b, frames);
    const bool stream = rng_.Chance(25);
    // With the encoders' streams, some sprites have one of those instead.
    const StreamClip* clip = nullptr;
    if (stream && av_ && rng_.Chance(kCodedSpriteStreamPercent))
      clip = &av_->streams()[rng_.Below(static_cast<std::uint32_t>(av_->streams().size()))];
    if (clip) {
      Bytes head = {clip->format_byte, clip->format_byte};
      PutU16(head, clip->samples_per_block);
      AppendTag(b, kSoundStreamHead, head);
      ++counts_.nested;
    } else if (stream) {
      AppendTag(b, kSoundStreamHead, Bytes{0x2B, 0x2B, 0x80, 0x04, 0x00, 0x00});
      ++counts_.nested;
    }
    for (std::uint32_t f = 0; f < frames; ++f) {
      AppendTag(b, kPlaceObject2, PlaceObject());
      if (rng_.Chance(40)) {
        AppendTag(b, kDoAction, ActionBody(300));
        ++counts_.nested;
      }
      if (clip) {
        AppendTag(b, kSoundStreamBlock, clip->blocks[f % clip->blocks.size()]);
        ++counts_.nested;
      } else if (stream) {
        Bytes block;
        PutU16(block, 576);
        PutU16(block, 0);
        Mp3Frames(block, 1);
        AppendTag(b, kSoundStreamBlock, block);
        ++counts_.nested;
      }
      AppendTag(b, kShowFrame, {});
      counts_.nested += 2;
    }
    AppendTag(b, kEnd, {});
    ++counts_.nested;
    // Full mode lists the sprite's stream at the sprite's end.
    if (stream) {
      std::uint64_t samples = 0;
      for (std::uint32_t f = 0; clip && f < frames; ++f) samples += clip->block_samples[f % clip->blocks.size()];
      full_.SpriteStream(id, clip ? clip->format_byte : 0x2B, std::uint64_t{frames} * kMp3FrameBytes, samples, frames);
      ++counts_.sprite_streams;
    }
    return b;
  }

  // A video stream: Sorenson H.263 on the main timeline, one frame per
  // frame; Screen Video in a sprite of its own, as a clip placed on the stage.
  void Video() {
    const VideoClip& v = av_->videos()[rng_.Below(static_cast<std::uint32_t>(av_->videos().size()))];
    const std::uint16_t id = NextId();
    const auto frames = static_cast<std::uint16_t>(v.frames.size());
    Bytes head = U16(id);
    PutU16(head, frames);
    PutU16(head, v.width);
    PutU16(head, v.height);
    head.push_back(0);  // no deblocking, no smoothing
    head.push_back(v.codec_id);
    out_.Put(kDefineVideoStream, {head});
    full_.Add(std::to_string(id) + ".FLV", "flv", std::nullopt);
    ++counts_.video_streams;
    counts_.video_frames += frames;
    Bytes place = {0x02};  // has character
    PutU16(place, rng_.Between(1, 200));
    PutU16(place, id);
    if (v.codec_id == 2) {
      out_.Put(kPlaceObject2, {place});
      for (std::uint16_t f = 0; f < frames; ++f) {
        out_.Put(kVideoFrame, {U16(id), U16(f), v.frames[f]}, true);
        out_.Put(kShowFrame, {});
      }
      return;
    }
    Bytes sprite = U16(NextId());
    PutU16(sprite, frames);
    AppendTag(sprite, kPlaceObject2, place);
    for (std::uint16_t f = 0; f < frames; ++f) {
      AppendTag(sprite, kVideoFrame, test::Concat({U16(id), U16(f), v.frames[f]}));
      AppendTag(sprite, kShowFrame, {});
    }
    AppendTag(sprite, kEnd, {});
    out_.Put(kDefineSprite, {sprite}, true);
    ++counts_.sprites;
    counts_.nested += 2 + 2 * std::uint64_t{frames};
  }

  void Filler() {
    const std::uint32_t pick = rng_.Below(100);
    if (pick < 30) {
      out_.Put(rng_.Chance(50) ? kDefineShape : kDefineShape3, {ShapeBody(NextId())});
    } else if (pick < 55) {
      out_.Put(kDoAction, {ActionBody(2000)});
    } else if (pick < 80) {
      out_.Put(kPlaceObject2, {PlaceObject()});
      out_.Put(kShowFrame, {});
    } else if (pick < 95) {
      out_.Put(kDefineSprite, {SpriteBody(NextId())});
      ++counts_.sprites;
    } else {
      const std::string label = "scene" + std::to_string(rng_.Below(1000));
      out_.Put(kFrameLabel, {View(reinterpret_cast<const std::uint8_t*>(label.c_str()), label.size() + 1)});
    }
    ++counts_.filler;
  }

  // A binary-data tag that takes up exactly `bytes` bytes, header included.
  void Padding(std::uint64_t bytes) {
    Bytes data(bytes - 6 - 6);
    rng_.Fill(data.data(), data.size());
    const std::uint16_t id = NextId();
    out_.Put(kDefineBinaryData, {U16(id), U32(0), data}, true);
    full_.BinaryData(id, data);
    ++counts_.filler;
    ++counts_.binary_data;
  }

  MovieParams params_;
  Random rng_;
  MediaPool pool_;
  std::unique_ptr<AvPool> av_;  // all kinds with sound and video only
  Bytes embedded_;
  MovieSink& sink_;
  TagOut out_;
  ExpectedList expected_;
  FullList full_;
  TagCounts counts_;
  std::array<std::uint64_t, kCategoryCount> emitted_{};
  std::uint64_t max_unit_ = 0;
  std::uint16_t next_id_ = 0;
  std::uint32_t blocks_left_ = 0;
  bool stream_mp3_ = true;
  const StreamClip* stream_clip_ = nullptr;  // the timeline's stream, when an encoder made it
  std::uint32_t stream_block_ = 0;           // its next block
  std::uint32_t last_block_samples_ = 0;     // the samples of the block last taken
};

void CheckParams(const MovieParams& params) {
  if (params.size < kMinMovieSize) throw std::runtime_error("movie size below the minimum of 1000000 bytes");
  if (params.size > std::numeric_limits<std::uint32_t>::max())
    throw std::runtime_error("movie size above what FileLength can hold (4294967295 bytes)");
  if (params.version < 6) throw std::runtime_error("compressed movies need version 6 or later");
}

// Makes the CWS header from the FWS one as it passes by.
class CwsHeaderSink : public MovieSink {
 public:
  explicit CwsHeaderSink(std::unique_ptr<MovieSink> inner) : inner_(std::move(inner)) {}
  void Header(std::span<const std::uint8_t> bytes) override {
    Bytes h(bytes.begin(), bytes.end());
    h[0] = 'C';
    inner_->Header(h);
  }
  void Body(std::span<const std::uint8_t> bytes) override { inner_->Body(bytes); }
  void Finish() override { inner_->Finish(); }

 private:
  std::unique_ptr<MovieSink> inner_;
};

}  // namespace

std::string UniqueName(const std::set<std::string>& used, const std::string& name) {
  std::string candidate = name;
  for (int n = 2; used.count(candidate) != 0; ++n) candidate = WithSuffix(name, n);
  return candidate;
}

std::string MakeUnique(std::set<std::string>& used, const std::string& name) {
  std::string candidate = UniqueName(used, name);
  used.insert(candidate);
  return candidate;
}

std::uint64_t MovieManifest::ItemBytes() const {
  std::uint64_t total = 0;
  for (const ExpectedItem& i : items) total += i.size;
  return total;
}

MovieManifest GenerateMovie(const MovieParams& params, const MovieOutputs& outputs) {
  CheckParams(params);
  FanOutSink sinks;
  if (!outputs.fws.empty()) sinks.Add(std::make_unique<FileSink>(outputs.fws, false));
  if (!outputs.cws.empty())
    sinks.Add(std::make_unique<CwsHeaderSink>(std::make_unique<FileSink>(outputs.cws, true)));
  if (!outputs.zws.empty()) sinks.Add(std::make_unique<ZwsFileSink>(outputs.zws));
  return MovieBuilder(params, sinks).Build();
}

std::vector<std::uint8_t> GenerateMovieBytes(const MovieParams& params, MovieManifest* manifest) {
  CheckParams(params);
  std::vector<std::uint8_t> bytes;
  bytes.reserve(params.size);
  MemorySink sink(bytes);
  MovieManifest m = MovieBuilder(params, sink).Build();
  if (manifest) *manifest = std::move(m);
  return bytes;
}

namespace {

constexpr const char* kManifestMagic = "# quarrimo-movie-manifest 1";

std::map<std::string, std::uint64_t*> CountFields(TagCounts& t) {
  return {{"total", &t.total},           {"nested", &t.nested},
          {"jpeg2", &t.jpeg2},           {"jpeg3", &t.jpeg3},
          {"define_bits", &t.define_bits}, {"jpeg_tables", &t.jpeg_tables},
          {"lossless3", &t.lossless[0]}, {"lossless4", &t.lossless[1]},
          {"lossless5", &t.lossless[2]}, {"define_sound", &t.define_sound},
          {"stream_heads", &t.stream_heads}, {"stream_blocks", &t.stream_blocks},
          {"sprites", &t.sprites},       {"filler", &t.filler},
          {"lossless2", &t.lossless2},   {"binary_data", &t.binary_data},
          {"embedded_movies", &t.embedded_movies}, {"embedded_items", &t.embedded_items},
          {"coded_sounds", &t.coded_sounds}, {"sprite_streams", &t.sprite_streams},
          {"video_streams", &t.video_streams}, {"video_frames", &t.video_frames}};
}

std::uint64_t ParseNumber(const std::string& s, const std::string& where) {
  std::size_t used = 0;
  std::uint64_t v = 0;
  try {
    v = std::stoull(s, &used);
  } catch (const std::exception&) {
    used = 0;
  }
  if (used == 0 || used != s.size()) throw std::runtime_error(where + ": not a number: \"" + s + "\"");
  return v;
}

}  // namespace

void WriteManifest(const MovieManifest& m, const std::filesystem::path& path) {
  std::ofstream out(path, std::ios::binary);
  if (!out) throw std::runtime_error("cannot create " + path.string());
  out << kManifestMagic << '\n';
  out << "# seed " << m.seed << '\n';
  out << "# file_length " << m.file_length << '\n';
  out << "# items " << m.items.size() << '\n';
  out << "# item_bytes " << m.ItemBytes() << '\n';
  TagCounts counts = m.tags;
  for (const auto& [name, value] : CountFields(counts)) out << "# tags." << name << ' ' << *value << '\n';
  out << "# name\tkind\tsize\tslice_offset\tzlib_offset\tzlib_length\tinflated_size\n";
  for (const ExpectedItem& i : m.items)
    out << i.name << '\t' << i.kind << '\t' << i.size << '\t' << i.slice_offset << '\t' << i.zlib_offset << '\t'
        << i.zlib_length << '\t' << i.inflated_size << '\n';
  if (!out.flush()) throw std::runtime_error("cannot write " + path.string());
}

MovieManifest ReadManifest(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot open " + path.string());
  std::string line;
  if (!std::getline(in, line) || line != kManifestMagic) throw std::runtime_error(path.string() + ": not a manifest");
  MovieManifest m;
  auto fields = CountFields(m.tags);
  std::size_t line_no = 1;
  while (std::getline(in, line)) {
    ++line_no;
    const std::string where = path.string() + ":" + std::to_string(line_no);
    if (line.rfind("# ", 0) == 0) {
      std::istringstream s(line.substr(2));
      std::string key, value;
      s >> key >> value;
      if (key == "seed") m.seed = ParseNumber(value, where);
      if (key == "file_length") m.file_length = ParseNumber(value, where);
      if (key.rfind("tags.", 0) == 0 && fields.count(key.substr(5))) *fields[key.substr(5)] = ParseNumber(value, where);
      continue;
    }
    std::vector<std::string> cols;
    std::string col;
    std::istringstream s(line);
    while (std::getline(s, col, '\t')) cols.push_back(col);
    if (cols.size() != 7) throw std::runtime_error(where + ": expected 7 columns");
    m.items.push_back({cols[0], cols[1], ParseNumber(cols[2], where), ParseNumber(cols[3], where),
                       ParseNumber(cols[4], where), ParseNumber(cols[5], where), ParseNumber(cols[6], where)});
  }
  return m;
}

namespace {
constexpr const char* kFullListingMagic = "# quarrimo-full-mode-listing 1";
}  // namespace

void WriteFullListing(const MovieManifest& m, const std::filesystem::path& path) {
  std::ofstream out(path, std::ios::binary);
  if (!out) throw std::runtime_error("cannot create " + path.string());
  std::uint64_t known = 0, deferred = 0;
  for (const ListedItem& i : m.full_items) {
    if (i.size)
      known += *i.size;
    else
      ++deferred;
  }
  out << kFullListingMagic << '\n';
  out << "# seed " << m.seed << '\n';
  out << "# file_length " << m.file_length << '\n';
  out << "# items " << m.full_items.size() << '\n';
  out << "# known_bytes " << known << '\n';
  out << "# made_on_saving " << deferred << '\n';
  out << "# line\tkind\tsize\n";
  for (const ListedItem& i : m.full_items)
    out << i.line << '\t' << i.kind << '\t' << (i.size ? std::to_string(*i.size) : "-") << '\n';
  if (!out.flush()) throw std::runtime_error("cannot write " + path.string());
}

std::vector<ListedItem> ReadFullListing(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot open " + path.string());
  std::string line;
  if (!std::getline(in, line) || line != kFullListingMagic)
    throw std::runtime_error(path.string() + ": not a full-mode listing");
  std::vector<ListedItem> items;
  std::size_t line_no = 1;
  while (std::getline(in, line)) {
    ++line_no;
    if (line.rfind("#", 0) == 0) continue;
    const std::string where = path.string() + ":" + std::to_string(line_no);
    std::vector<std::string> cols;
    std::string col;
    std::istringstream s(line);
    while (std::getline(s, col, '\t')) cols.push_back(col);
    if (cols.size() != 3) throw std::runtime_error(where + ": expected 3 columns");
    ListedItem item{cols[0], cols[1], std::nullopt, 0, 0, 0, 0};
    if (cols[2] != "-") item.size = ParseNumber(cols[2], where);
    items.push_back(std::move(item));
  }
  return items;
}

}  // namespace quarrimo::bench
