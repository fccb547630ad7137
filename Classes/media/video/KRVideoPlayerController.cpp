/*
 * Plays one local video on a screen of its own, with a done and a back button, and reports each
 * change to its delegate. Setting a path queues the opening on the main queue, which ends in
 * either ready or fail. The playback state records what is wanted, even before the item is open; a
 * separate flag says whether the player may be driven, and ready starts a play that was asked for
 * earlier. Taps, the end of the video and the application's notifications all go through the same
 * play, pause and stop methods.
 */
#include "Classes/media/video/KRVideoPlayerController.h"

#include "Platform/Foundation/Application.h"
#include "Platform/Foundation/DispatchQueue.h"
#include "Platform/Foundation/URL.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/UI/Controllers/NavigationController.h"
#include "Platform/UI/Views/Screen.h"
#include "Platform/UI/Views/StatusBar.h"

#include <QFileInfo>

// Set-up runs after construction because it needs a shared pointer to the controller for its weak
// captures, and none exists inside the constructor.
KRVideoPlayerController::Ptr KRVideoPlayerController::create() {
  Ptr controller(new KRVideoPlayerController());
  controller->init();
  return controller;
}

KRVideoPlayerController::Ptr KRVideoPlayerController::initWithVideoPath(const QString& path) {
  Ptr controller = create();
  controller->setVideoPath(path);
  return controller;
}

KRVideoPlayerController::~KRVideoPlayerController() {
  fnd::NotificationCenter::defaultCenter().removeObserver(this);
  // The view lets go of the player first; then the handler is cleared, so that pausing cannot call
  // back into a controller being destroyed.
  if (videoView_) videoView_->setPlayer(nullptr);
  if (player_) {
    player_->setCompletionHandler({});
    player_->pause();
  }
}

void KRVideoPlayerController::init() {
  player_ = std::make_shared<media::MoviePlayerView>();
  const std::weak_ptr<KRVideoPlayerController> weak =
      std::static_pointer_cast<KRVideoPlayerController>(sharedController());
  player_->setCompletionHandler([weak](std::optional<fnd::Error> error) {
    if (auto self = weak.lock()) self->itemDidPlayToEnd(error);
  });
  auto self = std::static_pointer_cast<KRVideoPlayerController>(sharedController());
  auto& center = fnd::NotificationCenter::defaultCenter();
  center.addObserver(self, fnd::Application::kWillResignActiveNotification,
                     [weak](const fnd::Notification&) {
                       if (auto s = weak.lock()) s->resignActive();
                     });
  // Leaving the foreground can post both notifications. The second finds the state already paused
  // and does nothing, so the delegate hears of one pause.
  center.addObserver(self, fnd::Application::kDidEnterBackgroundNotification,
                     [weak](const fnd::Notification&) {
                       if (auto s = weak.lock()) s->resignActive();
                     });

  doneButton_ = ExtendedHitButton::extendedHitButton();
  doneButton_->setImage(ui::Image::named(QStringLiteral("video_preview_next_normal")), ui::ControlStateNormal);
  doneButton_->setImage(ui::Image::named(QStringLiteral("video_preview_next_down")), ui::ControlStateHighlighted);
  doneButton_->addTarget(weak, [weak](ui::Control&) {
    if (auto s = weak.lock()) s->handleDoneButton();
  }, ui::ControlEventTouchUpInside);
  // Reading the bounds loads the view first, so the buttons go on top of the video.
  const ui::Rect bounds = view()->bounds();
  // On a 320 x 568 view the button is 109 points wide at (105.5, 444); on 320 x 480 it is 80
  // points wide at (120, 390).
  if (ui::Screen::mainScreen().bounds().height() > 480) {
    doneButton_->setFrame({(bounds.width() - 109) / 2, bounds.height() - 109 - 15, 109, 109});
  } else {
    doneButton_->setFrame({(bounds.width() - 80) / 2, bounds.height() - 80 - 10, 80, 80});
  }
  view()->addSubview(doneButton_);

  exitButton_ = ExtendedHitButton::extendedHitButton();
  exitButton_->setFrame({5, 5, 34, 34});
  exitButton_->setImage(ui::Image::named(QStringLiteral("video_preview_back")), ui::ControlStateNormal);
  exitButton_->addTarget(weak, [weak](ui::Control&) {
    if (auto s = weak.lock()) s->handleExitButton();
  }, ui::ControlEventTouchUpInside);
  exitButton_->setHidden(hideBackButton_);
  view()->addSubview(exitButton_);
}

void KRVideoPlayerController::viewDidLoad() {
  KRBaseViewController::viewDidLoad();
  view()->setBackgroundColor(ui::Color::black());
  const double width = view()->bounds().width();
  videoView_ = KRVideoView::create(ui::Rect(0, 44, width, width));
  videoView_->setVideoFillMode(KRVideoView::FillMode::ResizeAspect);
  // Stays hidden until an item is ready, so that no empty or outdated picture shows.
  videoView_->playerLayer()->setHidden(true);
  view()->addSubview(videoView_);
}

void KRVideoPlayerController::setHideBackButton(bool hide) {
  hideBackButton_ = hide;
  if (exitButton_) exitButton_->setHidden(hide);
}

// An empty path is ignored and leaves the current video in place. Text without a scheme, or that
// does not parse as a URL, is used as a file path as it stands; a file URL gives its path part.
// The given text is stored even when it cannot be played.
void KRVideoPlayerController::setVideoPath(const QString& path) {
  if (path.isEmpty()) return;
  const auto url = fnd::URL::URLWithString(path);
  QString filePath;
  bool playable = true;
  if (!url || url->scheme().isEmpty()) {
    filePath = path;
  } else if (url->scheme().compare(QStringLiteral("file"), Qt::CaseInsensitive) == 0) {
    filePath = url->path();
  } else {
    // Only local files are played here; an address of another kind fails like an unplayable asset.
    playable = false;
  }
  videoPath_ = path;
  loadPath(filePath, playable);
}

void KRVideoPlayerController::loadPath(const QString& filePath, bool playable) {
  // Pausing changes the state as well, so a video set during playback waits for a new play instead
  // of starting by itself.
  if (state_ == KRVideoPlayerPlaybackState::Playing) pause();
  bufferingState_ = 0;
  itemReady_ = false;
  if (videoView_) videoView_->playerLayer()->setHidden(true);
  // Each load takes a new number and an older queued one gives up. With two paths set in a row,
  // the first block holds 1, sees 2 and returns, so only the last path is opened.
  const quint64 generation = ++loadGeneration_;
  const std::weak_ptr<KRVideoPlayerController> weak =
      std::static_pointer_cast<KRVideoPlayerController>(sharedController());
  // Opening reads the file; it is answered later, as the asset's keys would be.
  fnd::DispatchQueue::mainQueue()->async([weak, generation, filePath, playable] {
    auto self = weak.lock();
    if (!self || generation != self->loadGeneration_) return;
    fnd::Error error;
    // The checks run from left to right, so an unplayable address fails without a look at the
    // disk.
    if (!playable || !QFileInfo(filePath).isFile() || !self->player_->setContentPath(filePath, &error)) {
      self->fail();
      return;
    }
    self->ready();
  });
}

void KRVideoPlayerController::ready() {
  // Set before the delegate is told, so that a play called from its ready callback reaches the
  // player.
  itemReady_ = true;
  if (videoView_) {
    videoView_->setPlayer(player_);
    videoView_->playerLayer()->setHidden(false);
  }
  if (auto d = delegate()) d->videoPlayerReady(*this);
  // Covers a play that came while the item was still opening: it had set the state but could not
  // start the player.
  if (state_ == KRVideoPlayerPlaybackState::Playing) player_->play();
}

void KRVideoPlayerController::fail() { setState(KRVideoPlayerPlaybackState::Failed); }

// The delegate is told on every call, even when the state is the same as before; playing twice
// reports twice.
void KRVideoPlayerController::setState(KRVideoPlayerPlaybackState state) {
  state_ = state;
  if (auto d = delegate()) d->videoPlayerPlaybackStateDidChange(*this);
}

// The state changes at once, but the player starts only if the item is open; otherwise ready does
// it later.
void KRVideoPlayerController::play() {
  setState(KRVideoPlayerPlaybackState::Playing);
  if (itemReady_) player_->play();
}

void KRVideoPlayerController::pause() {
  // Only a playing video can be paused, which keeps the stopped and failed states from being
  // overwritten.
  if (state_ != KRVideoPlayerPlaybackState::Playing) return;
  player_->pause();
  setState(KRVideoPlayerPlaybackState::Paused);
}

// A paused video is not stopped, so the delegate hears of an end only when playback was under way.
void KRVideoPlayerController::stop() {
  if (state_ != KRVideoPlayerPlaybackState::Playing) return;
  player_->pause();
  setState(KRVideoPlayerPlaybackState::Stopped);
  if (auto d = delegate()) d->videoPlayerPlaybackDidEnd(*this);
}

void KRVideoPlayerController::playFromBeginning() {
  if (auto d = delegate()) d->videoPlayerPlaybackWillStartFromBeginning(*this);
  if (itemReady_) player_->seek(0);
  play();
}

void KRVideoPlayerController::itemDidPlayToEnd(const std::optional<fnd::Error>& error) {
  if (error) {
    fail();
    return;
  }
  // Rewinds in both cases. A loop goes on in the playing state without telling the delegate;
  // otherwise the stop reports the new state and the end.
  player_->seek(0);
  if (loops_) {
    player_->play();
  } else {
    stop();
  }
}

void KRVideoPlayerController::resignActive() {
  if (state_ == KRVideoPlayerPlaybackState::Playing) pause();
}

void KRVideoPlayerController::viewWillAppear(bool animated) {
  KRBaseViewController::viewWillAppear(animated);
  ui::StatusBar::shared().setHidden(true);
  play();
}

void KRVideoPlayerController::viewWillDisappear(bool animated) {
  KRBaseViewController::viewWillDisappear(animated);
  // Acts on the player directly and leaves the state alone, so the delegate is not told; appearing
  // again calls play, which resumes it.
  player_->pause();
}

void KRVideoPlayerController::touchesEnded(const ui::TouchSet& touches, const ui::Event* event) {
  if (videoPath_.isEmpty()) {
    KRBaseViewController::touchesEnded(touches, event);
    return;
  }
  switch (state_) {
    case KRVideoPlayerPlaybackState::Paused:
      play();
      break;
    case KRVideoPlayerPlaybackState::Stopped:
      playFromBeginning();
      break;
    case KRVideoPlayerPlaybackState::Playing:
    // After a failure the tap has no effect, because pause returns unless the video is playing.
    case KRVideoPlayerPlaybackState::Failed:
      pause();
      break;
  }
}

void KRVideoPlayerController::handleDoneButton() {
  stop();
  auto defaults = fnd::UserDefaults::standardUserDefaults();
  defaults->setBool(true, kEverCompleteVideoRecKey);
  defaults->synchronize();
  // Fetched before the pop, so that the delegate is held until it has been told. Without one the
  // controller dismisses itself.
  auto d = delegate();
  if (!d) {
    dismissViewControllerAnimated(true, [] { ui::StatusBar::shared().setHidden(false); });
    return;
  }
  ui::StatusBar::shared().setHidden(false);
  auto self = sharedController();  // the pop may let go of the last other holder
  if (auto nav = navigationController()) nav->popViewControllerAnimated(false);
  d->videoPlayerDismiss(*this, videoPath_);
}

// Going back reports the end of a running playback but, unlike the done button, does not hand over
// the path.
void KRVideoPlayerController::handleExitButton() {
  stop();
  if (auto nav = navigationController()) nav->popViewControllerAnimated(true);
}
