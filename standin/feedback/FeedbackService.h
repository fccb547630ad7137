#pragma once

#include "standin/common/Service.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <chrono>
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
  // From now on the support answers each new message with `content`, `delay` after it (a run's conversation).
  void setScriptedReply(const QString& content, std::chrono::seconds delay);
  [[nodiscard]] QJsonArray replies(const QString& uid);
  [[nodiscard]] int topicCount() const;

 private:
  struct Scheduled {
    QString uid;
    QDateTime due;
  };
  qint64 append(const QString& uid, QJsonObject reply);
  qint64 appendLocked(const QString& uid, QJsonObject reply, const QDateTime& when);
  // Scripted answers whose time has come join their topics.
  void deliverDueLocked();

  QString appKey_;
  Service service_{"feedback"};
  mutable std::mutex mutex_;
  std::map<QString, QJsonArray> topics_;
  qint64 nextId_ = 1;
  QString scriptedReply_;
  std::chrono::seconds scriptedDelay_{0};
  std::vector<Scheduled> scheduled_;
};

}  // namespace standin
