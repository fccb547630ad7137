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
// image suffixes for thumbnails. With a folder, every upload is kept there, written whole before it is answered,
// and a later store on the same folder serves it again.
class CloudStore final {
 public:
  struct Options {
    QString accessKey;
    QString secretKey;
    // Time against which a token's deadline is judged; real time unless a test gives its own clock.
    std::function<double()> now;
    // Largest upload body the store takes (the whole multipart form).
    std::size_t maxUploadBytes = 64 * 1024 * 1024;
    // Where uploads are kept, one file each; empty: in memory only.
    QString folder{};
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

  // Reads what the folder keeps and starts the services, each on its port in `preferredPorts` (by service name)
  // when that is free.
  bool start(const std::map<std::string, int>& preferredPorts = {});
  void stop();
  // Every service of the store by name, with its port.
  [[nodiscard]] std::map<std::string, int> ports() const;

  [[nodiscard]] Service& uploadService() { return upload_; }
  [[nodiscard]] Service& downloadService(const QString& bucket);
  [[nodiscard]] QString uploadHost() const { return upload_.hostAndPort(); }
  [[nodiscard]] QString downloadHost(const QString& bucket) const;

  // In memory only, as the demo's own media, which are made again at each start.
  void putObject(const QString& bucket, const QString& key, const QByteArray& data, const QString& contentType);
  [[nodiscard]] bool hasObject(const QString& bucket, const QString& key) const;
  [[nodiscard]] Object object(const QString& bucket, const QString& key) const;
  // Forgets every object, those kept in the folder too.
  void clear();

  // Answers uploads without the stored key (a store in trouble).
  void setOmitKeyInReply(bool omit) { omitKey_ = omit; }

  // Why a token is refused, or empty when it is good for the bucket it names; `bucket` gets its scope.
  [[nodiscard]] QString checkToken(const QString& token, QString* bucket) const;

 private:
  Reply handleUpload(const Call& call);
  Reply handleDownload(const QString& bucket, const Call& call) const;
  [[nodiscard]] QString keptPath(const QString& bucket, const QString& key) const;
  bool keep(const QString& bucket, const QString& key, const Object& object) const;
  void readKept();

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
