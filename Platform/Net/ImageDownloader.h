#pragma once

#include "Platform/Foundation/Error.h"
#include "Platform/Net/HttpOperation.h"
#include "Platform/Net/ImageCache.h"

#include <QHash>
#include <QSet>
#include <QUrl>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace net {

// Loads images by address: from the memory store at once, from the disk store, or from the network (one
// transfer per address however many ask), then keeps them in both stores. Addresses that failed are not
// asked again unless the caller says to retry them; such a refusal, an address that is none, and bytes
// that are no image end with code -1.
class ImageDownloader final : public std::enable_shared_from_this<ImageDownloader> {
 public:
  enum Option : unsigned { RetryFailed = 1U << 0 };
  using Progress = std::function<void(qint64 received, qint64 expected)>;
  using Completed = std::function<void(const ui::Image::Ptr& image, const std::optional<fnd::Error>& error,
                                       ImageCacheType cacheType)>;

  // What a caller holds while it waits; cancelling it only stops its own callbacks.
  class Token final {
   public:
    void cancel() { cancelled_ = true; }
    [[nodiscard]] bool isCancelled() const { return cancelled_; }

   private:
    bool cancelled_ = false;
  };

  static constexpr long long kImageErrorCode = -1;

  [[nodiscard]] static const std::shared_ptr<ImageDownloader>& sharedDownloader();
  explicit ImageDownloader(std::shared_ptr<ImageCache> cache);

  // Call on the main thread; a memory hit answers before this returns, everything else later on the main thread.
  std::shared_ptr<Token> downloadImageWithURL(const QUrl& url, unsigned options, Progress progress,
                                              Completed completed);
  [[nodiscard]] const std::shared_ptr<ImageCache>& imageCache() const { return cache_; }
  [[nodiscard]] bool hasFailed(const QUrl& url) const;
  void clearFailedURLs();
  // Requests sent over the network so far (for tests and diagnostics).
  [[nodiscard]] int networkLoadCount() const { return networkLoads_; }

 private:
  struct Waiter {
    std::shared_ptr<Token> token;
    Progress progress;
    Completed completed;
  };
  void load(const QUrl& url, const QString& key, Waiter waiter);
  void finish(const QString& key, const ui::Image::Ptr& image, const std::optional<fnd::Error>& error,
              ImageCacheType type);

  std::shared_ptr<ImageCache> cache_;
  QSet<QString> failed_;
  QHash<QString, std::vector<Waiter>> running_;
  int networkLoads_ = 0;
};

}  // namespace net
