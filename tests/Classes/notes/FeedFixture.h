#pragma once

// The signed-in couple's main interface with the feed as its first tab, on the loopback couple service, and
// helpers that write the couple's records straight into the service and the feed cache.
#include "tests/Classes/shell/MainInterfaceFixture.h"

#include "Classes/DB/KRCacheManager.h"
#include "Classes/DB/KRStoreCatalogue.h"
#include "Classes/DB/rows/KRNote.h"
#include "Classes/Model/KRRestFeed.h"
#include "Classes/Model/KRUserInfo.h"
#include "Classes/notes/KRCoverView.h"
#include "Classes/shell/helpers/NSDate+Extension.h"

#include <QJsonArray>
#include <QJsonDocument>

class FeedScreens : public MainInterface {
 protected:
  void SetUp() override {
    MainInterface::SetUp();
    KRUserInfo::shareInfo()->setQuoteEnable(true);
    refresh();
  }

  [[nodiscard]] QJsonObject cacheInfo() const { return {{"id", couple_.maleId}}; }
  [[nodiscard]] std::optional<QJsonArray> cached() const {
    return KRCacheManager::shareManager()->readFromCacheWithType(KRCacheManager::KRCacheTypeFeed, cacheInfo());
  }
  void writeCache(const QJsonArray& activities) const {
    (void)KRCacheManager::shareManager()->writeToCache(activities, KRCacheManager::KRCacheTypeFeed, cacheInfo());
  }

  // An activity of a note `daysAgo` days before now, as the service sends it.
  [[nodiscard]] static QJsonObject noteActivity(qint64 id, double daysAgo, const QString& text = QStringLiteral("n")) {
    const qint64 when = qint64(fnd::Date::now().timeIntervalSince1970() - daysAgo * 86400);
    return QJsonObject{{"id", id},
                       {"content_id", id},
                       {"content_type", 1},
                       {"operation", 1},
                       {"last_update_timestamp", when},
                       {"content", QJsonObject{{"id", id},
                                               {"content", text},
                                               {"resource_type", 1},
                                               {"last_update_timestamp", when},
                                               {"event_happen_datetime", when}}}};
  }

  // A note stored at the service with a fixed change time; answers its id.
  qint64 serviceNote(qint64 when, const QString& text, int resourceType = 1, const QJsonObject& extra = {}) {
    QJsonObject body{{"content", text}, {"resource_type", resourceType}, {"type", 1}, {"status", 1},
                     {"owner_user_id", couple_.maleId}, {"event_happen_datetime", when}};
    for (auto it = extra.begin(); it != extra.end(); ++it) body.insert(it.key(), it.value());
    return standin_->database().insert(
        "INSERT INTO records(kind, lovers_id, user_id, parent_id, body, create_timestamp, last_update_timestamp) "
        "VALUES('note', ?, ?, 0, ?, ?, ?)",
        {couple_.loversId, couple_.maleId, QString::fromUtf8(QJsonDocument(body).toJson(QJsonDocument::Compact)),
         when, when});
  }
  qint64 serviceComment(qint64 noteId, qint64 when, const QString& text) {
    return standin_->database().insert(
        "INSERT INTO records(kind, lovers_id, user_id, parent_id, body, create_timestamp, last_update_timestamp) "
        "VALUES('comment', ?, ?, ?, ?, ?, ?)",
        {couple_.loversId, couple_.femaleId, noteId,
         QString::fromUtf8(QJsonDocument(QJsonObject{{"content", text}, {"comment_to_comment_id", "0"}})
                               .toJson(QJsonDocument::Compact)),
         when, when});
  }

  // Row kinds top to bottom: "n" note, "q" quote, "a" anniversary, "d" date plan, "u" unknown.
  [[nodiscard]] std::string kinds() const {
    std::string out;
    for (int i = 0; i < static_cast<int>(feed_->models().size()); ++i) {
      switch (feed_->feedAt(i) ? feed_->feedAt(i)->content_type().toInt() : -1) {
        case 1: out += 'n'; break;
        case 2: out += 'a'; break;
        case 4: out += 'd'; break;
        case 100: out += 'q'; break;
        default: out += 'u'; break;
      }
    }
    return out;
  }
  [[nodiscard]] int requests(const QString& pathPart, const QString& method = QStringLiteral("GET")) const {
    int n = 0;
    for (const auto& call : standin_->service().calls()) {
      if (call.method == method && call.path.contains(pathPart)) ++n;
    }
    return n;
  }
  [[nodiscard]] std::vector<standin::Service::RecordedCall> feedCalls() const {
    std::vector<standin::Service::RecordedCall> out;
    for (const auto& call : standin_->service().calls()) {
      if (call.path.contains(QStringLiteral("/activity/"))) out.push_back(call);
    }
    return out;
  }
  // Refreshes through the cover and waits until the list is in.
  void refresh() {
    feed_->fetchNewDataWithOutAnimation();
    ASSERT_TRUE(waitUntil([this] {
      return !feed_->coverView()->isBusying();
    }));
  }
  [[nodiscard]] bool storedNote(qint64 id) const {
    return engine()->selectOneModel<KRNote>(KRStoreCatalogue::noteById(id)) != nullptr;
  }
};
