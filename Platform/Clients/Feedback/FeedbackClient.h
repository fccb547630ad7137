#pragma once

#include "Platform/Foundation/Error.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

namespace net {
class HttpClient;
}

namespace clients {

struct FeedbackSettings {
  // The feedback service, e.g. http://127.0.0.1:8123/.
  QUrl baseURL;
  // Sent in the "X-App-Key" header; never logged.
  QString appKey;
  // Holds the installation's topic id and the last support reply seen. Empty: Library/Feedback in the sandbox.
  QString stateFolder;
};

class FeedbackClientDelegate {
 public:
  virtual ~FeedbackClientDelegate() = default;
  virtual void feedbackClientDidFetch(const std::optional<fnd::Error>& /*error*/) {}
  virtual void feedbackClientDidPost(const std::optional<fnd::Error>& /*error*/) {}
};

// The feedback client: the installation's topic with the support (its own posts and the support's replies) on
// the feedback service (standin/feedback describes the routes). Every fetch replaces the list with the service's
// and then posts kCheckFinishedNotification with {"newReplies": [the support replies not reported before]}
// (an empty list when there are none; what was reported is remembered across runs). Replies that a fetch hands
// to a live receiver are shown, so they count as reported and are never news. Answers and notifications come on
// the main run loop. Main thread only.
class FeedbackClient final {
 public:
  static inline const QString kErrorDomain = QStringLiteral("clients.feedback");
  static inline const QString kCheckFinishedNotification = QStringLiteral("FeedbackClientCheckFinishedNotification");
  static inline const QString kNewRepliesKey = QStringLiteral("newReplies");

  [[nodiscard]] static FeedbackClient& shared();

  // The service, the key and the receiver (held weakly); a later call replaces them.
  void setAppKey(const FeedbackSettings& settings, std::weak_ptr<FeedbackClientDelegate> delegate = {});
  // The topic's items, oldest first: {"id", "type" ("dev_reply" for the support), "content", "datetime"}.
  [[nodiscard]] const QJsonArray& topicAndReplies() const { return items_; }
  // Fetches the topic; the receiver hears feedbackClientDidFetch.
  void fetch();
  // The new-reply check: a fetch that only posts the notification.
  void checkNewReplies();
  // Posts one message {"content", "contact": {...}, "gender"?, "remark": {...}}; the receiver hears
  // feedbackClientDidPost. The list changes with the next fetch.
  void post(const QJsonObject& feedback);

  void resetForTests();

 private:
  FeedbackClient() = default;
  void load(bool tellDelegate);
  [[nodiscard]] bool ready() const;
  QString topicPath() const;

  FeedbackSettings settings_;
  std::weak_ptr<FeedbackClientDelegate> delegate_;
  std::shared_ptr<net::HttpClient> http_;
  QString uid_;
  qint64 lastReported_ = 0;
  QJsonArray items_;
  // Answers to requests made before a reset or a new key are dropped.
  int generation_ = 0;
};

}  // namespace clients
