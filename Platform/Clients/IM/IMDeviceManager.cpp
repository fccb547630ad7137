/*
 * Records and plays voice clips, follows the proximity sensor and steers the output route. A
 * recording lives in recorder_ from a successful start until stop, cancel or interruption; a
 * playback lives in player_, with playSerial_ telling a current finish from an outdated one. Both
 * starts go through prepareSession before the media object is made, and results leave through
 * post. The sensor and the route are independent of both, except that output_ is applied at the
 * next start.
 */
#include "Platform/Clients/IM/IMDeviceManager.h"

#include "Platform/Clients/IM/IMClient.h"
#include "Platform/Foundation/Device.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/Sandbox.h"
#include "Platform/Foundation/SystemSound.h"
#include "Platform/Foundation/WeakGuard.h"
#include "Platform/Media/AudioPlayer.h"
#include "Platform/Media/AudioRecorder.h"
#include "Platform/Media/AudioSession.h"
#include "Platform/Media/MediaSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace clients {
namespace {

// Of the cause only the localized text is kept, as a string; its domain and code do not travel
// along.
fnd::Error makeError(IMErrorCode code, const QString& text, const std::optional<fnd::Error>& cause = std::nullopt) {
  fnd::Error error{IMClient::kErrorDomain, static_cast<int>(code), {{fnd::kLocalizedDescriptionKey, text}}};
  if (cause) {
    error.userInfo.insert(QStringLiteral("NSUnderlyingError"), cause->localizedDescription());
  }
  return error;
}

// Playing and recording share one category, so switching between them never changes the route.
bool prepareSession(IMAudioOutputDevice output, fnd::Error* error) {
  auto& session = media::AudioSession::shared();
  if (!session.setCategory(media::AudioCategory::PlayAndRecord, error)) {
    return false;
  }
  // The override follows the category because the route is only forced under PlayAndRecord, the
  // same condition switchAudioOutputDevice checks. Activation comes last, and its result is the
  // result of the whole.
  session.overrideOutputToSpeaker(output == IMAudioOutputDevice::Speaker);
  return session.setActive(true, error);
}

}  // namespace

// The private constructor rules out make_shared. The object has to be owned by a shared_ptr, since
// post and the media callbacks use weak_from_this and enableProximitySensor uses shared_from_this.
std::shared_ptr<IMDeviceManager> IMDeviceManager::create() {
  return std::shared_ptr<IMDeviceManager>(new IMDeviceManager());
}

IMDeviceManager::~IMDeviceManager() {
  fnd::NotificationCenter::defaultCenter().removeObserver(this);
  // A recording still running is thrown away with its file; no completion or interruption callback
  // is called for it here.
  if (recorder_) {
    recorder_->cancel();
    recorder_->deleteRecording();
  }
  if (player_) {
    player_->stop();
  }
  // The sensor is switched off only if this object has it switched on.
  if (proximityOn_) {
    fnd::Device::setProximityMonitoringEnabled(false);
  }
}

// The queued task carries only a weak reference to the manager, so waiting in the run loop does
// not keep the manager alive.
void IMDeviceManager::post(std::function<void()> task) const {
  fnd::RunLoop::main().post(fnd::weakGuard(weak_from_this(), std::move(task)));
}

void IMDeviceManager::addDelegate(const std::shared_ptr<IMDeviceManagerDelegate>& delegate) {
  if (!delegate) {
    return;
  }
  // Removing first keeps a receiver from being listed twice, so it gets one call per change.
  // Adding it again moves it to the end.
  removeDelegate(delegate);
  delegates_.push_back(delegate);
}

void IMDeviceManager::removeDelegate(const std::shared_ptr<IMDeviceManagerDelegate>& delegate) {
  std::erase_if(delegates_, [&](const auto& weak) {
    // Expired receivers are swept out here too, so the list does not grow with dead entries as
    // receivers come and go.
    const auto d = weak.lock();
    return !d || d == delegate;
  });
}

// ---- recording

void IMDeviceManager::asyncStartRecordingAudio(Completion completion) {
  const auto answer = [this, completion](std::optional<fnd::Error> error) {
    if (completion) {
      post([completion, error] { completion(error); });
    }
  };
  // The checks run before anything is created, so a refused second start leaves the running
  // recording and the session untouched.
  if (recorder_) {
    answer(makeError(IMErrorCode::RecordingFailed, QStringLiteral("A recording is under way")));
    return;
  }
  // Only an explicit denial stops here; with any other permission state the start goes on, and a
  // failure then shows up in the steps below.
  if (media::AudioSession::shared().recordPermission() == media::RecordPermission::Denied) {
    answer(makeError(IMErrorCode::RecordingFailed, QStringLiteral("No permission to record")));
    return;
  }
  fnd::Error error;
  if (!prepareSession(output_, &error)) {
    answer(makeError(IMErrorCode::RecordingFailed, QStringLiteral("The audio session refused recording"), error));
    return;
  }
  const QString folder = fnd::Sandbox::libraryPath() + QStringLiteral("/IMAttachments/outgoing");
  QDir().mkpath(folder);
  const QString path = folder + QStringLiteral("/voice-") + IMClient::makeMessageId() + QStringLiteral(".amr");
  media::AudioRecorderSettings settings;
  settings.format = media::AudioFileFormat::AmrNb;
  settings.sampleRate = media::AudioFile::kAmrSampleRate;
  settings.channels = 1;
  settings.bitRate = kAmrBitRate;
  settings.minimumDuration = kMinimumRecordingSeconds;
  auto recorder = media::AudioRecorder::create(path, settings, &error);
  if (!recorder) {
    answer(makeError(IMErrorCode::RecordingFailed, QStringLiteral("The recorder could not be made"), error));
    return;
  }
  // Metering has to be on for peekRecorderVoiceMeter to have a level to read.
  recorder->setMeteringEnabled(true);
  recorder->onInterrupted = fnd::weakGuard(weak_from_this(), [this] { recordingInterrupted(); });
  if (!recorder->record(&error)) {
    answer(makeError(IMErrorCode::RecordingFailed, QStringLiteral("The microphone could not be used"), error));
    return;
  }
  // The recorder is kept only once it really records. After any failure above, recorder_ is still
  // null, isRecordingAudio stays false and a new start is possible.
  recorder_ = std::move(recorder);
  answer(std::nullopt);
}

void IMDeviceManager::asyncStopRecordingAudio(RecordingCompletion completion) {
  const auto answer = [this, completion](std::shared_ptr<IMVoiceMessageBody> voice, std::optional<fnd::Error> error) {
    if (completion) {
      post([completion, voice, error] { completion(voice, error); });
    }
  };
  if (!recorder_) {
    answer(nullptr, makeError(IMErrorCode::RecordingFailed, QStringLiteral("Nothing is being recorded")));
    return;
  }
  // Taking the recorder out first ends the recording state whatever stop returns, and an
  // interruption arriving from here on finds nothing to cancel.
  const auto recorder = std::exchange(recorder_, nullptr);
  fnd::Error error;
  const auto result = recorder->stop(&error);
  if (!result) {
    recorder->deleteRecording();
    // Only the media layer's too-short error gets a code of its own, so a caller can tell a brief
    // tap from a real failure; other errors are passed on as the cause.
    if (error.domain == media::kErrorDomain && error.code == media::kErrorTooShort) {
      answer(nullptr, makeError(IMErrorCode::RecordingTooShort, QStringLiteral("The recording is too short")));
    } else {
      answer(nullptr, makeError(IMErrorCode::RecordingFailed, QStringLiteral("The recording could not be written"), error));
    }
    return;
  }
  // The duration is cut and not rounded: 2.9 seconds gives 2, and anything below 2 gives 1.
  auto voice = std::make_shared<IMVoiceMessageBody>();
  voice->setLocalPath(recorder->path());
  voice->setDisplayName(QFileInfo(recorder->path()).fileName());
  // Whole seconds cut as the note's voice cuts them, so one clip reads the same length in the chat and in a note.
  voice->setDuration(std::max(1, static_cast<int>(std::trunc(result->duration))));
  // The clip was made on this device, so there is nothing left to download.
  voice->setAttachmentDownloadStatus(IMAttachmentDownloadStatus::Succeed);
  answer(voice, std::nullopt);
}

// Does nothing when no recording runs, and reports to nobody.
void IMDeviceManager::asyncCancelRecordingAudio() { dropRecorder(true); }

bool IMDeviceManager::isRecordingAudio() const { return recorder_ != nullptr; }

double IMDeviceManager::peekRecorderVoiceMeter() {
  if (!recorder_) {
    return 0;
  }
  // The meters must be refreshed before the level is read, or it would be an old one. The clamp
  // keeps the result within 0 to 1 whatever the recorder reports.
  recorder_->updateMeters();
  return std::clamp(static_cast<double>(recorder_->level()), 0.0, 1.0);
}

void IMDeviceManager::dropRecorder(bool removeFile) {
  // recorder_ is emptied before cancel, so a callback fired during cancel sees no recording and
  // cannot drop it twice.
  const auto recorder = std::exchange(recorder_, nullptr);
  if (!recorder) {
    return;
  }
  recorder->cancel();
  if (removeFile) {
    recorder->deleteRecording();
  }
}

void IMDeviceManager::recordingInterrupted() {
  // A stop or cancel may have taken the recorder already; then there is nothing to report.
  if (!recorder_) {
    return;
  }
  dropRecorder(true);
  post([this] {
    // The callback is read when the task runs, so a handler set or cleared in the meantime counts.
    if (onRecordingInterrupted) {
      onRecordingInterrupted();
    }
  });
}

// ---- playback

void IMDeviceManager::asyncPlayAudio(const std::shared_ptr<IMVoiceMessageBody>& voice, Completion completion) {
  // The earlier playback ends before the new voice is checked, so even a call that fails for a
  // missing file silences what was playing.
  stopPlayingAudio();
  const unsigned serial = ++playSerial_;
  const auto answer = [this, completion](std::optional<fnd::Error> error) {
    if (completion) {
      post([completion, error] { completion(error); });
    }
  };
  // Covers a null voice, one with no local path yet, and a path that is gone or names a folder.
  if (!voice || voice->localPath().isEmpty() || !QFileInfo(voice->localPath()).isFile()) {
    answer(makeError(IMErrorCode::PlaybackFailed, QStringLiteral("The voice file is not here")));
    return;
  }
  fnd::Error error;
  if (!prepareSession(output_, &error)) {
    answer(makeError(IMErrorCode::PlaybackFailed, QStringLiteral("The audio session refused playback"), error));
    return;
  }
  // A file from the other phone: the media layer decodes it whole, within its limits, before a sound plays.
  auto player = media::AudioPlayer::fromFile(voice->localPath(), &error);
  if (!player) {
    answer(makeError(IMErrorCode::PlaybackFailed, QStringLiteral("The voice file cannot be played"), error));
    return;
  }
  const auto finished = [this, serial, answer](std::optional<fnd::Error> outcome) {
    // Every start raises the serial twice, once in stopPlayingAudio and once here. A first
    // playback gets 2 and a second one 4, so a late finish carrying 2 is ignored and cannot clear
    // the second player or call the first completion.
    if (serial != playSerial_) {
      return;
    }
    player_ = nullptr;
    answer(std::move(outcome));
  };
  player->onFinished = fnd::weakGuard(weak_from_this(), [finished](bool successfully) {
    finished(successfully ? std::nullopt
                          : std::optional<fnd::Error>(
                                makeError(IMErrorCode::PlaybackFailed, QStringLiteral("Playback ended early"))));
  });
  player->onInterrupted = fnd::weakGuard(weak_from_this(), [this, finished] {
    // The player is stopped before the failure is reported, so it does not carry on once the
    // interruption is over.
    if (player_) {
      player_->stop();
    }
    finished(makeError(IMErrorCode::PlaybackFailed, QStringLiteral("Playback was interrupted")));
  });
  if (!player->play()) {
    answer(makeError(IMErrorCode::PlaybackFailed, QStringLiteral("Playback could not start")));
    return;
  }
  // Stored only after play succeeded, so a failed start leaves player_ null and isPlayingAudio
  // false.
  player_ = std::move(player);
}

void IMDeviceManager::stopPlayingAudio() {
  // The new serial cuts off the old playback's callbacks before its player is stopped, so a finish
  // reported from within stop is dropped as well.
  ++playSerial_;
  if (const auto player = std::exchange(player_, nullptr)) {
    player->stop();
  }
}

bool IMDeviceManager::isPlayingAudio() const { return player_ && player_->isPlaying(); }

void IMDeviceManager::playVibration() { fnd::SystemSound::vibrate(); }

// ---- proximity and route

void IMDeviceManager::enableProximitySensor() {
  // The flag keeps a repeated call from adding a second observer, which would report each change
  // twice.
  if (proximityOn_) {
    return;
  }
  proximityOn_ = true;
  fnd::Device::setProximityMonitoringEnabled(true);
  fnd::NotificationCenter::defaultCenter().addObserver(
      shared_from_this(), fnd::Device::kProximityStateDidChangeNotification,
      [this](const fnd::Notification&) { proximityChanged(); });
}

void IMDeviceManager::disableProximitySensor() {
  if (!proximityOn_) {
    return;
  }
  // Cleared first, so a change notified while monitoring shuts down is ignored by
  // proximityChanged.
  proximityOn_ = false;
  fnd::NotificationCenter::defaultCenter().removeObserver(this);
  fnd::Device::setProximityMonitoringEnabled(false);
}

bool IMDeviceManager::isCloseToUser() const { return proximityOn_ && fnd::Device::proximityState(); }

void IMDeviceManager::proximityChanged() {
  if (!proximityOn_) {
    return;
  }
  // The state is read now and not in the task, so two quick changes are delivered as two values
  // and not twice as the latest.
  const bool close = fnd::Device::proximityState();
  post([this, close] {
    // The loop runs over a copy, so a receiver may add or remove receivers, itself included,
    // during its call.
    const auto list = delegates_;
    for (const auto& weak : list) {
      if (const auto d = weak.lock()) {
        d->proximitySensorChanged(close);
      }
    }
  });
}

bool IMDeviceManager::switchAudioOutputDevice(IMAudioOutputDevice device) {
  // The choice is remembered in any case. With another category active, the route is left alone
  // and prepareSession applies the choice at the next start.
  output_ = device;
  auto& session = media::AudioSession::shared();
  if (session.category() == media::AudioCategory::PlayAndRecord) {
    session.overrideOutputToSpeaker(device == IMAudioOutputDevice::Speaker);
  }
  return true;
}

}  // namespace clients
