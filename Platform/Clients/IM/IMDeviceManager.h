#pragma once

#include "Platform/Clients/IM/IMVoiceMessageBody.h"
#include "Platform/Foundation/Error.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace media {
class AudioPlayer;
class AudioRecorder;
}  // namespace media

namespace clients {

// Where a voice message plays: the earpiece (held to the ear) or the loudspeaker.
enum class IMAudioOutputDevice { Receiver = 0, Speaker = 1 };

class IMDeviceManagerDelegate {
 public:
  virtual ~IMDeviceManagerDelegate() = default;
  virtual void proximitySensorChanged(bool isCloseToUser) {}
};

// The chat client's device part: voice messages recorded as AMR from the microphone and played back, the
// proximity sensor that tells when the phone is held to the ear, the output route and the vibration. Sound goes
// through the media layer's audio session, microphone and output. Every completion and receiver call is a
// run-loop entry of its own. Main thread only.
class IMDeviceManager final : public std::enable_shared_from_this<IMDeviceManager> {
 public:
  // A recording shorter than this is refused with IMErrorCode::RecordingTooShort and leaves no file.
  static constexpr double kMinimumRecordingSeconds = 1.0;
  static constexpr int kAmrBitRate = 12200;

  using Completion = std::function<void(const std::optional<fnd::Error>& error)>;
  using RecordingCompletion =
      std::function<void(const std::shared_ptr<IMVoiceMessageBody>& voice, const std::optional<fnd::Error>& error)>;

  [[nodiscard]] static std::shared_ptr<IMDeviceManager> create();
  ~IMDeviceManager();
  IMDeviceManager(const IMDeviceManager&) = delete;
  IMDeviceManager& operator=(const IMDeviceManager&) = delete;

  // Receivers are held weakly.
  void addDelegate(const std::shared_ptr<IMDeviceManagerDelegate>& delegate);
  void removeDelegate(const std::shared_ptr<IMDeviceManagerDelegate>& delegate);

  // Recording into the client's folder of outgoing files. A second start while one runs is refused.
  void asyncStartRecordingAudio(Completion completion);
  // The voice object (file, duration in whole seconds, at least 1) for sending.
  void asyncStopRecordingAudio(RecordingCompletion completion);
  // Ends the recording and removes what it captured.
  void asyncCancelRecordingAudio();
  [[nodiscard]] bool isRecordingAudio() const;
  // The level of what the microphone heard since the last call, 0 (silence) to 1; 0 while not recording.
  [[nodiscard]] double peekRecorderVoiceMeter();
  // Called when the system cut a recording off (a call came in); the recording is cancelled first.
  std::function<void()> onRecordingInterrupted;

  // Plays the voice's local file; the completion hears the end of the file, or why it could not play. A new
  // playback or a stop ends the one before without calling its completion.
  void asyncPlayAudio(const std::shared_ptr<IMVoiceMessageBody>& voice, Completion completion);
  void stopPlayingAudio();
  [[nodiscard]] bool isPlayingAudio() const;

  void playVibration();

  // While enabled, every change of the sensor reaches the receivers.
  void enableProximitySensor();
  void disableProximitySensor();
  [[nodiscard]] bool isProximitySensorEnabled() const { return proximityOn_; }
  [[nodiscard]] bool isCloseToUser() const;

  // The route of playback from now on (the loudspeaker by default).
  bool switchAudioOutputDevice(IMAudioOutputDevice device);
  [[nodiscard]] IMAudioOutputDevice audioOutputDevice() const { return output_; }

 private:
  IMDeviceManager() = default;
  void post(std::function<void()> task) const;
  void proximityChanged();
  void recordingInterrupted();
  void dropRecorder(bool removeFile);

  std::vector<std::weak_ptr<IMDeviceManagerDelegate>> delegates_;
  std::shared_ptr<media::AudioRecorder> recorder_;
  std::shared_ptr<media::AudioPlayer> player_;
  // Which playback a finish belongs to; a replaced playback's late finish is dropped.
  unsigned playSerial_ = 0;
  bool proximityOn_ = false;
  IMAudioOutputDevice output_ = IMAudioOutputDevice::Speaker;
};

}  // namespace clients
