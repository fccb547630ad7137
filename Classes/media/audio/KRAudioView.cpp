/*
 * Records a voice clip while a button is held and plays it back on later taps. Touch down starts a
 * recording, release inside ends it, release outside cancels it; the handler then reports to
 * recordingEnded(), which keeps the clip or returns to Empty. state_ decides what the same touches
 * mean once a clip exists, and setState() brings the button, the clear button, the wave rings and
 * the playback in line with it. The delegate is told of starts, ends and deletion. Without
 * microphone permission a notice replaces both buttons.
 */
#include "Classes/media/audio/KRAudioView.h"

#include "Classes/media/audio/KRAudioHandler.h"
#include "Classes/shell/helpers/KRLogger.h"
#include "Classes/shell/helpers/KRToast.h"
#include "Classes/shell/services/KRSkinManager.h"
#include "Platform/Media/AudioSession.h"
#include "Platform/UI/Views/ImageView.h"
#include "Platform/UI/Views/Label.h"

namespace {

// What the delegate gets for a failed or too short recording; the handler's own error goes to the
// log.
fnd::Error audioError() { return fnd::Error{KRAudioErrorDomain, 0, {}}; }

QString describe(const std::optional<fnd::Error>& error) {
  if (!error) {
    return QStringLiteral("(null)");
  }
  // The three strings go into one arg() call, so a percent sign inside the domain or the
  // description is not taken for a placeholder.
  return QStringLiteral("Error Domain=%1 Code=%2 \"%3\"")
      .arg(error->domain, QString::number(error->code), error->localizedDescription());
}

ui::Image::Ptr skinImage(const char* key) { return KRSkinManager::shareInstance()->imageWithKey(QString::fromLatin1(key)); }

}  // namespace

KRAudioView::KRAudioView(const ui::Rect& frame) : ui::View(frame) {}

// build() needs a shared_ptr that already owns the view, because its callbacks take a weak pointer
// through sharedView().
KRAudioView::Ptr KRAudioView::initWithFrame(const ui::Rect& frame) {
  auto view = std::make_shared<KRAudioView>(frame);
  view->build();
  return view;
}

void KRAudioView::build() {
  // The button frames are worked out once from these bounds, so the view must have its final size
  // when it is created.
  const double w = bounds().size.width;
  const double h = bounds().size.height;
  std::weak_ptr<KRAudioView> weak = std::static_pointer_cast<KRAudioView>(sharedView());

  audioButton_ = KRAudioButton::buttonWithType(ui::ButtonType::Custom);
  audioButton_->setFrame({(w - kButtonSide) / 2, (h - kButtonSide) / 2, kButtonSide, kButtonSide});
  audioButton_->setBackgroundImage(skinImage("kCreateAudioBackgroundImage"), ui::ControlStateNormal);
  audioButton_->setBackgroundImage(skinImage("kCreateAudioBackgroundSelectedImage"), ui::ControlStateHighlighted);
  audioButton_->setBackgroundImage(skinImage("kCreateAudioBackgroundSelectedImage"), ui::ControlStateSelected);
  audioButton_->addTarget(
      weak, [weak](ui::Control&) { if (const auto self = weak.lock()) self->beginRecord(); },
      ui::ControlEventTouchDown);
  audioButton_->addTarget(
      weak,
      [weak](ui::Control&) {
        if (const auto self = weak.lock()) {
          // Both calls run on each release, and the state picks the one that acts. With a clip
          // present stopRecord() returns at once and playPause() starts or stops it. After a
          // recording stopRecord() ends it, and playPause() does nothing as long as the state is
          // still Recording, which lasts until the converted file is reported.
          self->stopRecord();
          self->playPause();
        }
      },
      ui::ControlEventTouchUpInside);
  audioButton_->addTarget(
      weak, [weak](ui::Control&) { if (const auto self = weak.lock()) self->cancelRecord(); },
      ui::ControlEventTouchUpOutside);
  addSubview(audioButton_);

  clearButton_ = ui::Button::buttonWithType(ui::ButtonType::Custom);
  // A 27-point square that leaves 52 - 27 = 25 points to the right edge and 41 - 27 = 14 to the
  // bottom.
  clearButton_->setFrame({w - 52, h - 41, 27, 27});
  clearButton_->setImage(skinImage("kCreateAudioDelIcon"), ui::ControlStateNormal);
  clearButton_->setImage(skinImage("kCreateAudioDelSelectedIcon"), ui::ControlStateHighlighted);
  clearButton_->setImage(skinImage("kCreateAudioDelSelectedIcon"), ui::ControlStateSelected);
  clearButton_->setImage(skinImage("kCreateAudioDelDisabledIcon"), ui::ControlStateDisabled);
  clearButton_->addTarget(
      weak, [weak](ui::Control&) { if (const auto self = weak.lock()) self->deleteAudio(); },
      ui::ControlEventTouchUpInside);
  addSubview(clearButton_);

  setState(KRAudioViewStateEmpty);
  setBackgroundColor(KRSkinManager::shareInstance()->colorWithKey(QStringLiteral("kMainBackgroundColor")));

  // The answer may come after the view is gone, hence the weak pointer. On a refusal both button
  // pointers become null, which is why the methods below test them before use.
  media::AudioSession::shared().requestRecordPermission([weak](bool granted) {
    const auto self = weak.lock();
    if (!self || granted) {
      return;
    }
    self->audioButton_->removeFromSuperview();
    self->clearButton_->removeFromSuperview();
    self->audioButton_.reset();
    self->clearButton_.reset();
    self->showNotAllowed();
  });
}

// Takes over an existing clip without recording. Ending in Recorded makes the next tap play it,
// and also stops whatever the shared handler is playing.
void KRAudioView::setAudioPath(const QString& path, qint64 duration) {
  audioPath_ = path;
  audioDuration_ = duration;
  if (audioButton_) {
    audioButton_->setAudioLength(duration);
  }
  setState(KRAudioViewStateRecorded);
}

void KRAudioView::setState(int state) {
  state_ = state;
  if (audioButton_) {
    audioButton_->setRecordState(state);
  }
  // Removes the current rings, if there are some. Recording and Playing call it before making new
  // ones, so two sets never run together.
  const auto stopRings = [this] {
    if (waveView_) {
      waveView_->waveAnimationStop();
      waveView_.reset();
    }
  };
  switch (state) {
    case KRAudioViewStateRecording:
    case KRAudioViewStatePlaying:
      if (clearButton_) {
        clearButton_->setEnabled(false);
      }
      stopRings();
      waveView_ = std::make_shared<KRWaveAnimationView>();
      waveView_->waveAnimationBelowView(audioButton_);
      break;
    case KRAudioViewStateRecorded:
      if (clearButton_) {
        clearButton_->setEnabled(true);
      }
      stopRings();
      // Entering Recorded is what stops a playback: playPause() relies on this for the second tap
      // and makes no stop call of its own.
      KRAudioHandler::sharedInstance()->stopPlayAudio();
      break;
    default:
      if (clearButton_) {
        clearButton_->setEnabled(false);
      }
      stopRings();
      break;
  }
}

// Forgets the path and the length; the file itself is not removed here.
void KRAudioView::clear() {
  setState(KRAudioViewStateEmpty);
  audioPath_.clear();
  audioDuration_ = 0;
}

// The clear button is enabled in Recorded alone, so a tap on it finds a finished clip that is not
// playing. The delegate is told after the clip has been forgotten.
void KRAudioView::deleteAudio() {
  clear();
  if (const auto d = delegate()) {
    d->deleteAudioWithError(*this, std::nullopt);
  }
}

void KRAudioView::beginRecord() {
  // Touch down is also the start of a tap that plays or stops an existing clip, so it must not
  // begin a recording over it.
  if (state_ == KRAudioViewStateRecorded || state_ == KRAudioViewStatePlaying) {
    return;
  }
  setState(KRAudioViewStateRecording);
  if (const auto d = delegate()) {
    d->beginRecordWithError(*this, std::nullopt);
  }
  std::weak_ptr<KRAudioView> weak = std::static_pointer_cast<KRAudioView>(sharedView());
  KRAudioHandler::sharedInstance()->startRecordingWithComplete(
      [weak](const QString& path, qint64 seconds, const std::optional<fnd::Error>& error) {
        if (const auto self = weak.lock()) {
          self->recordingEnded(path, seconds, error);
        }
      });
}

void KRAudioView::stopRecord() {
  if (state_ == KRAudioViewStateRecorded || state_ == KRAudioViewStatePlaying) {
    return;
  }
  // The state stays Recording here; recordingEnded() changes it when the handler reports.
  KRAudioHandler::sharedInstance()->stopRecording();
}

// The handler makes no callback for a cancelled recording, so recordingEnded() does not run and
// clear() has to reset the view here. Releasing outside the button while a clip exists leaves that
// clip alone.
void KRAudioView::cancelRecord() {
  if (state_ == KRAudioViewStateRecorded || state_ == KRAudioViewStatePlaying) {
    return;
  }
  KRAudioHandler::sharedInstance()->cancelRecording();
  clear();
}

void KRAudioView::recordingEnded(const QString& path, qint64 seconds, const std::optional<fnd::Error>& error) {
  // Cleared up front, so a failed recording leaves no path or length of an earlier clip behind.
  audioPath_.clear();
  audioDuration_ = 0;
  const auto d = delegate();
  if (error) {
    KRLOG(4, "UI", "%1 %2 %3", path, seconds, describe(error));
    if (d) {
      d->endRecordWithError(*this, audioError());
    }
    setState(KRAudioViewStateEmpty);
  } else if (seconds >= kShortestSeconds) {
    // Path and length are stored before the delegate is called, so it can already read the new
    // clip from the view. The state turns to Recorded only after that call.
    audioPath_ = path;
    audioDuration_ = seconds;
    if (d) {
      d->endRecordWithError(*this, std::nullopt);
    }
    if (audioButton_) {
      audioButton_->setAudioLength(seconds);
    }
    setState(KRAudioViewStateRecorded);
    KRLOG(1, "UI", "%1 %2 %3", path, seconds, describe(error));
  } else {
    KRToast::showErrorWithString(QStringLiteral("声音太短"));
    audioPath_.clear();
    audioDuration_ = 0;
    setState(KRAudioViewStateEmpty);
    if (d) {
      d->endRecordWithError(*this, audioError());
    }
  }
}

// Starts the clip from Recorded and stops it from Playing; in the other states it does nothing.
void KRAudioView::playPause() {
  if (state_ == KRAudioViewStateRecorded) {
    setState(KRAudioViewStatePlaying);
    if (const auto d = delegate()) {
      d->beginPlayWithError(*this, std::nullopt);
    }
    std::weak_ptr<KRAudioView> weak = std::static_pointer_cast<KRAudioView>(sharedView());
    KRAudioHandler::sharedInstance()->playAudio(
        audioPath_, [weak](const QString&, bool, const std::optional<fnd::Error>& error) {
          const auto self = weak.lock();
          if (!self) {
            return;
          }
          if (error) {
            KRLOG(4, "UI", "%1", describe(error));
          }
          // The delegate is called while the state is still Playing and gets the handler's own
          // error. Recorded follows on success and failure alike, so the clip can be played again.
          if (const auto delegate = self->delegate()) {
            delegate->endPlayWithError(*self, error);
          }
          self->setState(KRAudioViewStateRecorded);
        });
    return;
  }
  // setState() passes each state on to the button, so this asks for the same state that state_
  // holds, with a null check for the removed button.
  if (audioButton_ && audioButton_->recordState() == KRAudioViewStatePlaying) {
    setState(KRAudioViewStateRecorded);
  }
}

void KRAudioView::showNotAllowed() {
  auto notice = std::make_shared<ui::View>(bounds());
  auto image = std::make_shared<ui::ImageView>(
      KRSkinManager::shareInstance()->loadImageWithName(QStringLiteral("KRAssetsPickerLocked")));
  image->sizeToFit();
  image->setCenter({notice->bounds().midX(), notice->bounds().midY()});
  notice->addSubview(image);
  const ui::Color grey = ui::Color::fromRGBA255(129, 136, 148, 1.0);
  const auto addLabel = [&](const QString& text, const ui::Font& font, double dy) {
    auto label = std::make_shared<ui::Label>();
    label->setBackgroundColor(ui::Color::clear());
    label->setTextAlignment(ui::TextAlignment::Center);
    label->setTextColor(grey);
    label->setFont(font);
    label->setText(text);
    label->sizeToFit();
    // A point either side for glyphs that reach past their advance (a bold "T").
    label->setFrame(label->frame().insetBy(-1, 0));
    label->setCenter({image->center().x, image->center().y + dy});
    notice->addSubview(label);
  };
  addLabel(QStringLiteral("阿笺没有权限访问您的麦克风T_T"), ui::Font::boldSystemFontOfSize(17), -15);
  addLabel(QStringLiteral("您可以在系统的[设置]-[隐私]-[麦克风]中开放权限"), ui::Font::systemFontOfSize(14), 15);
  addSubview(notice);
  notAllowedView_ = notice;
}
