#pragma once

#include "Platform/UI/Drawing/Image.h"

#include <QByteArray>
#include <QHash>
#include <QMutex>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace net {

enum class ImageCacheType { None, Disk, Memory };

// Images by key (an address's text) in memory and on disk. The disk store keeps the downloaded bytes (or a
// JPEG of the image) under the MD5 of the key in the sandbox's Library/Caches, written atomically.
class ImageCache final {
 public:
  [[nodiscard]] static const std::shared_ptr<ImageCache>& sharedImageCache();
  ImageCache() = default;

  [[nodiscard]] static QString cacheKeyForURL(const QUrl& url);
  [[nodiscard]] QString diskCachePath() const;
  [[nodiscard]] QString defaultCachePathForKey(const QString& key) const;

  // Without data the image is written as JPEG.
  void storeImage(const ui::Image::Ptr& image, const std::optional<QByteArray>& data, const QString& key,
                  bool toDisk = true);
  [[nodiscard]] ui::Image::Ptr imageFromMemoryCacheForKey(const QString& key) const;
  // Memory first, then disk; a disk hit is kept in memory from then on.
  [[nodiscard]] ui::Image::Ptr imageFromDiskCacheForKey(const QString& key);
  [[nodiscard]] bool diskImageExistsWithKey(const QString& key) const;
  void removeImageForKey(const QString& key);
  void clearMemory();
  // The completion runs on the main thread once the files are gone.
  void clearDisk(std::function<void()> completion = {});

 private:
  mutable QMutex mutex_;
  QHash<QString, ui::Image::Ptr> memory_;
};

}  // namespace net
