#pragma once

#include "standin/common/Service.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <map>
#include <mutex>
#include <vector>

namespace standin {

// The feedback vendor's service on loopback: one topic (conversation) per installation, holding the user's
// posts and the support's replies in order. Every request names the application key in "X-App-Key".
//   GET  /feedback/v1/topics/<uid>/replies             {"ret": 0, "data": {"replies": [reply...]}}, oldest first
//   POST /feedback/v1/topics/<uid>/replies             {"content", "contact": {...}, "gender"?, "remark": {...}}
//                                                      -> {"ret": 0, "data": {"id"}}
// A reply: {"id", "type": "user_reply" | "dev_reply", "content", "datetime": "yyyy-MM-dd HH:mm:ss" (the
// service's local time), "contact"?, "gender"?, "remark"?}. A wrong key answers 401, a bad body 400 (ret 400).
class FeedbackService final {
 public:
  explicit FeedbackService(QString appKey);
  bool start(int port = 0) { return service_.start(port); }
  void stop() { service_.stop(); }
  [[nodiscard]] Service& service() { return service_; }
  [[nodiscard]] QString hostAndPort() const { return service_.hostAndPort(); }

  // The support answers in a topic (creating it when new); returns the reply's id.
  qint64 addDeveloperReply(const QString& uid, const QString& content);
  [[nodiscard]] QJsonArray replies(const QString& uid) const;
  [[nodiscard]] int topicCount() const;

 private:
  qint64 append(const QString& uid, QJsonObject reply);

  QString appKey_;
  Service service_{"feedback"};
  mutable std::mutex mutex_;
  std::map<QString, QJsonArray> topics_;
  qint64 nextId_ = 1;
};

}  // namespace standin
