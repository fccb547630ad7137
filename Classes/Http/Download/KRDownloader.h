#pragma once

#include "Classes/Http/Download/KRDataRequestOperation.h"
#include "Classes/Model/KRMediaType.h"
#include "Platform/Foundation/DispatchQueue.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Net/OperationQueue.h"
#include "Platform/Net/URLRequest.h"
#include "Platform/UI/Drawing/Image.h"

#include <QByteArray>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

// What a download hands over: nothing for a file that was in the cache already, an image for pictures, the
// bytes otherwise.
struct KRDownloadedObject {
  ui::Image::Ptr image;
  std::optional<QByteArray> data;
  [[nodiscard]] bool isNil() const { return !image && !data; }
};

// One media download into the resource cache. The body streams into a temporary file that is renamed into
// the cache only when the transfer succeeded; an address already downloading is joined rather than fetched
// twice, and everyone waiting on it is answered. Callbacks arrive on the main thread.
class KRDownloader final : public std::enable_shared_from_this<KRDownloader> {
 public:
  using ProgressBlock = std::function<void(qint64 totalRead, qint64 totalExpected)>;
  using SuccessBlock = std::function<void(int kind, const KRDownloadedObject& object, const QUrl& fileURL)>;
  // The error is absent when the downloaded file turned out empty.
  using FailureBlock = std::function<void(const std::optional<fnd::Error>& error)>;

  [[nodiscard]] static std::shared_ptr<KRDownloader> initWithUrl(const QUrl& url, int type);
  [[nodiscard]] static const std::shared_ptr<net::OperationQueue>& sharedDataRequestOperationQueue();

  void setProgressBlock(ProgressBlock block) { progressBlock_ = std::move(block); }
  void setSuccessBlock(SuccessBlock block) { successBlock_ = std::move(block); }
  void setFailureBlock(FailureBlock block) { failureBlock_ = std::move(block); }

  // Call on the main thread.
  void start();
  void cancel();

  [[nodiscard]] static std::shared_ptr<KRDataRequestOperation> operationWithURLRequest(const net::URLRequest& request);
  [[nodiscard]] std::optional<QUrl> cachedURL(const QUrl& url) const;
  [[nodiscard]] KRDownloadedObject cachedData(const QUrl& url) const;
  [[nodiscard]] static QString tmpPathWithURL(const QUrl& url);
  [[nodiscard]] static int fileTypeWithURL(const QUrl& url);
  [[nodiscard]] static QString cachePathWithURL(const QUrl& url);

  [[nodiscard]] int downloadType() const { return downloadType_; }
  void setDownloadType(int type) { downloadType_ = type; }
  [[nodiscard]] const net::URLRequest& urlRequest() const { return urlRequest_; }
  [[nodiscard]] const std::shared_ptr<KRDataRequestOperation>& requestOperation() const { return requestOperation_; }

  KRDownloader(const KRDownloader&) = delete;
  KRDownloader& operator=(const KRDownloader&) = delete;
  ~KRDownloader() = default;

 private:
  KRDownloader() = default;

  std::shared_ptr<KRDataRequestOperation> requestOperation_;
  ProgressBlock progressBlock_;
  SuccessBlock successBlock_;
  FailureBlock failureBlock_;
  int downloadType_ = KRMediaTypeAny;
  net::URLRequest urlRequest_;
  std::shared_ptr<fnd::DispatchQueue> downloadQueue_;
  std::shared_ptr<fnd::DispatchQueue> cacheQueue_;
};
