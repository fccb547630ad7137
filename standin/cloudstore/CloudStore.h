#pragma once

#include "standin/common/Service.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <string>

namespace standin {

// The cloud object store on loopback: one upload service that takes multipart forms with a signed upload
// token, and one download service per bucket that answers objects by key (GET and HEAD), with the store's
// image suffixes for thumbnails.
class CloudStore final {
 public:
  struct Options {
    QString accessKey;
    QString secretKey;
    // Time against which a token's deadline is judged; real time unless a test gives its own clock.
    std::function<double()> now;
    // Largest upload body the store takes (the whole multipart form).
    std::size_t maxUploadBytes = 64 * 1024 * 1024;
  };
  struct Object {
    QByteArray data;
    QString contentType;
  };

  static inline const QString kNoteBucket = QStringLiteral("yunjianji");
  static inline const QString kCommunityBucket = QStringLiteral("norv-omela");
  // Screenshots sent with feedback.
  static inline const QString kFeedbackBucket = QStringLiteral("korrin-feedback");

  explicit CloudStore(Options options);
  ~CloudStore();
  CloudStore(const CloudStore&) = delete;
  CloudStore& operator=(const CloudStore&) = delete;

  bool start();
  void stop();

  [[nodiscard]] Service& uploadService() { return upload_; }
  [[nodiscard]] Service& downloadService(const QString& bucket);
  [[nodiscard]] QString uploadHost() const { return upload_.hostAndPort(); }
  [[nodiscard]] QString downloadHost(const QString& bucket) const;

  void putObject(const QString& bucket, const QString& key, const QByteArray& data, const QString& contentType);
  [[nodiscard]] bool hasObject(const QString& bucket, const QString& key) const;
  [[nodiscard]] Object object(const QString& bucket, const QString& key) const;
  void clear();

  // Answers uploads without the stored key (a store in trouble).
  void setOmitKeyInReply(bool omit) { omitKey_ = omit; }

  // Why a token is refused, or empty when it is good for the bucket it names; `bucket` gets its scope.
  [[nodiscard]] QString checkToken(const QString& token, QString* bucket) const;

 private:
  Reply handleUpload(const Call& call);
  Reply handleDownload(const QString& bucket, const Call& call) const;

  Options options_;
  Service upload_{"cloudstore-upload"};
  Service noteDownload_{"cloudstore-yunjianji"};
  Service communityDownload_{"cloudstore-norv-omela"};
  Service feedbackDownload_{"cloudstore-korrin-feedback"};
  mutable std::mutex mutex_;
  std::map<std::pair<QString, QString>, Object> objects_;
  std::atomic<bool> omitKey_{false};
  std::atomic<int> serial_{0};
};

}  // namespace standin
