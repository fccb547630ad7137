#pragma once

#include "Platform/Foundation/Error.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace media {

enum class AudioCategory { Ambient, SoloAmbient, Playback, Record, PlayAndRecord };
enum class AudioRoute { Speaker, Earpiece };
enum class RecordPermission { Undetermined, Denied, Granted };

// The process's one audio session: what the program means to do with sound (its category), whether it is
// active, where playback goes, and interruptions (a call coming in) as notifications on the default centre.
// Play-and-record routes to the earpiece unless the output is overridden to the speaker; every other category
// plays on the speaker. Main thread only.
class AudioSession final {
 public:
  static inline const QString kInterruptionNotification = QStringLiteral("AVAudioSessionInterruptionNotification");
  // 1 when an interruption began, 0 when it ended.
  static inline const QString kInterruptionTypeKey = QStringLiteral("AVAudioSessionInterruptionTypeKey");
  static inline const QString kRouteChangeNotification = QStringLiteral("AVAudioSessionRouteChangeNotification");

  [[nodiscard]] static AudioSession& shared();

  bool setCategory(AudioCategory category, fnd::Error* error = nullptr);
  [[nodiscard]] AudioCategory category() const { return category_; }
  // Activation fails while an interruption lasts.
  bool setActive(bool active, fnd::Error* error = nullptr);
  [[nodiscard]] bool isActive() const { return active_; }
  void overrideOutputToSpeaker(bool speaker);
  [[nodiscard]] AudioRoute route() const;
  [[nodiscard]] bool isInterrupted() const { return interrupted_; }
  // Whether a recorder may capture now: an active session in a recording category, not interrupted.
  [[nodiscard]] bool canRecord() const;

  [[nodiscard]] RecordPermission recordPermission() const { return permission_; }
  // The answer comes on the main run loop; once given it is kept, as the phone keeps it.
  void requestRecordPermission(std::function<void(bool granted)> answer);

  // Test hooks: the user's answer to the permission question (granted by default), a failure of the next
  // category change or activation, and interruptions. The categories set so far, in order.
  void setPermissionAnswer(bool granted) { answer_ = granted; }
  void setRecordPermission(RecordPermission permission) { permission_ = permission; }
  enum class Step { SetCategory, SetActive };
  void failNext(Step step, fnd::Error error);
  void beginInterruption();
  void endInterruption();
  [[nodiscard]] const QList<AudioCategory>& categoryHistory() const { return history_; }
  void resetForTests();

 private:
  AudioSession() = default;
  bool takeFailure(Step step, fnd::Error* error);
  void setRouteFrom(AudioRoute before);

  AudioCategory category_ = AudioCategory::SoloAmbient;
  bool active_ = false;
  bool speakerOverride_ = false;
  bool interrupted_ = false;
  RecordPermission permission_ = RecordPermission::Undetermined;
  bool answer_ = true;
  std::optional<fnd::Error> categoryFailure_;
  std::optional<fnd::Error> activeFailure_;
  QList<AudioCategory> history_;
};

}  // namespace media
