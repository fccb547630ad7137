#pragma once

#include "Classes/media/video/KRVideoView.h"
#include "Classes/shell/widgets/ExtendedHitButton.h"
#include "Classes/shell/widgets/KRBaseViewController.h"

#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Media/MoviePlayerView.h"

#include <QString>

#include <memory>

class KRVideoPlayerController;

enum class KRVideoPlayerPlaybackState : int { Stopped = 0, Playing = 1, Paused = 2, Failed = 3 };

// The screen's opener. Only the confirm is required; the rest are heard by those that care.
class KRVideoPlayerControllerDelegate {
 public:
  virtual ~KRVideoPlayerControllerDelegate() = default;
  virtual void videoPlayerDismiss(KRVideoPlayerController& player, const QString& videoPath) = 0;
  // May come more than once for one video.
  virtual void videoPlayerReady(KRVideoPlayerController& player) {}
  virtual void videoPlayerPlaybackStateDidChange(KRVideoPlayerController& player) {}
  virtual void videoPlayerPlaybackWillStartFromBeginning(KRVideoPlayerController& player) {}
  virtual void videoPlayerPlaybackDidEnd(KRVideoPlayerController& player) {}
};

// Full-screen look at one square local video before it is used: a tap anywhere plays or pauses, the bottom
// button confirms, the top-left one goes back. Decoding happens in our own movie view on fnd::Clock; a movie
// that cannot be opened leaves the screen failed with its buttons working.
class KRVideoPlayerController : public KRBaseViewController {
 public:
  using Ptr = std::shared_ptr<KRVideoPlayerController>;
  static inline const QString kEverCompleteVideoRecKey = QStringLiteral("everCompeleteVideoRec");

  [[nodiscard]] static Ptr create();
  [[nodiscard]] static Ptr initWithVideoPath(const QString& path);
  ~KRVideoPlayerController() override;

  [[nodiscard]] const QString& videoPath() const { return videoPath_; }
  // Loads the video again, even for the same path; an empty path changes nothing. A text with a scheme is an
  // address (only file addresses can be played here), anything else a file path.
  void setVideoPath(const QString& path);

  void play();
  void pause();
  void stop();
  void playFromBeginning();

  [[nodiscard]] KRVideoPlayerPlaybackState playbackState() const { return state_; }
  [[nodiscard]] int bufferingState() const { return bufferingState_; }
  [[nodiscard]] bool playbackLoops() const { return loops_; }
  void setPlaybackLoops(bool loops) { loops_ = loops; }
  [[nodiscard]] bool hideBackButton() const { return hideBackButton_; }
  void setHideBackButton(bool hide);
  [[nodiscard]] std::shared_ptr<KRVideoPlayerControllerDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<KRVideoPlayerControllerDelegate> delegate) { delegate_ = std::move(delegate); }

  [[nodiscard]] const std::shared_ptr<media::MoviePlayerView>& player() const { return player_; }
  [[nodiscard]] const KRVideoView::Ptr& videoView() const { return videoView_; }
  [[nodiscard]] const ExtendedHitButton::Ptr& doneButton() const { return doneButton_; }
  [[nodiscard]] const ExtendedHitButton::Ptr& exitButton() const { return exitButton_; }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void touchesEnded(const ui::TouchSet& touches, const ui::Event* event) override;
  [[nodiscard]] bool prefersStatusBarHidden() const override { return true; }

 protected:
  KRVideoPlayerController() = default;
  void init();

 private:
  void loadPath(const QString& filePath, bool playable);
  void setState(KRVideoPlayerPlaybackState state);
  void ready();
  void fail();
  void itemDidPlayToEnd(const std::optional<fnd::Error>& error);
  void handleDoneButton();
  void handleExitButton();
  void resignActive();

  QString videoPath_;
  std::shared_ptr<media::MoviePlayerView> player_;
  KRVideoView::Ptr videoView_;
  ExtendedHitButton::Ptr doneButton_;
  ExtendedHitButton::Ptr exitButton_;
  KRVideoPlayerPlaybackState state_ = KRVideoPlayerPlaybackState::Stopped;
  int bufferingState_ = 0;
  bool loops_ = false;
  bool hideBackButton_ = false;
  bool itemReady_ = false;
  // Each load has its own number: a late answer of an earlier one is dropped.
  quint64 loadGeneration_ = 0;
  std::weak_ptr<KRVideoPlayerControllerDelegate> delegate_;
};
