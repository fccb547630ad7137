/*
 * Downloads the clip behind a voice tile, plays it and draws the position as a ring. setUrl()
 * starts the download, whose callbacks store the local copy and move the state from Downloading to
 * Ready; play() then hands that copy to the shared KRAudioHandler. The handler's callbacks set the
 * ring's total, advance it and return the state to Ready. Download and playback callbacks hold the
 * tile weakly and carry the generation_ they were made under, so results for an earlier address
 * are dropped.
 */
#include "Classes/media/audio/KRAudioPlayView.h"

#include "Classes/Http/Download/KRDownloader.h"
#include "Classes/Model/KRMediaType.h"
#include "Classes/media/audio/KRAudioHandler.h"
#include "Classes/shell/helpers/KRToast.h"
#include "Platform/Media/AudioPlayer.h"
#include "Platform/UI/Animation/ViewAnimation.h"
#include "Platform/UI/Gestures/Touch.h"

#include <algorithm>
#include <cmath>

namespace {

const QString kPlayFailed = QStringLiteral("播放失败");

// Falls back to gray when the skin has no such colour.
ui::Color voiceColor() {
  return KRSkinManager::shareInstance()->colorWithKey(QStringLiteral("kSkinVoiceBGColor")).value_or(ui::Color::gray());
}

}  // namespace

// Gives the ring's total as well as its position, so both round the same way. A clip of 2.37 s is
// 47.4 twentieths and gives 48 steps; a position of 0.050001 s gives 1.00002 - 0.0001, which still
// rounds up to 1. Zero and negative times give 0.
int KRAudioPlayView::stepsFor(double seconds) {
  // Positions come from clock differences, a hair off the tick they were taken at: that hair must not count
  // as a step of its own.
  return std::max(0, static_cast<int>(std::ceil(seconds * kStepsPerSecond - 1e-4)));
}

KRAudioPlayView::KRAudioPlayView() = default;

// Two steps, because build() takes a weak pointer to the tile through sharedView() and so needs a
// shared_ptr that already owns it.
KRAudioPlayView::Ptr KRAudioPlayView::init() {
  auto tile = std::make_shared<KRAudioPlayView>();
  tile->build();
  return tile;
}

void KRAudioPlayView::build() {
  layer()->setCornerRadius(kCornerRadius);
  setClipsToBounds(true);

  backgroundView_ = std::make_shared<ui::View>();
  addSubview(backgroundView_);

  ui::RadialProgressViewTheme theme;
  theme.completedColor = voiceColor();
  theme.incompletedColor = ui::Color::white();
  theme.sliceDividerHidden = true;
  theme.thickness = kRingThickness;
  theme.drawIncompleteArcIfNoProgress = true;
  progressView_ = std::make_shared<ui::RadialProgressView>(ui::Rect(), theme);
  progressView_->label()->setHidden(true);
  progressView_->setCounter(0);
  // Subviews are added from back to front: background, ring, icon. The icon has to stay on top to
  // be the view that a touch lands on.
  addSubview(progressView_);

  sound_ = std::make_shared<ui::ImageView>(KRSkinManager::shareInstance()->loadImageWithName(QStringLiteral("feed_icon_voice")));
  sound_->sizeToFit();
  // shouldReceiveTouch() accepts a touch by the view it hit, so the icon must take touches itself.
  sound_->setUserInteractionEnabled(true);
  addSubview(sound_);

  std::weak_ptr<KRAudioPlayView> weak = std::static_pointer_cast<KRAudioPlayView>(sharedView());
  tap_ = std::make_shared<ui::TapGestureRecognizer>();
  tap_->addTarget(weak, [weak](ui::GestureRecognizer&) {
    if (const auto self = weak.lock()) {
      self->play();
    }
  });
  tap_->setDelegate(weak);
  addGestureRecognizer(tap_);

  applySkin();
}

// theme is a copy, so the new colour reaches the ring through setTheme(). The ring also drops to
// 0; during a playback the next reported position fills it again.
void KRAudioPlayView::applySkin() {
  progressView_->setCounter(0);
  auto theme = progressView_->theme();
  theme.completedColor = voiceColor();
  progressView_->setTheme(theme);
  backgroundView_->setBackgroundColor(voiceColor());
}

// The order matters: the icon is centred in the background's new bounds, and the ring then copies
// the icon's frame, so it has the icon's size and not the tile's.
void KRAudioPlayView::layoutSubviews() {
  backgroundView_->setFrame(bounds());
  sound_->setCenter({backgroundView_->bounds().midX(), backgroundView_->bounds().midY()});
  progressView_->setFrame(sound_->frame());
  progressView_->setCenter(sound_->center());
}

bool KRAudioPlayView::shouldReceiveTouch(ui::GestureRecognizer&, const ui::Touch& touch) {
  return dynamic_cast<ui::ImageView*>(touch.view().get()) != nullptr;
}

void KRAudioPlayView::setUrl(const QUrl& url) {
  // A tile given a new clip stops its own playback and forgets the old download: neither touches it again.
  stop();
  // Raised after stop() and before the new callbacks are made, so they capture the new number and
  // those of the previous clip no longer match.
  ++generation_;
  url_ = url;
  audioURL_.reset();
  progressView_->setCounter(0);
  state_ = KRAudioPlayViewStateDownloading;

  const quint64 generation = generation_;
  std::weak_ptr<KRAudioPlayView> weak = std::static_pointer_cast<KRAudioPlayView>(sharedView());
  downloader_ = KRDownloader::initWithUrl(url, KRMediaTypeAudio);
  downloader_->setSuccessBlock([weak, generation](int, const KRDownloadedObject&, const QUrl& fileURL) {
    const auto self = weak.lock();
    if (!self || self->generation_ != generation) {
      return;
    }
    self->audioURL_ = fileURL;
    self->state_ = KRAudioPlayViewStateReady;
  });
  // A failed download also ends in Ready, but with audioURL_ empty. That pair is how play()
  // recognises a clip it can't play and shows the toast.
  downloader_->setFailureBlock([weak, generation](const std::optional<fnd::Error>&) {
    const auto self = weak.lock();
    if (!self || self->generation_ != generation) {
      return;
    }
    self->state_ = KRAudioPlayViewStateReady;
  });
  downloader_->start();
}

// The delegate hears of the tap first, and state_ is read after that call, so a state the delegate
// sets decides what happens. A tap during the download does nothing more.
void KRAudioPlayView::play() {
  if (const auto d = delegate()) {
    d->didClickedAudioPlayView(*this);
  }
  if (state_ == KRAudioPlayViewStatePlaying) {
    stop();
    return;
  }
  if (state_ == KRAudioPlayViewStateDownloading) {
    return;
  }
  if (!audioURL_) {
    KRToast::showErrorWithString(kPlayFailed);
    return;
  }
  // Set before playAudio(), so that a completion callback running inside that call still leaves
  // the tile in Ready.
  state_ = KRAudioPlayViewStatePlaying;
  const quint64 generation = generation_;
  std::weak_ptr<KRAudioPlayView> weak = std::static_pointer_cast<KRAudioPlayView>(sharedView());
  const auto handler = KRAudioHandler::sharedInstance();
  handler->playAudio(
      *audioURL_,
      [weak, generation] {
        const auto self = weak.lock();
        if (!self || self->generation_ != generation) {
          return;
        }
        const auto current = KRAudioHandler::sharedInstance();
        // stop() compares this number with the handler's to tell whether the current playback is
        // still this tile's.
        self->playback_ = current->playbackNumber();
        // A clip of 3 s gives a total of 60 steps. Without a player the total is 0.
        self->progressView_->setTotal(stepsFor(current->player() ? current->player()->duration() : 0.0));
      },
      [weak, generation](const QString&, bool, const std::optional<fnd::Error>& error) {
        const auto self = weak.lock();
        if (!self || self->generation_ != generation) {
          return;
        }
        if (error) {
          KRToast::showErrorWithString(kPlayFailed);
        }
        // Success, early end and error all lead back to Ready, so the next tap can play again. The
        // ring keeps its last count here.
        self->state_ = KRAudioPlayViewStateReady;
      },
      [weak, generation](float seconds) {
        const auto self = weak.lock();
        if (!self || self->generation_ != generation) {
          return;
        }
        // The handler reports every 0.05 s, which is one step of the ring: at 1.5 s the counter is
        // 30.
        const int counter = stepsFor(seconds);
        ui::ViewAnimation::animateWithDuration(1.0, [&self, counter] { self->progressView_->setCounter(counter); });
      });
}

void KRAudioPlayView::stop() {
  if (state_ != KRAudioPlayViewStatePlaying) {
    return;
  }
  // Another caller may have taken the handler over since: its clip is not this tile's to stop.
  const auto handler = KRAudioHandler::sharedInstance();
  if (handler->isPlaying() && handler->playbackNumber() == playback_) {
    handler->stopPlayAudio();
  }
  state_ = KRAudioPlayViewStateReady;
  progressView_->setCounter(0);
}
