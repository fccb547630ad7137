#include "standin/feedback/FeedbackService.h"

#include <QDateTime>

#include <strings.h>

namespace standin {
namespace {

constexpr int kMaxContentLength = 10000;
// The installation's id: what the client makes, and nothing that could leave the path segment.
const std::string kTopicPath = "/feedback/v1/topics/([A-Za-z0-9-]{1,64})/replies";

Reply failure(int status, const QString& msg) { return Reply::error(status, status, msg); }

bool hasKey(const Call& call, const QString& key) {
  for (const auto& [name, value] : call.headers) {
    if (::strcasecmp(name.c_str(), "X-App-Key") == 0) {
      return !key.isEmpty() && QString::fromStdString(value) == key;
    }
  }
  return false;
}

}  // namespace

FeedbackService::FeedbackService(QString appKey) : appKey_(std::move(appKey)) {
  service_.addRoute("GET", kTopicPath, [this](const Call& call) {
    if (!hasKey(call, appKey_)) {
      return failure(401, QStringLiteral("invalid app key"));
    }
    return Reply::ok(QJsonObject{{QStringLiteral("replies"), replies(call.captures.value(0))}});
  });
  service_.addRoute(
      "POST", kTopicPath,
      [this](const Call& call) {
        if (!hasKey(call, appKey_)) {
          return failure(401, QStringLiteral("invalid app key"));
        }
        const QJsonValue content = call.body.value(QStringLiteral("content"));
        const QJsonValue contact = call.body.value(QStringLiteral("contact"));
        const QJsonValue remark = call.body.value(QStringLiteral("remark"));
        const QJsonValue gender = call.body.value(QStringLiteral("gender"));
        if (!content.isString() || content.toString().isEmpty() || content.toString().size() > kMaxContentLength ||
            !contact.isObject() || !(remark.isUndefined() || remark.isObject()) ||
            !(gender.isUndefined() || gender.isString())) {
          return failure(400, QStringLiteral("bad feedback"));
        }
        QJsonObject reply{{QStringLiteral("type"), QStringLiteral("user_reply")},
                          {QStringLiteral("content"), content},
                          {QStringLiteral("contact"), contact}};
        if (remark.isObject()) {
          reply.insert(QStringLiteral("remark"), remark);
        }
        if (gender.isString()) {
          reply.insert(QStringLiteral("gender"), gender);
        }
        const qint64 id = append(call.captures.value(0), reply);
        return Reply::ok(QJsonObject{{QStringLiteral("id"), id}});
      },
      64 * 1024);
}

qint64 FeedbackService::append(const QString& uid, QJsonObject reply) {
  const std::lock_guard lock(mutex_);
  deliverDueLocked();
  const QDateTime now = QDateTime::currentDateTime();
  const bool fromUser = reply.value(QStringLiteral("type")).toString() == QLatin1String("user_reply");
  const qint64 id = appendLocked(uid, std::move(reply), now);
  if (fromUser && !scriptedReply_.isEmpty()) {
    scheduled_.push_back({uid, now.addSecs(scriptedDelay_.count())});
  }
  return id;
}

qint64 FeedbackService::appendLocked(const QString& uid, QJsonObject reply, const QDateTime& when) {
  const qint64 id = nextId_++;
  reply.insert(QStringLiteral("id"), id);
  reply.insert(QStringLiteral("datetime"), when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
  topics_[uid].append(reply);
  return id;
}

void FeedbackService::deliverDueLocked() {
  const QDateTime now = QDateTime::currentDateTime();
  auto due = scheduled_.begin();
  while (due != scheduled_.end() && due->due <= now) {
    appendLocked(due->uid,
                 QJsonObject{{QStringLiteral("type"), QStringLiteral("dev_reply")},
                             {QStringLiteral("content"), scriptedReply_}},
                 due->due);
    ++due;
  }
  scheduled_.erase(scheduled_.begin(), due);
}

void FeedbackService::setScriptedReply(const QString& content, std::chrono::seconds delay) {
  const std::lock_guard lock(mutex_);
  scriptedReply_ = content;
  scriptedDelay_ = delay;
}

qint64 FeedbackService::addDeveloperReply(const QString& uid, const QString& content) {
  return append(uid, QJsonObject{{QStringLiteral("type"), QStringLiteral("dev_reply")},
                                 {QStringLiteral("content"), content}});
}

QJsonArray FeedbackService::replies(const QString& uid) {
  const std::lock_guard lock(mutex_);
  deliverDueLocked();
  const auto it = topics_.find(uid);
  return it == topics_.end() ? QJsonArray() : it->second;
}

int FeedbackService::topicCount() const {
  const std::lock_guard lock(mutex_);
  return static_cast<int>(topics_.size());
}

}  // namespace standin
