/*
 * Models the shared audio session as plain state: category, activation, route, record permission
 * and interruption change through calls, not through a system service. Route changes and
 * interruptions are posted as notifications after the state has changed, so an observer asking the
 * session sees the new values. failNext() arms a failure for one step, which the next
 * setCategory() or setActive() uses up before it changes anything.
 */
#include "Platform/Media/AudioSession.h"

#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Media/MediaSupport.h"

namespace media {

AudioSession& AudioSession::shared() {
  static AudioSession session;
  return session;
}

bool AudioSession::takeFailure(Step step, fnd::Error* error) {
  auto& slot = step == Step::SetCategory ? categoryFailure_ : activeFailure_;
  if (!slot) {
    return false;
  }
  if (error != nullptr) {
    *error = *slot;
  }
  slot.reset();
  return true;
}

void AudioSession::setRouteFrom(AudioRoute before) {
  // Callers read the route before their change. Overriding to the speaker in the Record category
  // posts nothing, as the route was the speaker already.
  if (route() != before) {
    fnd::NotificationCenter::defaultCenter().postNotificationName(kRouteChangeNotification);
  }
}

bool AudioSession::setCategory(AudioCategory category, fnd::Error* error) {
  if (takeFailure(Step::SetCategory, error)) {
    return false;
  }
  const AudioRoute before = route();
  category_ = category;
  history_.append(category);
  setRouteFrom(before);
  return true;
}

bool AudioSession::setActive(bool active, fnd::Error* error) {
  if (takeFailure(Step::SetActive, error)) {
    return false;
  }
  // Only activation is refused during an interruption; deactivation goes through.
  if (active && interrupted_) {
    if (error != nullptr) {
      *error = makeError(kErrorNotPermitted, QStringLiteral("the audio session is interrupted"));
    }
    return false;
  }
  active_ = active;
  return true;
}

void AudioSession::overrideOutputToSpeaker(bool speaker) {
  const AudioRoute before = route();
  speakerOverride_ = speaker;
  setRouteFrom(before);
}

AudioRoute AudioSession::route() const {
  return category_ == AudioCategory::PlayAndRecord && !speakerOverride_ ? AudioRoute::Earpiece : AudioRoute::Speaker;
}

bool AudioSession::canRecord() const {
  // Undetermined permission doesn't stop recording here; only Denied does.
  return active_ && !interrupted_ &&
         (category_ == AudioCategory::Record || category_ == AudioCategory::PlayAndRecord) &&
         permission_ != RecordPermission::Denied;
}

void AudioSession::requestRecordPermission(std::function<void(bool granted)> answer) {
  // The first request settles the permission from answer_; later ones report the settled value.
  if (permission_ == RecordPermission::Undetermined) {
    permission_ = answer_ ? RecordPermission::Granted : RecordPermission::Denied;
  }
  const bool granted = permission_ == RecordPermission::Granted;
  fnd::RunLoop::main().post([answer = std::move(answer), granted] {
    if (answer) {
      answer(granted);
    }
  });
}

void AudioSession::failNext(Step step, fnd::Error error) {
  (step == Step::SetCategory ? categoryFailure_ : activeFailure_) = std::move(error);
}

void AudioSession::beginInterruption() {
  if (interrupted_) {
    return;
  }
  interrupted_ = true;
  // endInterruption() doesn't set this back: recording needs a new setActive(true) first.
  active_ = false;
  fnd::NotificationCenter::defaultCenter().postNotificationName(kInterruptionNotification, {},
                                                                {{kInterruptionTypeKey, 1}});
}

void AudioSession::endInterruption() {
  if (!interrupted_) {
    return;
  }
  interrupted_ = false;
  fnd::NotificationCenter::defaultCenter().postNotificationName(kInterruptionNotification, {},
                                                                {{kInterruptionTypeKey, 0}});
}

// Replaces the whole state, armed failures included, without posting a notification.
void AudioSession::resetForTests() { *this = AudioSession(); }

}  // namespace media
