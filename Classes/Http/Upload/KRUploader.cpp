/*
 * Sends a file or a block of bytes to the object store as a multipart POST. The factories fill an
 * uploader through `make`, which signs its token at that moment. `start` then drops any earlier
 * operation, builds the request and queues a new one. The operation's callbacks end either in the
 * success block with the key the store replied, or in `finishWithFailure`, which logs and falls
 * back to the central error handler. `existInRemote` stands apart from this path and makes a
 * blocking HEAD request.
 */
#include "Classes/Http/Upload/KRUploader.h"

#include "Classes/Http/KRApiError.h"
#include "Classes/Http/KRHttpClient.h"
#include "Classes/Http/KRHttpHooks.h"
#include "Classes/Http/Upload/KRCloudStoreUtils.h"
#include "Classes/shell/helpers/KRLogger.h"
#include "Platform/Foundation/Base64.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Crypto.h"
#include "Platform/Foundation/Json.h"
#include "Platform/Net/SynchronousRequest.h"
#include "Platform/Net/URLError.h"

#include <QFile>
#include <QJsonObject>

#include <cmath>

namespace {

constexpr double kUploadTimeout = 60.0;
constexpr double kExistenceTimeout = 5.0;

// The error code is the same for every status, so the HTTP status travels in `userInfo`, or 0 when
// there was no response. The domain is replaced because it is what tells a refusal by the store
// from a transport failure.
fnd::Error refusal(const net::HttpOperation& operation) {
  fnd::Error error = net::makeURLError(net::kURLErrorBadServerResponse, operation.request().url());
  error.domain = KRUploader::kErrorDomain;
  error.userInfo.insert(fnd::kStringEncodingErrorKey, operation.response() ? operation.response()->statusCode : 0);
  return error;
}

}  // namespace

std::shared_ptr<KRUploader> KRUploader::uploadLocalFile(const QString& path, const QString& key, int datatype) {
  return initWithLocalFile(path, key, datatype);
}

std::shared_ptr<KRUploader> KRUploader::uploadLocalFile(const QString& path, const QString& key, const QString& bucket,
                                                        int datatype) {
  return initWithLocalFile(path, key, datatype, bucket);
}

std::shared_ptr<KRUploader> KRUploader::uplaodData(const QByteArray& data, const QString& key, int datatype) {
  return initWithData(data, key, datatype);
}

std::shared_ptr<KRUploader> KRUploader::uplaodData(const QByteArray& data, const QString& key, const QString& bucket,
                                                   int datatype) {
  return initWithData(data, key, datatype, bucket);
}

std::shared_ptr<KRUploader> KRUploader::make(const QString& key, int datatype, const QString& bucket,
                                             std::optional<KRUploadExtra> extra) {
  std::shared_ptr<KRUploader> uploader(new KRUploader());  // the constructor is private
  uploader->dataType_ = datatype;
  uploader->bucket_ = bucket;
  uploader->key_ = key;
  uploader->extra_ = std::move(extra);
  // The token's hour starts here and not in `start`, and a restart sends the same token again. An
  // uploader kept for longer than that needs to be made anew.
  uploader->token_ = uploadTokenWithScope(bucket);
  return uploader;
}

std::shared_ptr<KRUploader> KRUploader::initWithLocalFile(const QString& path, const QString& key, int datatype,
                                                          const QString& bucket, std::optional<KRUploadExtra> extra) {
  auto uploader = make(key, datatype, bucket, std::move(extra));
  uploader->filePath_ = path;
  return uploader;
}

std::shared_ptr<KRUploader> KRUploader::initWithData(const QByteArray& data, const QString& key, int datatype,
                                                     const QString& bucket, std::optional<KRUploadExtra> extra) {
  auto uploader = make(key, datatype, bucket, std::move(extra));
  uploader->uploadData_ = data;
  // The flag decides the source of the upload, so an empty byte array still goes out as data and
  // is not mistaken for a file path.
  uploader->fromData_ = true;
  return uploader;
}

const std::shared_ptr<net::OperationQueue>& KRUploader::sharedDataRequestOperationQueue() {
  // Created on first use and shared by all uploaders; C++ makes this initialisation happen once
  // even with concurrent callers.
  static const std::shared_ptr<net::OperationQueue> queue = net::OperationQueue::make();
  return queue;
}

QString KRUploader::uploadTokenWithScope(const QString& scope) {
  // Whole seconds, rounded down before the hour is added: a clock reading of 1000.7 gives a
  // deadline of 4600.
  const auto deadline = static_cast<qint64>(std::floor(fnd::Clock::now())) + 3600;
  const QJsonObject policy{{QStringLiteral("scope"), scope}, {QStringLiteral("deadline"), deadline}};
  const QString encodedPolicy = fnd::Base64::encodeUrlSafe(fnd::Json::write(policy));
  // The signature covers the encoded policy text, not the JSON. The same text must go into the
  // token's last field, or the signature would not match what is sent.
  const QString signature = fnd::Base64::encodeUrlSafe(
      fnd::Crypto::hmacSha1(KRCloudStoreUtils::secretKey().toUtf8(), encodedPolicy.toUtf8()));
  return KRCloudStoreUtils::accessKey() + QLatin1Char(':') + signature + QLatin1Char(':') + encodedPolicy;
}

QString KRUploader::mimeTypeWithType(int type) {
  switch (type) {
    case KRMediaTypeImage:
      return QStringLiteral("image/jpeg");
    case KRMediaTypeAudio:
      return QStringLiteral("audio/m4a");
    case KRMediaTypeVideo:
      return QStringLiteral("video/mp4");
    default:
      return QStringLiteral("application/octet-stream");
  }
}

// The blocks stay stored after the upload, so a later plain `start` reports to the same ones; on a
// fresh uploader `start` alone runs without callbacks.
void KRUploader::startWithProgress(ProgressBlock progress, SuccessBlock success, FailureBlock failure) {
  progressBlock_ = std::move(progress);
  successBlock_ = std::move(success);
  failureBlock_ = std::move(failure);
  start();
}

void KRUploader::start() {
  // `upload` overwrites `requestOperation_`, so the former operation has to be cancelled while it
  // can still be reached.
  cancel();
  urlResquest_ = configueRequest();
  upload();
}

void KRUploader::cancel() {
  // Moving the pointer out leaves the member null before the operation is cancelled. A second
  // cancel does nothing, and a late callback of this operation no longer matches the member.
  if (auto operation = std::move(requestOperation_)) {
    operation->cancel();
  }
}

net::URLRequest KRUploader::configueRequest() const {
  const auto client = KRHttpClient::client_Upload();
  net::URLRequest request = client->multipartFormRequestWithMethod(
      QStringLiteral("POST"), QStringLiteral("/"), std::nullopt, [this](net::MultipartFormData& form) {
        form.appendPartWithFormData(token_.toUtf8(), QStringLiteral("token"));
        // The key "?" stands for no key: the field is left out, and the caller learns the stored
        // name from the key in the reply.
        if (key_ != QLatin1String("?")) {
          form.appendPartWithFormData(key_.toUtf8(), QStringLiteral("key"));
        }
        if (extra_) {
          // Only the exact value 1 turns the check on. The checksum is written in decimal, so 0xFF
          // is sent as "255".
          if (extra_->checkCrc == 1) {
            form.appendPartWithFormData(QByteArray::number(extra_->crc32), QStringLiteral("crc32"));
          }
          for (auto it = extra_->params.begin(); it != extra_->params.end(); ++it) {
            form.appendPartWithFormData(it.value().toUtf8(), it.key());
          }
        }
        const QString mime = mimeTypeWithType(dataType_);
        if (fromData_) {
          form.appendPartWithFileData(uploadData_, QStringLiteral("file"), key_, mime);
        } else {
          // An unreadable file adds no part: the store refuses the form and that arrives as the failure.
          (void)form.appendPartWithFileURL(filePath_, QStringLiteral("file"), filePath_, mime);
        }
      });
  const QString agent = client->defaultValueForHeader(QStringLiteral("User-Agent"));
  request.setValueForHTTPHeaderField(
      (agent.isEmpty() ? QStringLiteral("korrin") : agent) + QStringLiteral(" cloud-korrin-ios"),
      QStringLiteral("User-Agent"));
  request.setTimeoutInterval(kUploadTimeout);
  return request;
}

// Sends `urlResquest_` as it stands, so `configueRequest` must have filled it first, as `start`
// does. Called directly, it does not cancel an operation already running.
void KRUploader::upload() {
  auto operation = net::HttpOperation::make(urlResquest_);
  requestOperation_ = operation;
  const std::weak_ptr<net::HttpOperation> weakOperation = operation;
  // The running operation holds the uploader, as a caller may let go of it after start.
  auto self = shared_from_this();
  operation->setUploadProgressBlock([self](qint64 sent, qint64 expected) {
    // A total of zero or less gives no usable fraction and is skipped; 512 of 2048 bytes reports
    // 0.25.
    if (self->progressBlock_ && expected > 0) {
      self->progressBlock_(static_cast<float>(sent) / static_cast<float>(expected), sent, expected);
    }
  });
  operation->setCompletionBlock(
      [self, weakOperation](const std::shared_ptr<net::HttpOperation>& finished, const QByteArray& body) {
        // After a restart the member holds a newer operation, which the end of an older one must
        // not clear.
        if (self->requestOperation_ == finished) {
          self->requestOperation_.reset();
        }
        const auto reply = fnd::Json::parseObject(body);
        // A body that is no JSON object, a missing key and a key that is not a string all become
        // an empty string and take the failure path, even after a successful HTTP status.
        const QString key = reply ? reply->value(QStringLiteral("key")).toString() : QString();
        if (key.isEmpty()) {
          // A reply without the stored object's key is no stored object.
          self->finishWithFailure(refusal(*finished));
          return;
        }
        if (self->successBlock_) {
          self->successBlock_(key);
        }
        KRHttpHooks::event(QStringLiteral("4_upload_success"), QString::number(self->dataType_));
      },
      [self](const std::shared_ptr<net::HttpOperation>& finished, const fnd::Error& error) {
        if (self->requestOperation_ == finished) {
          self->requestOperation_.reset();
        }
        // With a response the store did answer, so its status is reported as a refusal; without
        // one the transport error is passed on unchanged.
        self->finishWithFailure(finished->response() ? refusal(*finished) : error);
      });
  sharedDataRequestOperationQueue()->addOperation(operation);
}

void KRUploader::finishWithFailure(const fnd::Error& error) {
  KRLOG(4, "upload", "%1",
        QStringLiteral("Error Domain=%1 Code=%2 \"%3\"")
            .arg(error.domain, QString::number(error.code), error.localizedDescription()));
  KRHttpHooks::event(QStringLiteral("4_upload_fail"), QString::number(error.code));
  bool handled = false;
  if (failureBlock_) {
    failureBlock_(error, &handled);
  }
  // Without a failure block, or when the block leaves the flag false, the central handler gets the
  // error.
  if (!handled) {
    KRApiError::handleError(error);
  }
}

// True only for a status of exactly 200. A bucket without a host, a timeout and any other status
// all give false, so false does not prove that the object is absent.
bool KRUploader::existInRemote() const {
  const QString host = KRCloudStoreUtils::downloadHostForBucket(bucket_);
  if (host.isEmpty()) {
    return false;
  }
  // Tolerant parsing accepts a key with characters such as spaces, which strict parsing would
  // reject.
  net::URLRequest request(QUrl(QStringLiteral("http://") + host + QLatin1Char('/') + key_, QUrl::TolerantMode));
  request.setHTTPMethod(QStringLiteral("HEAD"));
  request.setTimeoutInterval(kExistenceTimeout);
  const auto result = net::SynchronousRequest::send(request, kExistenceTimeout);
  return result.response && result.response->statusCode == 200;
}
