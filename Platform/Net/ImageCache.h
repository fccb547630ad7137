#pragma once

#include "Platform/UI/Drawing/Image.h"

#include <QByteArray>
#include <QCache>
#include <QMutex>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace net {

enum class ImageCacheType { None, Disk, Memory };

// Images by key (an address's text) in memory and on disk. The disk store keeps the downloaded bytes (or a
// JPEG of the image) under the MD5 of the key in the sandbox's Library/Caches, written atomically. The memory
// store holds decoded pixels, so it is bounded by their bytes: past the limit the pictures asked for longest ago
// leave it (a view still showing one keeps it; the disk has it again), and the shared cache empties it when the
// application is warned that memory runs low.
class ImageCache final {
 public:
  static constexpr qsizetype kDefaultMemoryLimitBytes = qsizetype{64} << 20;

  [[nodiscard]] static const std::shared_ptr<ImageCache>& sharedImageCache();
  explicit ImageCache(qsizetype memoryLimitBytes = kDefaultMemoryLimitBytes);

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
  // The decoded bytes the memory store holds, and its bound (a lower one drops the oldest at once).
  [[nodiscard]] qsizetype memoryBytes() const;
  [[nodiscard]] qsizetype memoryLimitBytes() const;
  void setMemoryLimitBytes(qsizetype bytes);
  // The completion runs on the main thread once the files are gone.
  void clearDisk(std::function<void()> completion = {});

 private:
  void keepInMemory(const QString& key, const ui::Image::Ptr& image);

  mutable QMutex mutex_;
  // A lookup counts as a use: QCache drops the least recently used first.
  mutable QCache<QString, ui::Image::Ptr> memory_;
};

}  // namespace net
