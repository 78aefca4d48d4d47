// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Plays the selected sound or video item in the preview, from memory.
//
// The playable file of the item (the WAV, MP3 or FLV that saving writes) is
// decoded with FFmpeg's libraries through the codec layer: the very decoders
// that check the files when they are made, for every codec a movie can hold
// (Nellymoser, screen video and VP6 included), whatever media framework the
// system has. The samples go to Qt's audio output; the pictures are shown in
// the preview at the stream's frame rate. A video plays with the movie's sound
// stream of its timeline when it is given one (SetSoundTrack): both start
// together, and pausing, seeking and the volume apply to both. Without a sound
// device a sound cannot be heard, and the player says so; a video still
// plays, silently.

#include <QImage>
#include <QObject>
#include <QString>
#include <memory>

#include "platform/bytes.h"

class QAudioSink;
class QBuffer;
class QTimer;

namespace quarrimo {

class MediaReader;
struct VideoPicture;

class Player : public QObject {
  Q_OBJECT
 public:
  explicit Player(std::uint64_t max_pixels, std::uint64_t max_sound_frames, QObject* parent = nullptr);
  ~Player() override;

  // A new file to play (a copy is kept); stops what was playing. Throws
  // std::exception when the file cannot be read. A video's first picture
  // comes through Picture().
  void Load(ByteView file);
  // Nothing to play; stops what was playing.
  void Unload();
  // The sound that plays beside the loaded video (the playable file of its
  // sound stream; a copy is kept), or none when `file` is empty. Kept until
  // the next Load() or Unload().
  void SetSoundTrack(ByteView file);
  bool HasSoundTrack() const { return track_ != nullptr; }
  // Whether the video that plays is heard: it has a sound track, a sound
  // device took it and it decoded. TrackMessage() says why not.
  bool TrackPlaying() const { return track_playing_; }
  QString TrackMessage() const { return track_message_; }
  bool Loaded() const { return bytes_ != nullptr; }
  bool IsVideo() const { return video_; }
  bool Playing() const { return playing_; }
  // The length in seconds, 0 when unknown.
  double Seconds() const { return seconds_; }
  // What the status bar says of it: "声音，44100 Hz，立体声，时长 0:05.6".
  QString Description() const;

  // Starts from the beginning. False, with Message() saying why, when it
  // cannot play (no sound device for a sound, a file that fails to decode).
  bool Play();
  void Stop();
  void Toggle();
  // Pausing keeps the place; resuming goes on from it.
  void SetPaused(bool paused);
  bool Paused() const { return paused_; }
  // Where playing is, in seconds, and a jump to another place while playing.
  double Position() const;
  void Seek(double seconds);
  // 0 silent to 1 full; kept for the next sounds.
  void SetVolume(double volume);
  double Volume() const { return volume_; }

  // Why the last Play() failed, or what went wrong while playing.
  QString Message() const { return message_; }

  // A length as the status bar shows it: "0:05.6", "1:02:03".
  static QString Duration(double seconds);

  // Converts a decoded picture for the screen.
  static QImage ToImage(const VideoPicture& picture);

 signals:
  void Picture(const QImage& picture);
  // Playing started or ended (at the end, by Stop(), or by a failure).
  void StateChanged(bool playing);
  // The place moved on (a picture shown, a sound played on, a jump).
  void PositionChanged(double seconds);

 private:
  bool PlaySound();
  bool PlayVideo();
  // Starts the sound track of the video; false, with TrackMessage() saying
  // why, when it cannot be heard.
  bool PlayTrack();
  bool StartSink(const Bytes& pcm, int rate, int channels);
  void NextFrame();
  void Finish(const QString& message);

  std::uint64_t max_pixels_;
  std::uint64_t max_sound_frames_;
  std::shared_ptr<const Bytes> bytes_;
  bool video_ = false;
  bool playing_ = false;
  double seconds_ = 0;
  int rate_ = 0;
  int channels_ = 0;
  double frames_per_second_ = 0;
  QString message_;
  std::shared_ptr<const Bytes> track_;  // the video's sound track, or none
  bool track_playing_ = false;
  QString track_message_;
  int track_rate_ = 0;
  int track_channels_ = 0;

  QAudioSink* sink_ = nullptr;
  QBuffer* samples_ = nullptr;
  QTimer* frames_ = nullptr;
  std::unique_ptr<MediaReader> reader_;  // of the video while it plays
  qint64 started_ms_ = 0;
  QTimer* ticker_ = nullptr;  // tells a sound's place while it plays
  int frame_ = 0;             // pictures of the video shown since its start
  bool paused_ = false;
  double volume_ = 1.0;
};

}  // namespace quarrimo
