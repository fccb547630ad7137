#pragma once

#include "Classes/media/widgets/KRMoviePlayerViewController.h"

#include "Platform/UI/Views/ImageView.h"
#include "Platform/UI/Views/View.h"

#include <QUrl>

#include <memory>

// The inline tile of a video in a note: a rounded grey box with a still and a play icon; a tap plays the
// video full screen. A local file's still is its frame at 0.1 s, a stored video's the cloud store's 480 x 480
// first frame. Reused tiles let go of the earlier video: a still that arrives late for it is dropped.
class KRVideoPlayerView : public ui::View {
 public:
  using Ptr = std::shared_ptr<KRVideoPlayerView>;

  [[nodiscard]] static Ptr create(const ui::Rect& frame = {});

  [[nodiscard]] const QUrl& url() const { return url_; }
  void setUrl(const QUrl& url);
  void reload() { setUrl(url_); }
  void play();

  [[nodiscard]] const std::shared_ptr<ui::ImageView>& imageView() const { return imageView_; }
  [[nodiscard]] const std::shared_ptr<ui::ImageView>& playIcon() const { return playIcon_; }
  // Made by the first tap or the first local file.
  [[nodiscard]] const KRMoviePlayerViewController::Ptr& player() const { return player_; }

  void layoutSubviews() override;

 private:
  KRVideoPlayerView() = default;
  void build();
  void makePlayerIfNeeded();
  void replaceImageView();

  QUrl url_;
  std::shared_ptr<ui::ImageView> imageView_;
  std::shared_ptr<ui::ImageView> playIcon_;
  KRMoviePlayerViewController::Ptr player_;
  bool remoteLoad_ = false;
  quint64 stillGeneration_ = 0;
};
