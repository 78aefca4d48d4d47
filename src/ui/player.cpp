// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/player.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QBuffer>
#include <QDateTime>
#include <QMediaDevices>
#include <QTimer>
#include <QVideoFrame>
#include <QVideoFrameFormat>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <optional>

#include "codec/media_reader.h"
#include "ui/texts.h"

namespace quarrimo {

// Plays one loaded sound or video from a copy in memory. A sound is decoded whole into samples_,
// from which the audio sink reads by itself; a video is decoded one picture at a time by reader_,
// driven by the frames_ timer, with an optional track going through the same sink. Load() has to
// come first, then SetSoundTrack() if there is a track, then Play(). playing_ gates Position(),
// Seek() and SetPaused(), and Stop() takes the sink, the reader and the timers down again.
// Pictures, places and state changes leave as signals.
Player::Player(std::uint64_t max_pixels, std::uint64_t max_sound_frames, QObject* parent)
    : QObject(parent), max_pixels_(max_pixels), max_sound_frames_(max_sound_frames) {
  samples_ = new QBuffer(this);
  ticker_ = new QTimer(this);
  ticker_->setInterval(200);
  connect(ticker_, &QTimer::timeout, this, [this] { emit PositionChanged(Position()); });
  frames_ = new QTimer(this);
  frames_->setTimerType(Qt::PreciseTimer);
  connect(frames_, &QTimer::timeout, this, [this] {
    try {
      NextFrame();
    } catch (const std::exception& e) {
      Finish(texts::VideoFailed() + QString::fromUtf8(e.what()));
    }
  });
}

Player::~Player() { Stop(); }

void Player::Load(ByteView file) {
  // This drops the sound track too, so SetSoundTrack() has to follow Load(), not precede it.
  Unload();
  // Kept in a local until the reader has accepted the file: if it throws, bytes_ stays null and
  // Loaded() is false.
  auto bytes = std::make_shared<const Bytes>(file.begin(), file.end());
  const MediaReader reader(*bytes, max_pixels_);
  const MediaInfo& info = reader.Info();
  video_ = !info.audio;
  seconds_ = info.seconds;
  rate_ = info.rate;
  channels_ = info.channels;
  frames_per_second_ = info.frames_per_second;
  bytes_ = std::move(bytes);
  if (video_) {
    // The first picture stands for the video until it plays.
    MediaReader first(*bytes_, max_pixels_);
    if (const auto picture = first.NextPicture()) emit Picture(ToImage(*picture));
  }
}

void Player::SetSoundTrack(ByteView file) {
  // Read by the next Play(); a video already playing keeps the sound it started with.
  track_ = file.empty() ? nullptr : std::make_shared<const Bytes>(file.begin(), file.end());
}

void Player::Unload() {
  Stop();
  bytes_.reset();
  track_.reset();
  video_ = false;
  seconds_ = 0;
  message_.clear();
}

QString Player::Duration(double seconds) {
  // Rounded to tenths before it is split, so a carry reaches the minutes: 59.96 gives 600 tenths
  // and "1:00.0", not "0:60.0".
  const auto tenths = static_cast<long long>(std::llround(std::max(0.0, seconds) * 10));
  const long long total = tenths / 10;
  const QString fraction = QStringLiteral(".") + QString::number(tenths % 10);
  const QString s = QStringLiteral("%1").arg(total % 60, 2, 10, QLatin1Char('0'));
  if (total >= 3600)
    return QStringLiteral("%1:%2:%3").arg(total / 3600).arg((total / 60) % 60, 2, 10, QLatin1Char('0')).arg(s) +
           fraction;
  return QStringLiteral("%1:%2").arg(total / 60).arg(s) + fraction;
}

QString Player::Description() const {
  if (!bytes_) return {};
  const QString length = seconds_ > 0 ? texts::LengthPrefix() + Duration(seconds_) : QString();
  if (video_) {
    // The picture's size is the preview's to tell.
    QString text = texts::Video();
    if (frames_per_second_ > 0) text += texts::FramesPerSecond(frames_per_second_);
    return text + length;
  }
  const QString channels = channels_ == 1   ? texts::Mono()
                           : channels_ == 2 ? texts::Stereo()
                                            : texts::Channels(channels_);
  return texts::SoundDescription(rate_, channels) + length;
}

bool Player::Play() {
  Stop();
  message_.clear();
  if (!bytes_) return false;
  try {
    if (!(video_ ? PlayVideo() : PlaySound())) return false;
  } catch (const std::exception& e) {
    message_ = (video_ ? texts::VideoFailed() : texts::SoundFailed()) + QString::fromUtf8(e.what());
    return false;
  }
  // Set only after the start succeeded. Until then the sink's state handler ignores what it hears,
  // and a failed start is reported by the return value alone.
  playing_ = true;
  emit StateChanged(true);
  return true;
}

bool Player::PlaySound() {
  if (QMediaDevices::defaultAudioOutput().isNull()) {
    message_ = texts::NoSoundDevice();
    return false;
  }
  MediaReader reader(*bytes_, max_pixels_);
  if (!StartSink(reader.DecodeAudio(max_sound_frames_), rate_, channels_)) {
    message_ = texts::SoundDeviceUnavailable();
    return false;
  }
  // Only sounds need the ticker: a video tells its place with each picture.
  ticker_->start();
  return true;
}

// The decoded samples to the default device, at the volume set.
bool Player::StartSink(const Bytes& pcm, int rate, int channels) {
  const QAudioDevice device = QMediaDevices::defaultAudioOutput();
  QAudioFormat format;
  format.setSampleRate(rate);
  format.setChannelCount(channels);
  format.setSampleFormat(QAudioFormat::Int16);
  // QBuffer ignores setData() while it is open, so the old samples would play again without this.
  samples_->close();
  // QByteArray copies the samples. The sink goes on reading after this call, when the caller's
  // decoded bytes are gone.
  samples_->setData(QByteArray(reinterpret_cast<const char*>(pcm.data()), static_cast<qsizetype>(pcm.size())));
  samples_->open(QIODevice::ReadOnly);
  delete sink_;
  sink_ = new QAudioSink(device, format, this);
  sink_->setVolume(volume_);
  connect(sink_, &QAudioSink::stateChanged, this, [this](QAudio::State state) {
    // A video ends with its pictures: a track that runs out or fails earlier must not stop it.
    if (!playing_ || video_) return;
    if (state == QAudio::IdleState) Finish(QString());  // played to the end
    // Finish() above leaves sink_ null, but the state is then Idle, so the test of the state keeps
    // sink_ from being used.
    if (state == QAudio::StoppedState && sink_->error() != QAudio::NoError)
      Finish(texts::SoundDeviceFailed());
  });
  sink_->start(samples_);
  return sink_->error() == QAudio::NoError;
}

// A sound track that cannot be heard leaves the video playing, silently.
bool Player::PlayTrack() {
  if (!track_) {
    track_message_ = texts::VideoWithoutSound();
    return false;
  }
  if (QMediaDevices::defaultAudioOutput().isNull()) {
    track_message_ = texts::VideoSilentNoDevice();
    return false;
  }
  try {
    MediaReader reader(*track_, max_pixels_);
    // Kept apart from rate_ and channels_, which describe the loaded file; Seek() needs these to
    // find the track's byte offset.
    track_rate_ = reader.Info().rate;
    track_channels_ = reader.Info().channels;
    if (!StartSink(reader.DecodeAudio(max_sound_frames_), track_rate_, track_channels_)) {
      track_message_ = texts::VideoSilentDeviceFailed();
      return false;
    }
  } catch (const std::exception& e) {
    // Caught here so that a bad track does not reach the handler in Play(), which would fail the
    // whole video.
    track_message_ = texts::VideoSilentTrackFailed() + QString::fromUtf8(e.what());
    return false;
  }
  return true;
}

bool Player::PlayVideo() {
  reader_ = std::make_unique<MediaReader>(*bytes_, max_pixels_);
  frame_ = 0;
  track_message_.clear();
  track_playing_ = PlayTrack();
  // 12 stands in for an unknown rate. Position() and Seek() use the same fallback and must agree
  // with it, or places and pictures drift apart.
  const double fps = frames_per_second_ > 0 ? frames_per_second_ : 12;
  // Whole milliseconds, at least 1: 12 a second gives 83 ms, 30 gives 33 ms.
  frames_->start(std::max(1, static_cast<int>(std::lround(1000 / fps))));
  // The first picture is shown now rather than one interval later.
  NextFrame();
  return true;
}

void Player::NextFrame() {
  if (!reader_) return;
  const auto picture = reader_->NextPicture();
  if (!picture) {
    Finish(QString());
    return;
  }
  ++frame_;
  emit Picture(ToImage(*picture));
  emit PositionChanged(Position());
}

void Player::SetPaused(bool paused) {
  if (!playing_ || paused == paused_) return;
  paused_ = paused;
  if (video_) {
    if (paused)
      frames_->stop();
    else
      frames_->start();
  }
  // A video may have no sink, when it plays silently; its timer alone is then paused.
  if (video_ && sink_) {
    if (paused)
      sink_->suspend();
    else
      sink_->resume();
  } else if (sink_) {
    if (paused) {
      sink_->suspend();
      ticker_->stop();
    } else {
      sink_->resume();
      ticker_->start();
    }
  }
}

double Player::Position() const {
  if (!playing_) return 0;
  if (video_) {
    const double fps = frames_per_second_ > 0 ? frames_per_second_ : 12;
    // The picture on screen is number frame_ - 1, counted from 0: after 25 pictures at 12 a second
    // the place is 24 / 12 = 2 s.
    return std::max(0, frame_ - 1) / fps;
  }
  // Two bytes a sample: 44100 Hz stereo is 176400 bytes a second. The place is how far the sink
  // has read, which can be a little ahead of what is heard.
  const double bytes_per_second = 2.0 * rate_ * channels_;
  return bytes_per_second > 0 ? static_cast<double>(samples_->pos()) / bytes_per_second : 0;
}

// A video is read again from its start up to the place (its pictures depend
// on the ones before); a sound's samples are at hand.
void Player::Seek(double seconds) {
  if (!playing_ || !bytes_) return;
  seconds = std::clamp(seconds, 0.0, seconds_ > 0 ? seconds_ : seconds);
  if (video_) {
    const double fps = frames_per_second_ > 0 ? frames_per_second_ : 12;
    const auto target = static_cast<int>(std::lround(seconds * fps));
    reader_ = std::make_unique<MediaReader>(*bytes_, max_pixels_);
    frame_ = 0;
    std::optional<VideoPicture> last;
    // Runs through the target picture itself: 2 s at 12 a second is target 24, so 25 pictures are
    // decoded and Position() gives 2 s. If the stream ends sooner, the last picture decoded is
    // shown.
    while (frame_ <= target) {
      auto picture = reader_->NextPicture();
      if (!picture) break;
      last = std::move(picture);
      ++frame_;
    }
    if (last) emit Picture(ToImage(*last));
    // The sound track goes to the picture's place.
    if (sink_ && track_rate_ > 0) {
      const qint64 frame_bytes = 2 * static_cast<qint64>(std::max(track_channels_, 1));
      // Taken from the picture reached, not the time asked for, so both stay together. Cutting to
      // whole sample frames before multiplying keeps the offset aligned; an odd offset would mix
      // up bytes and channels.
      const auto at = static_cast<qint64>(Position() * track_rate_) * frame_bytes;
      samples_->seek(std::clamp<qint64>(at, 0, samples_->size()));
    }
  } else {
    const qint64 frame_bytes = 2 * static_cast<qint64>(std::max(channels_, 1));
    // Cut to whole sample frames first: 0.5 s at 11025 Hz mono is 5512 frames, byte 11024.
    const auto at = static_cast<qint64>(seconds * rate_) * frame_bytes;
    samples_->seek(std::clamp<qint64>(at, 0, samples_->size()));
  }
  emit PositionChanged(Position());
}

void Player::SetVolume(double volume) {
  // Remembered without a sink as well; StartSink() applies it to the next one.
  volume_ = std::clamp(volume, 0.0, 1.0);
  if (sink_) sink_->setVolume(volume_);
}

void Player::Finish(const QString& message) {
  const bool was_playing = playing_;
  Stop();
  message_ = message;
  if (was_playing) emit StateChanged(false);
}

void Player::Stop() {
  const bool was_playing = playing_;
  playing_ = false;
  paused_ = false;
  track_playing_ = false;
  frames_->stop();
  ticker_->stop();
  reader_.reset();
  if (sink_) {
    // Disconnected before stop(), whose state change would otherwise come back into the handler.
    sink_->disconnect(this);
    sink_->stop();
    // Not deleted at once, because Stop() can be running inside this sink's own stateChanged
    // signal, by way of Finish().
    sink_->deleteLater();
    sink_ = nullptr;
  }
  samples_->close();
  if (was_playing) emit StateChanged(false);
}

void Player::Toggle() {
  // A paused item still counts as playing, so this stops it rather than resuming it.
  if (playing_)
    Stop();
  else
    Play();
}

QImage Player::ToImage(const VideoPicture& picture) {
  if (picture.layout == VideoPicture::Layout::kBgr24) {
    QImage image(picture.width, picture.height, QImage::Format_BGR888);
    // Copied row by row since the two row lengths can differ: QImage pads rows to four bytes, so
    // 33 pixels take 99 bytes of a 100-byte row.
    for (int y = 0; y < picture.height; ++y)
      std::memcpy(image.scanLine(y),
                  picture.planes[0].data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(picture.strides[0]),
                  static_cast<std::size_t>(picture.width) * 3);
    return image;
  }
  // 4:2:0 YUV as Qt's video frames take it; Qt converts it for the screen.
  QVideoFrame frame(QVideoFrameFormat(QSize(picture.width, picture.height), QVideoFrameFormat::Format_YUV420P));
  if (!frame.map(QVideoFrame::WriteOnly)) return {};
  for (int plane = 0; plane < 3; ++plane) {
    // The colour planes have half the size, rounded up so an odd last row or column keeps its
    // colour: 33 × 25 gives 17 × 13.
    const int rows = plane == 0 ? picture.height : (picture.height + 1) / 2;
    const int width = plane == 0 ? picture.width : (picture.width + 1) / 2;
    // The shortest of the three, so a copy stays within the row on both sides.
    const int bytes = std::min({width, frame.bytesPerLine(plane), picture.strides[static_cast<std::size_t>(plane)]});
    for (int y = 0; y < rows; ++y)
      std::memcpy(frame.bits(plane) + static_cast<std::ptrdiff_t>(y) * frame.bytesPerLine(plane),
                  picture.planes[static_cast<std::size_t>(plane)].data() +
                      static_cast<std::size_t>(y) * static_cast<std::size_t>(picture.strides[static_cast<std::size_t>(plane)]),
                  static_cast<std::size_t>(bytes));
  }
  // The written planes have to be released before the frame is converted.
  frame.unmap();
  return frame.toImage();
}

}  // namespace quarrimo
