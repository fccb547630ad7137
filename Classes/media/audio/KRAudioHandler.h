#pragma once

#include "Platform/Foundation/Error.h"
#include "Platform/Media/AudioSession.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>
#include <variant>

namespace fnd {
class Notification;
class Timer;
}  // namespace fnd

namespace media {
class AacConverter;
class AudioPlayer;
class AudioRecorder;
}  // namespace media

// The domain of the errors that the voice recorder makes itself (code 0, no user info).
inline const QString KRAudioErrorDomain = QStringLiteral("KRAudioErrorDomain");

// The one recorder and player of voice clips. A recording goes to the raw file "audiotempfile" and is then
// converted into "converted.m4a" (both in tmp/), the voice file that notes store, upload and play; its length
// is reported in whole seconds, truncated. Playback reports its position every 0.05 s and routes to the
// earpiece while the phone is held to the ear. Interface sounds play on a player of their own. Main thread
// only; the conversion runs on a queue of its own and reports here.
class KRAudioHandler final : public std::enable_shared_from_this<KRAudioHandler> {
 public:
  // (path of the voice file, its whole seconds, error); the path is empty and the seconds 0 on failure.
  using RecordCompleteBlock =
      std::function<void(const QString& path, qint64 seconds, const std::optional<fnd::Error>& error)>;
  // Kept with the recording; nothing calls it.
  using RecordProgressBlock = std::function<void(double seconds)>;
  using PlayBeforeBlock = std::function<void()>;
  // (URL text of the played file, empty for bytes or a player that was never made; ended early; error).
  using PlayCompleteBlock =
      std::function<void(const QString& url, bool endedEarly, const std::optional<fnd::Error>& error)>;
  using PlayProgressBlock = std::function<void(float seconds)>;
  // What a clip plays from: a file URL, a file path or the file's bytes; std::monostate is no source.
  using Source = std::variant<std::monostate, QUrl, QString, QByteArray>;

  static constexpr double kProgressInterval = 0.05;

  [[nodiscard]] static std::shared_ptr<KRAudioHandler> sharedInstance();

  [[nodiscard]] float sampleRate() const { return sampleRate_; }
  void setSampleRate(float rate) { sampleRate_ = rate; }
  [[nodiscard]] unsigned channels() const { return channels_; }
  void setChannels(unsigned channels) { channels_ = channels; }

  void startRecordingWithComplete(RecordCompleteBlock complete, RecordProgressBlock progress = {});
  // Ends the recording and converts it; the result callback reports. Nothing happens without a recording.
  void stopRecording();
  // Ends the recording without a conversion or a callback.
  void cancelRecording();
  [[nodiscard]] bool isRecording() const { return recorder_ != nullptr; }

  // A playback in progress stops first without telling its caller; an empty source then starts nothing.
  void playAudio(const Source& source, PlayBeforeBlock before, PlayCompleteBlock complete, PlayProgressBlock progress);
  void playAudio(const Source& source, PlayCompleteBlock complete = {}, PlayProgressBlock progress = {});
  void stopPlayAudio();
  [[nodiscard]] bool isPlaying() const { return isPlaying_; }
  // Counts the playbacks that started: a caller that keeps the number it saw after starting one knows
  // whether what plays now is still its own.
  [[nodiscard]] quint64 playbackNumber() const { return playbackNumber_; }
  // The player of the current or last playback.
  [[nodiscard]] const std::shared_ptr<media::AudioPlayer>& player() const { return player_; }

  // An interface sound; errors are ignored and the voice playback is untouched.
  void playAmbient(const QUrl& fileURL);
  // Errors are ignored.
  void setAudioCategory(media::AudioCategory category);

  [[nodiscard]] static QUrl convertedPath();
  [[nodiscard]] QUrl recordedPath();

  // Test hook: ends any recording, conversion and playback without callbacks and forgets every callback.
  void resetForTests();

  KRAudioHandler(const KRAudioHandler&) = delete;
  KRAudioHandler& operator=(const KRAudioHandler&) = delete;
  ~KRAudioHandler();

 private:
  struct Passkey {};

 public:
  explicit KRAudioHandler(Passkey) {}

 private:
  void observeProximity();
  [[nodiscard]] const QString& tempRecorderFilePath();
  void recordFailed(const QString& line, const std::optional<fnd::Error>& platformError);
  void beginRecorder();
  void converterDidFinish(const std::optional<fnd::Error>& error);
  // Ends the playback in progress without telling its caller.
  void dropPlayback();
  void playFailed(const std::optional<fnd::Error>& error);
  void playerDidFinish(bool successfully);
  void startProgressTimer();
  void stopProgressTimer();
  void proximityChanged(const fnd::Notification& note);

  float sampleRate_ = 4000.0f;
  unsigned channels_ = 1;
  RecordCompleteBlock recordCompleteBlock_;
  RecordProgressBlock recordProgressBlock_;
  PlayBeforeBlock playBeforeBlock_;
  PlayCompleteBlock playCompleteBlock_;
  PlayProgressBlock playProgressBlock_;
  std::shared_ptr<media::AudioPlayer> ambientPlayer_;
  std::shared_ptr<media::AudioRecorder> recorder_;
  std::shared_ptr<media::AacConverter> audioConverter_;
  std::shared_ptr<media::AudioPlayer> player_;
  std::shared_ptr<fnd::Timer> progressTimer_;
  QString tempRecorderFilePath_;
  bool isPlaying_ = false;
  quint64 playbackNumber_ = 0;
  // A recording waiting for the answer to the permission question; a later start or a cancel outdates it.
  quint64 recordingNumber_ = 0;
};
