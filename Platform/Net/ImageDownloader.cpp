/*
 * Fetches images by address, trying the memory cache, then the disk cache, then the network.
 * Requests for an address already loading join the waiters under its key, so one transfer answers
 * them together. A reply is decoded on a background queue, then stored and handed out on the main
 * thread. The waiter lists and the set of failed addresses have no lock; the transfer callbacks
 * touch them on the main thread, so calls belong there too.
 */
#include "Platform/Net/ImageDownloader.h"

#include "Platform/Foundation/DispatchQueue.h"
#include "Platform/Net/URLError.h"
#include "Platform/UI/Views/Screen.h"

namespace net {
namespace {

fnd::Error imageError(const QUrl& url, const QString& why) {
  fnd::Error error = makeURLError(ImageDownloader::kImageErrorCode, url);
  error.userInfo.insert(fnd::kLocalizedDescriptionKey, why);
  return error;
}

// Failures that say nothing about the address itself are not remembered against it.
bool isTransient(const fnd::Error& error) {
  // The domain is checked first, because a code means something only within its own domain.
  return error.domain == fnd::kURLErrorDomain &&
         (error.code == kURLErrorCancelled || error.code == kURLErrorTimedOut ||
          error.code == kURLErrorNotConnectedToInternet || error.code == kURLErrorNetworkConnectionLost ||
          error.code == kURLErrorCannotFindHost || error.code == kURLErrorCannotConnectToHost);
}

}  // namespace

const std::shared_ptr<ImageDownloader>& ImageDownloader::sharedDownloader() {
  static const std::shared_ptr<ImageDownloader> downloader =
      std::make_shared<ImageDownloader>(ImageCache::sharedImageCache());
  return downloader;
}

ImageDownloader::ImageDownloader(std::shared_ptr<ImageCache> cache) : cache_(std::move(cache)) {}

bool ImageDownloader::hasFailed(const QUrl& url) const { return failed_.contains(ImageCache::cacheKeyForURL(url)); }

void ImageDownloader::clearFailedURLs() { failed_.clear(); }

std::shared_ptr<ImageDownloader::Token> ImageDownloader::downloadImageWithURL(const QUrl& url, unsigned options,
                                                                              Progress progress, Completed completed) {
  auto token = std::make_shared<Token>();
  Waiter waiter{token, std::move(progress), std::move(completed)};
  // Delivers a result on a later turn of the main loop. The token is tested when the queued work
  // runs, so a cancel made after the request returned still silences the callback.
  const auto later = [](Waiter w, ui::Image::Ptr image, std::optional<fnd::Error> error, ImageCacheType type) {
    HttpOperation::enqueueOnMainThread([w = std::move(w), image = std::move(image), error, type] {
      if (!w.token->isCancelled() && w.completed) {
        w.completed(image, error, type);
      }
    });
  };
  // Reported but not added to the failed set, as nothing was tried.
  if (!url.isValid() || url.host().isEmpty()) {
    later(std::move(waiter), nullptr, imageError(url, QStringLiteral("no image address")), ImageCacheType::None);
    return token;
  }
  const QString key = ImageCache::cacheKeyForURL(url);
  // This comes before the cache lookups, so a remembered address is refused even if its image is
  // cached, unless the caller sets RetryFailed.
  if (failed_.contains(key) && (options & RetryFailed) == 0) {
    later(std::move(waiter), nullptr, imageError(url, QStringLiteral("this address failed before")),
          ImageCacheType::None);
    return token;
  }
  if (auto image = cache_->imageFromMemoryCacheForKey(key)) {
    // The one result delivered inside the call: the callback runs before the caller has received
    // its token.
    if (waiter.completed) {
      waiter.completed(image, std::nullopt, ImageCacheType::Memory);
    }
    return token;
  }
  if (cache_->diskImageExistsWithKey(key)) {
    // Null when the file cannot be opened or decoded; the request then goes on to the network, and
    // a good reply is stored under the same key.
    if (auto image = cache_->imageFromDiskCacheForKey(key)) {
      later(std::move(waiter), image, std::nullopt, ImageCacheType::Disk);
      return token;
    }
  }
  load(url, key, std::move(waiter));
  return token;
}

void ImageDownloader::load(const QUrl& url, const QString& key, Waiter waiter) {
  auto& waiting = running_[key];
  waiting.push_back(std::move(waiter));
  // Only the first waiter starts a transfer: three requests for one address during a load make one
  // operation and raise the count by 1.
  if (waiting.size() > 1) {
    return;  // already on its way
  }
  ++networkLoads_;
  URLRequest request(url);
  request.setValueForHTTPHeaderField(QStringLiteral("image/*"), QStringLiteral("Accept"));
  request.setTimeoutInterval(15);
  auto operation = HttpOperation::make(request);
  // A running operation holds itself and its callbacks, so a strong pointer here would keep the
  // downloader alive until the transfer ended.
  const std::weak_ptr<ImageDownloader> weak = weak_from_this();
  operation->setDownloadProgressBlock([weak, key](qint64 received, qint64 expected) {
    auto self = weak.lock();
    if (!self) {
      return;
    }
    // Works on a copy of the list, so a progress callback may request images without disturbing
    // the loop.
    for (const auto& w : self->running_.value(key)) {
      if (!w.token->isCancelled() && w.progress) {
        w.progress(received, expected);
      }
    }
  });
  operation->setCompletionBlock(
      [weak, key, url](const std::shared_ptr<HttpOperation>&, const QByteArray& body) {
        // Decoding can take a while for big pictures: off the main thread, back with the result.
        const double scale = ui::Screen::mainScreen().scale();
        fnd::DispatchQueue::globalQueue()->async([weak, key, url, body, scale] {
          auto image = ui::Image::imageWithData(body, scale);
          // Back to the main thread before the shared state is touched. The original bytes travel
          // along so the disk gets them as received, not a JPEG made from the image.
          HttpOperation::enqueueOnMainThread([weak, key, url, body, image] {
            auto self = weak.lock();
            if (!self) {
              return;
            }
            // A 2xx reply that does not decode, such as an HTML page, counts against the address.
            if (!image) {
              self->failed_.insert(key);
              self->finish(key, nullptr, imageError(url, QStringLiteral("the reply is no image")),
                           ImageCacheType::None);
              return;
            }
            // Clears the mark left by an earlier failure once a retry succeeds. Storing comes
            // before finishing, so callbacks already find the image in the cache.
            self->failed_.remove(key);
            self->cache_->storeImage(image, body, key);
            self->finish(key, image, std::nullopt, ImageCacheType::None);
          });
        });
      },
      [weak, key](const std::shared_ptr<HttpOperation>&, const fnd::Error& error) {
        auto self = weak.lock();
        if (!self) {
          return;
        }
        // A 404 arrives as a bad server response and is remembered; a timeout is not, so the next
        // request tries again.
        if (!isTransient(error)) {
          self->failed_.insert(key);
        }
        self->finish(key, nullptr, error, ImageCacheType::None);
      });
  operation->start();
}

void ImageDownloader::finish(const QString& key, const ui::Image::Ptr& image, const std::optional<fnd::Error>& error,
                             ImageCacheType type) {
  // The list is taken out before the callbacks run, so one that asks for the same address again
  // starts afresh instead of joining a list that is already being answered. Cancelled waiters are
  // skipped, though the image was stored all the same.
  const std::vector<Waiter> waiting = running_.take(key);
  for (const auto& w : waiting) {
    if (!w.token->isCancelled() && w.completed) {
      w.completed(image, error, type);
    }
  }
}

}  // namespace net
