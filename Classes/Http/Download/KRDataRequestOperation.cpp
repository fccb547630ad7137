/*
 * Runs media requests and reports their end in one of two ways. An operation from make() serves a
 * list of waiters, which its progress and completion blocks walk; one from
 * dataRequestOperationWithRequest() answers a single pair of callbacks and can process the body on
 * a background queue first. Both pass through transferDidFinish(), which checks status and media
 * type before success is declared. The waiter list is guarded by a mutex and copied out before
 * callbacks run.
 */
#include "Classes/Http/Download/KRDataRequestOperation.h"

#include "Platform/Foundation/DispatchQueue.h"
#include "Platform/Net/URLError.h"

#include <QFileInfo>
#include <QSet>

namespace {

constexpr long long kCannotDecodeContentData = -1016;

// Shared by every operation that processes its body.
const std::shared_ptr<fnd::DispatchQueue>& processingQueue() {
  // The queue is concurrent, so two bodies can be processed at once and a small one may be
  // answered before a larger one that arrived earlier.
  static const auto queue = fnd::DispatchQueue::createConcurrent(QStringLiteral("com.norvale.korrin.data-processing"));
  return queue;
}

}  // namespace

std::shared_ptr<KRDataRequestOperation> KRDataRequestOperation::make(net::URLRequest request) {
  auto operation = std::shared_ptr<KRDataRequestOperation>(new KRDataRequestOperation(std::move(request)));
  // The operation holds this block, so a strong pointer inside it would form a cycle and keep the
  // operation alive for good.
  const std::weak_ptr<KRDataRequestOperation> weak = operation;
  operation->setDownloadProgressBlock([weak](qint64 done, qint64 total) {
    if (auto self = weak.lock()) {
      for (const auto& waiter : self->waiters()) {
        if (waiter.progress) {
          waiter.progress(done, total);
        }
      }
    }
  });
  // Success and failure share this path; an empty error means success. The cast holds because the
  // block is installed only on the operation created above.
  const auto end = [](const std::shared_ptr<net::HttpOperation>& finished, const std::optional<fnd::Error>& error) {
    auto self = std::static_pointer_cast<KRDataRequestOperation>(finished);
    for (const auto& waiter : self->waiters()) {
      if (waiter.end) {
        waiter.end(self, error);
      }
    }
  };
  operation->setCompletionBlock([end](const auto& finished, const QByteArray&) { end(finished, std::nullopt); },
                                [end](const auto& finished, const fnd::Error& error) { end(finished, error); });
  return operation;
}

std::shared_ptr<KRDataRequestOperation> KRDataRequestOperation::dataRequestOperationWithRequest(
    net::URLRequest request, DataProcessingBlock processing, RequestSuccess success, RequestFailure failure) {
  auto operation = std::shared_ptr<KRDataRequestOperation>(new KRDataRequestOperation(std::move(request)));
  operation->setCompletionBlock(
      [processing = std::move(processing), success = std::move(success)](
          const std::shared_ptr<net::HttpOperation>& finished, const QByteArray& body) {
        // With nobody to take the result, the processing is skipped as well.
        if (!success) return;
        if (!processing) {
          success(finished->request(), finished->response(), std::any(body));
          return;
        }
        processingQueue()->async([processing, success, request = finished->request(),
                                  response = finished->response(), body] {
          // The result travels by pointer, so copying the block on its way to the main queue does
          // not copy the processed value.
          auto result = std::make_shared<std::any>(processing(body));
          fnd::DispatchQueue::mainQueue()->async(
              [success, request, response, result] { success(request, response, *result); });
        });
      },
      [failure = std::move(failure)](const std::shared_ptr<net::HttpOperation>& finished, const fnd::Error& error) {
        if (failure) failure(finished->request(), finished->response(), error);
      });
  return operation;
}

std::shared_ptr<KRDataRequestOperation> KRDataRequestOperation::dataRequestOperationWithRequest(
    net::URLRequest request, std::function<void(const QByteArray& data)> success) {
  return dataRequestOperationWithRequest(
      std::move(request), nullptr,
      [success = std::move(success)](const net::URLRequest&, const std::optional<net::URLResponse>&,
                                     const std::any& result) {
        // The cast relies on the null processing block above: the result is then the body itself.
        // Any other type would make any_cast throw.
        if (success) success(std::any_cast<const QByteArray&>(result));
      },
      nullptr);
}

KRDataRequestOperation::KRDataRequestOperation(net::URLRequest request) : net::HttpOperation(std::move(request)) {}

const QStringList& KRDataRequestOperation::acceptableContentTypes() {
  // The media types the store serves, and the voice type the program declares for its own uploads.
  static const QStringList types = {"audio/amr",       "audio/aac",          "video/mp4", "video/mov",
                                    "image/tiff",      "image/jpeg",         "image/gif", "image/png",
                                    "image/ico",       "image/x-icon",       "image/bmp", "image/x-bmp",
                                    "image/x-xbitmap", "image/x-win-bitmap", "audio/m4a"};
  return types;
}

bool KRDataRequestOperation::canProcessRequest(const net::URLRequest& request) {
  static const QSet<QString> extensions = {"amr",  "aac", "mp4", "mov", "tif", "tiff", "jpg",
                                           "jpeg", "gif", "png", "ico", "bmp", "cur"};
  // The suffix comes from the path alone and is compared as written: /a/photo.jpg?size=2 passes,
  // /a/photo.JPG does not.
  return extensions.contains(QFileInfo(request.url().path()).suffix());
}

std::uint64_t KRDataRequestOperation::addWaiter(ProgressBlock progress, EndBlock end) {
  std::lock_guard lock(mutex_);
  // The id is drawn and the entry added under one lock, so list order and id order agree: the
  // first waiter gets 1, the next 2.
  const std::uint64_t id = nextId_++;
  waiters_.push_back({id, std::move(progress), std::move(end)});
  return id;
}

std::size_t KRDataRequestOperation::waiterCount() const {
  std::lock_guard lock(mutex_);
  return waiters_.size();
}

std::vector<KRDataRequestOperation::Waiter> KRDataRequestOperation::waiters() const {
  std::lock_guard lock(mutex_);
  // Returns a copy, so callbacks run without the lock and may call addWaiter() themselves; a
  // waiter added that way is not part of the round in progress.
  return waiters_;
}

void KRDataRequestOperation::transferDidFinish() {
  const auto& response = this->response();
  // The status is judged before the type: a 404 that carries a valid image/png still fails, as
  // does a transfer without a response.
  if (!response || response->statusCode < 200 || response->statusCode > 299) {
    finishWithFailure(net::makeURLError(net::kURLErrorBadServerResponse, request().url()));
    return;
  }
  QString type = response->MIMEType();
  if (type.isEmpty()) {
    type = QStringLiteral("application/octet-stream");
  }
  if (!acceptableContentTypes().contains(type)) {
    finishWithFailure(net::makeURLError(kCannotDecodeContentData, request().url()));
    return;
  }
  finishWithSuccess();
}
