#pragma once

#include "Platform/Media/MoviePlayerView.h"
#include "Platform/UI/Controllers/ViewController.h"
#include "Platform/UI/Controls/Button.h"

#include <QUrl>

#include <functional>
#include <memory>

class KRDownloader;

// The full-screen movie player: the movie on black and a done button. A local file plays at once; an address
// is fetched into the media cache first. The player leaves full screen at the end of the movie, on done or
// when the movie cannot be played; whoever opened it hears both the entry and the exit. No touch reaches the
// screens below while it leaves, nor for kTouchesHeldAfterLeaving after it left by itself.
class KRMoviePlayerViewController : public ui::ViewController {
 public:
  using Ptr = std::shared_ptr<KRMoviePlayerViewController>;

  // How long touches stay held after the player left by itself.
  static constexpr double kTouchesHeldAfterLeaving = 0.5;

  [[nodiscard]] static Ptr initWithContentURL(const QUrl& url);
  ~KRMoviePlayerViewController() override;

  [[nodiscard]] const QUrl& contentURL() const { return url_; }
  void setContentURL(const QUrl& url);

  // The picture's view; made with the screen.
  [[nodiscard]] const std::shared_ptr<media::MoviePlayerView>& moviePlayer() const { return movie_; }
  [[nodiscard]] const std::shared_ptr<ui::Button>& doneButton() const { return doneButton_; }
  [[nodiscard]] bool isPlaying() const { return movie_->isPlaying(); }
  // The file being played; empty until a local file is open.
  [[nodiscard]] const QString& playingPath() const { return playingPath_; }

  void setWillEnterFullscreenHandler(std::function<void()> handler) { willEnter_ = std::move(handler); }
  void setWillExitFullscreenHandler(std::function<void()> handler) { willExit_ = std::move(handler); }

  // Presents the player over the top screen of the key window.
  void presentFullscreen(bool animated);
  void stop();

  void loadView() override;
  void viewWillAppear(bool animated) override;
  [[nodiscard]] bool prefersStatusBarHidden() const override { return true; }

 private:
  KRMoviePlayerViewController() = default;
  void prepareToPlay();
  void playFile(const QString& path);
  enum class Exit { Done, ByItself };
  void exitFullscreen(Exit why);

  QUrl url_;
  QString playingPath_;
  std::shared_ptr<media::MoviePlayerView> movie_;
  std::shared_ptr<ui::Button> doneButton_;
  std::shared_ptr<KRDownloader> download_;
  std::function<void()> willEnter_;
  std::function<void()> willExit_;
  bool exiting_ = false;
};
