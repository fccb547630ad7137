#include "Libraries/KRPhotoBrowser/KRBrowserPhoto.h"

#include "Platform/Foundation/DispatchQueue.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Net/ImageDownloader.h"

#include <QPainter>

#include <thread>

KRBrowserPhoto::Ptr KRBrowserPhoto::photoWithImage(const ui::Image::Ptr& image) {
  auto photo = std::make_shared<KRBrowserPhoto>();
  photo->image_ = image;
  return photo;
}

KRBrowserPhoto::Ptr KRBrowserPhoto::photoWithFilePath(const QString& path) {
  auto photo = std::make_shared<KRBrowserPhoto>();
  photo->path_ = path;
  return photo;
}

KRBrowserPhoto::Ptr KRBrowserPhoto::photoWithURL(const QUrl& url) {
  auto photo = std::make_shared<KRBrowserPhoto>();
  photo->url_ = url;
  return photo;
}

std::vector<KRBrowserPhoto::Ptr> KRBrowserPhoto::photosWithImages(const std::vector<ui::Image::Ptr>& images) {
  std::vector<Ptr> photos;
  for (const auto& image : images) {
    if (image) photos.push_back(photoWithImage(image));
  }
  return photos;
}

std::vector<KRBrowserPhoto::Ptr> KRBrowserPhoto::photosWithFilePaths(const QVariantList& paths) {
  std::vector<Ptr> photos;
  for (const auto& path : paths) {
    if (path.typeId() == QMetaType::QString) photos.push_back(photoWithFilePath(path.toString()));
  }
  return photos;
}

std::vector<KRBrowserPhoto::Ptr> KRBrowserPhoto::photosWithURLs(const QVariantList& urls) {
  std::vector<Ptr> photos;
  for (const auto& url : urls) {
    if (url.typeId() == QMetaType::QUrl) {
      photos.push_back(photoWithURL(url.toUrl()));
    } else if (url.typeId() == QMetaType::QString) {
      photos.push_back(photoWithURL(QUrl(url.toString())));
    }
  }
  return photos;
}

ui::Image::Ptr KRBrowserPhoto::decodedImageWithImage(const ui::Image::Ptr& image) {
  if (!image) return nullptr;
  const QImage& upright = image->uprightBitmap();
  if (upright.isNull()) return nullptr;
  QImage bitmap(upright.size(), QImage::Format_ARGB32_Premultiplied);
  if (bitmap.isNull()) return nullptr;
  bitmap.fill(Qt::transparent);
  {
    QPainter painter(&bitmap);
    painter.drawImage(0, 0, upright);
  }
  return ui::Image::make(std::move(bitmap), 1.0);
}

ui::Image::Ptr KRBrowserPhoto::underlyingImage() const { return image_; }

void KRBrowserPhoto::setUnderlyingImage(ui::Image::Ptr image) { image_ = std::move(image); }

void KRBrowserPhoto::loadUnderlyingImageAndNotify() {
  if (image_) {
    imageLoadingComplete();
    return;
  }
  if (loading_) return;
  const std::weak_ptr<KRBrowserPhoto> weakSelf = shared_from_this();
  if (path_) {
    loading_ = true;
    const QString path = *path_;
    // Read and decoded off the main thread; the image changes hands only on the main queue.
    std::thread([weakSelf, path] {
      ui::Image::Ptr decoded = decodedImageWithImage(ui::Image::imageWithContentsOfFile(path));
      fnd::DispatchQueue::mainQueue()->async([weakSelf, decoded] {
        const auto self = weakSelf.lock();
        if (!self) return;
        self->image_ = decoded;
        self->imageLoadingComplete();
      });
    }).detach();
    return;
  }
  if (url_) {
    loading_ = true;
    net::ImageDownloader::sharedDownloader()->downloadImageWithURL(
        *url_, 0,
        [weakSelf](qint64 received, qint64 expected) {
          const auto self = weakSelf.lock();
          if (self && self->progressUpdateBlock && expected > 0) {
            self->progressUpdateBlock(static_cast<float>(received) / static_cast<float>(expected));
          }
        },
        [weakSelf](const ui::Image::Ptr& image, const std::optional<fnd::Error>&, net::ImageCacheType) {
          fnd::DispatchQueue::mainQueue()->async([weakSelf, image] {
            const auto self = weakSelf.lock();
            if (!self) return;
            self->image_ = image;
            self->imageLoadingComplete();
          });
        });
    return;
  }
  image_.reset();
  imageLoadingComplete();
}

void KRBrowserPhoto::unloadUnderlyingImage() {
  if (path_ || url_) image_.reset();
}

void KRBrowserPhoto::imageLoadingComplete() {
  loading_ = false;
  fnd::NotificationCenter::defaultCenter().postNotificationName(kLoadingDidEndNotification, shared_from_this());
}
