/*
 * Keeps decoded images under a text key in two layers: a memory store bounded by cost, and one
 * file per key on disk. Storing fills memory and, if asked, the disk; the disk lookup tries memory
 * first and puts what it decodes back there. One mutex guards the memory store alone, so file work
 * and decoding run outside it.
 */
#include "Platform/Net/ImageCache.h"

#include "Platform/Foundation/Crypto.h"
#include "Platform/Foundation/FileManager.h"
#include "Platform/Foundation/MemoryPressure.h"
#include "Platform/Foundation/Sandbox.h"
#include "Platform/Net/HttpOperation.h"
#include "Platform/UI/Views/Screen.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMutexLocker>

#include <algorithm>

namespace net {

namespace {
// The pixels an image holds, its frames' too.
qsizetype decodedBytes(const ui::Image& image) {
  // A frame that is the image itself is skipped so its pixels count once: three frames of 40,000
  // bytes, one of them the image, cost 120,000.
  qsizetype bytes = image.cgImage().sizeInBytes();
  for (const auto& frame : image.images()) {
    if (frame && frame.get() != &image) bytes += frame->cgImage().sizeInBytes();
  }
  // At least 1, because an entry of zero cost would never count towards the limit.
  return std::max<qsizetype>(bytes, 1);
}
}  // namespace

const std::shared_ptr<ImageCache>& ImageCache::sharedImageCache() {
  static const std::shared_ptr<ImageCache> cache = [] {
    auto made = std::make_shared<ImageCache>();
    // The reliever holds only a weak pointer, so registering it does not keep the cache alive.
    fnd::MemoryPressure::addReliever([weak = std::weak_ptr<ImageCache>(made)] {
      if (const auto self = weak.lock()) self->clearMemory();
    });
    return made;
  }();
  return cache;
}

ImageCache::ImageCache(qsizetype memoryLimitBytes) : memory_(memoryLimitBytes) {}

QString ImageCache::cacheKeyForURL(const QUrl& url) { return url.toString(QUrl::FullyEncoded); }

QString ImageCache::diskCachePath() const {
  // Follows the sandbox, which tests replace.
  return fnd::Sandbox::libraryPath() + QStringLiteral("/Caches/com.korrin.ImageCache");
}

QString ImageCache::defaultCachePathForKey(const QString& key) const {
  // Hashing turns a key with slashes and colons into a flat file name.
  return diskCachePath() + QLatin1Char('/') + fnd::Crypto::md5Hex(key.toUtf8());
}

void ImageCache::storeImage(const ui::Image::Ptr& image, const std::optional<QByteArray>& data, const QString& key,
                            bool toDisk) {
  if (!image || key.isEmpty()) {
    return;
  }
  keepInMemory(key, image);
  if (!toDisk) {
    return;
  }
  QByteArray bytes = data.value_or(QByteArray());
  // Missing and empty data are treated alike. JPEG has no alpha channel, so a file made here holds
  // no transparency.
  if (bytes.isEmpty()) {
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image->uprightBitmap().save(&buffer, "JPEG", 90);
  }
  QDir().mkpath(diskCachePath());
  (void)fnd::FileManager::writeAtomically(defaultCachePathForKey(key), bytes);
}

ui::Image::Ptr ImageCache::imageFromMemoryCacheForKey(const QString& key) const {
  QMutexLocker lock(&mutex_);
  const ui::Image::Ptr* kept = memory_.object(key);
  // The pointer is copied while the lock is held, since an eviction on another thread deletes the
  // cache's own copy.
  return kept != nullptr ? *kept : nullptr;
}

ui::Image::Ptr ImageCache::imageFromDiskCacheForKey(const QString& key) {
  if (auto image = imageFromMemoryCacheForKey(key)) {
    return image;
  }
  QFile file(defaultCachePathForKey(key));
  if (!file.open(QIODevice::ReadOnly)) {
    return nullptr;
  }
  auto image = ui::Image::imageWithData(file.readAll(), ui::Screen::mainScreen().scale());
  if (image) keepInMemory(key, image);
  return image;
}

bool ImageCache::diskImageExistsWithKey(const QString& key) const { return QFile::exists(defaultCachePathForKey(key)); }

void ImageCache::removeImageForKey(const QString& key) {
  {
    QMutexLocker lock(&mutex_);
    memory_.remove(key);
  }
  QFile::remove(defaultCachePathForKey(key));
}

void ImageCache::clearMemory() {
  QMutexLocker lock(&mutex_);
  memory_.clear();
}

qsizetype ImageCache::memoryBytes() const {
  QMutexLocker lock(&mutex_);
  return memory_.totalCost();
}

qsizetype ImageCache::memoryLimitBytes() const {
  QMutexLocker lock(&mutex_);
  return memory_.maxCost();
}

void ImageCache::setMemoryLimitBytes(qsizetype bytes) {
  QMutexLocker lock(&mutex_);
  memory_.setMaxCost(bytes);
}

// Takes the mutex itself, and QMutex is not recursive by default, so callers must not hold it.
// Inserting under a key already present replaces the older image.
void ImageCache::keepInMemory(const QString& key, const ui::Image::Ptr& image) {
  QMutexLocker lock(&mutex_);
  // One larger than the whole bound is not kept (QCache deletes it at once); a smaller one pushes out the oldest.
  memory_.insert(key, new ui::Image::Ptr(image), decodedBytes(*image));
}

void ImageCache::clearDisk(std::function<void()> completion) {
  QDir(diskCachePath()).removeRecursively();
  if (completion) {
    // Queued even from the main thread, so the completion never runs inside this call. The memory
    // store is left as it was.
    HttpOperation::enqueueOnMainThread(std::move(completion));
  }
}

}  // namespace net
