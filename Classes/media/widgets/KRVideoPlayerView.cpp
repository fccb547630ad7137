#include "Classes/media/widgets/KRVideoPlayerView.h"

#include "Classes/Http/Download/UIImageView+Progress.h"
#include "Classes/Http/Upload/KRCloudStoreUtils.h"
#include "Classes/shell/helpers/UIImage+Extension.h"

#include "Platform/Foundation/DispatchQueue.h"
#include "Platform/Media/VideoThumbnail.h"
#include "Platform/UI/Gestures/TapGestureRecognizer.h"

namespace {
constexpr double kLocalStillTime = 0.1;
// The cloud store's 480 x 480 first frame.
constexpr KRThumbnailSize kRemoteStillSize = 2;
}  // namespace

KRVideoPlayerView::Ptr KRVideoPlayerView::create(const ui::Rect& frame) {
  Ptr tile(new KRVideoPlayerView());
  tile->setFrame(frame);
  tile->build();
  return tile;
}

void KRVideoPlayerView::build() {
  setBackgroundColor(ui::Color::lightGray());
  layer()->setCornerRadius(5);
  setClipsToBounds(true);
  replaceImageView();
  playIcon_ = std::make_shared<ui::ImageView>(ui::Image::named(QStringLiteral("feed_icon_video")));
  addSubview(playIcon_);
  const std::weak_ptr<KRVideoPlayerView> weak = std::static_pointer_cast<KRVideoPlayerView>(sharedView());
  auto tap = std::make_shared<ui::TapGestureRecognizer>();
  tap->addTarget(weak, [weak](ui::GestureRecognizer&) {
    if (auto self = weak.lock()) self->play();
  });
  addGestureRecognizer(tap);
  layoutSubviews();
}

void KRVideoPlayerView::replaceImageView() {
  auto fresh = std::make_shared<ui::ImageView>(bounds());
  if (imageView_) {
    insertSubviewAbove(fresh, imageView_);
    imageView_->removeFromSuperview();
  } else {
    insertSubview(fresh, 0);
  }
  imageView_ = fresh;
}

void KRVideoPlayerView::layoutSubviews() {
  imageView_->setFrame(bounds());
  if (playIcon_) {
    playIcon_->sizeToFit();
    playIcon_->setCenter(imageView_->center());
  }
}

void KRVideoPlayerView::makePlayerIfNeeded() {
  if (player_) return;
  player_ = KRMoviePlayerViewController::initWithContentURL(url_);
  const std::weak_ptr<KRMoviePlayerViewController> weakPlayer = player_;
  player_->setWillExitFullscreenHandler([weakPlayer] {
    if (auto p = weakPlayer.lock()) p->stop();
  });
}

void KRVideoPlayerView::setUrl(const QUrl& url) {
  url_ = url;
  const quint64 generation = ++stillGeneration_;
  if (remoteLoad_) {
    // The earlier address's still may still be on its way into the old view; this one starts clean.
    replaceImageView();
  }
  imageView_->setImage(nullptr);
  remoteLoad_ = false;
  if (url.isLocalFile()) {
    makePlayerIfNeeded();
    const QString path = url.toLocalFile();
    const std::weak_ptr<KRVideoPlayerView> weak = std::static_pointer_cast<KRVideoPlayerView>(sharedView());
    fnd::DispatchQueue::globalQueue()->async([weak, generation, path] {
      fnd::Error error;
      const ui::Image::Ptr still = media::VideoThumbnail::imageAtTime(path, kLocalStillTime, &error);
      fnd::DispatchQueue::mainQueue()->async([weak, generation, still] {
        auto self = weak.lock();
        if (!self || generation != self->stillGeneration_ || !still) return;
        const ui::Size size = self->imageView_->bounds().size;
        self->imageView_->setImage(size.width > 0 && size.height > 0 ? UIImage_Extension::cutCenterSize(*still, size)
                                                                     : still);
        self->imageView_->setContentMode(ui::ContentMode::Center);
        self->imageView_->setClipsToBounds(true);
      });
    });
    return;
  }
  if (url.isEmpty()) return;
  remoteLoad_ = true;
  // The store's own addresses carry the port when it is not the default one.
  const QString host = url.port() == -1 ? url.host() : url.host() + QStringLiteral(":") + QString::number(url.port());
  QString path = url.path();
  if (path.startsWith(QLatin1Char('/'))) path.remove(0, 1);
  const QUrl still = KRCloudStoreUtils::videoFirstFrameURLWithPath(path, host, kRemoteStillSize);
  const std::weak_ptr<ui::ImageView> weakView = imageView_;
  UIImageView_Progress::setImageWithURL(
      imageView_, still, nullptr, {},
      [weakView](int, const ui::Image::Ptr&) {
        if (auto view = weakView.lock()) {
          view->setContentMode(ui::ContentMode::Center);
          view->setClipsToBounds(true);
        }
      },
      {});
}

void KRVideoPlayerView::play() {
  if (url_.isEmpty()) return;
  makePlayerIfNeeded();
  player_->setContentURL(url_);
  player_->presentFullscreen(true);
}
