#pragma once

#include "Classes/Model/KRMediaType.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Net/HttpOperation.h"
#include "Platform/Net/OperationQueue.h"
#include "Platform/Net/URLRequest.h"

#include <QByteArray>
#include <QMap>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

// Extra fields of an upload: a CRC-32 check and free form fields.
struct KRUploadExtra {
  int checkCrc = 0;
  quint32 crc32 = 0;
  QMap<QString, QString> params;
};

// One file or block of data sent to the cloud object store as a multipart form, with an upload token signed
// here. Callbacks arrive on the main thread; a running upload keeps its uploader alive until it ends.
class KRUploader final : public std::enable_shared_from_this<KRUploader> {
 public:
  using ProgressBlock = std::function<void(float fraction, qint64 sent, qint64 expected)>;
  using SuccessBlock = std::function<void(const QString& key)>;
  using FailureBlock = std::function<void(const fnd::Error& error, bool* handled)>;

  static inline const QString kDefaultBucket = QStringLiteral("yunjianji");
  // The store's refusals (an HTTP status outside 2xx, or a reply without the stored key): no transport
  // failure, so the central handler shows nothing for them. The status is under fnd::kStringEncodingErrorKey.
  static inline const QString kErrorDomain = QStringLiteral("KRUploadErrorDomain");

  [[nodiscard]] static std::shared_ptr<KRUploader> uploadLocalFile(const QString& path, const QString& key,
                                                                   int datatype);
  [[nodiscard]] static std::shared_ptr<KRUploader> uploadLocalFile(const QString& path, const QString& key,
                                                                   const QString& bucket, int datatype);
  [[nodiscard]] static std::shared_ptr<KRUploader> uplaodData(const QByteArray& data, const QString& key, int datatype);
  [[nodiscard]] static std::shared_ptr<KRUploader> uplaodData(const QByteArray& data, const QString& key,
                                                              const QString& bucket, int datatype);
  [[nodiscard]] static std::shared_ptr<KRUploader> initWithLocalFile(const QString& path, const QString& key,
                                                                     int datatype,
                                                                     const QString& bucket = kDefaultBucket,
                                                                     std::optional<KRUploadExtra> extra = {});
  [[nodiscard]] static std::shared_ptr<KRUploader> initWithData(const QByteArray& data, const QString& key,
                                                                int datatype, const QString& bucket = kDefaultBucket,
                                                                std::optional<KRUploadExtra> extra = {});
  [[nodiscard]] static const std::shared_ptr<net::OperationQueue>& sharedDataRequestOperationQueue();

  // "access key:signature:policy" for a policy of the scope and a deadline an hour from now.
  [[nodiscard]] static QString uploadTokenWithScope(const QString& scope);
  [[nodiscard]] static QString mimeTypeWithType(int type);

  void startWithProgress(ProgressBlock progress, SuccessBlock success, FailureBlock failure);
  void start();
  void cancel();
  [[nodiscard]] net::URLRequest configueRequest() const;
  void upload();
  // Blocks the caller for up to 5 s.
  [[nodiscard]] bool existInRemote() const;

  [[nodiscard]] const QString& token() const { return token_; }
  [[nodiscard]] const QString& filePath() const { return filePath_; }
  [[nodiscard]] const QByteArray& uploadData() const { return uploadData_; }
  [[nodiscard]] int dataType() const { return dataType_; }
  [[nodiscard]] const QString& bucket() const { return bucket_; }
  [[nodiscard]] const QString& key() const { return key_; }
  [[nodiscard]] const std::optional<KRUploadExtra>& extra() const { return extra_; }
  [[nodiscard]] const std::shared_ptr<net::HttpOperation>& requestOperation() const { return requestOperation_; }
  [[nodiscard]] const net::URLRequest& urlResquest() const { return urlResquest_; }

  KRUploader(const KRUploader&) = delete;
  KRUploader& operator=(const KRUploader&) = delete;
  ~KRUploader() = default;

 private:
  KRUploader() = default;
  // What both kinds of upload start from: the object's key, kind, bucket and a freshly signed token.
  [[nodiscard]] static std::shared_ptr<KRUploader> make(const QString& key, int datatype, const QString& bucket,
                                                        std::optional<KRUploadExtra> extra);
  void finishWithFailure(const fnd::Error& error);

  net::URLRequest urlResquest_;
  QString token_;
  QString filePath_;
  QByteArray uploadData_;
  bool fromData_ = false;
  int dataType_ = 0;
  QString bucket_;
  QString key_;
  std::optional<KRUploadExtra> extra_;
  std::shared_ptr<net::HttpOperation> requestOperation_;
  ProgressBlock progressBlock_;
  SuccessBlock successBlock_;
  FailureBlock failureBlock_;
};
