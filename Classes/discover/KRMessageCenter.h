#pragma once

#include "Classes/discover/services/KRPushPayload.h"

#include "Platform/Foundation/Notification.h"
#include "Platform/Foundation/NotificationCenter.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QSet>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

namespace ui {
class TableView;
}

namespace clients {
class IMMessage;
}

// The one message centre of the process: every unread count the interface shows (the four tab badges and the
// application icon), the couple's and the community's message fetches into the store, the birthday reminder
// rows, the two local reminders, the feedback flag, and the routing of push and local-notification payloads to
// their screens. Main thread only.
class KRMessageCenter final : public std::enable_shared_from_this<KRMessageCenter> {
 public:
  static constexpr double kFiveDayReminder = 432000;
  static constexpr double kChatNotificationDelay = 2;
  static constexpr int kAlertSound = 4095;
  static inline const QString kLocalKey = QStringLiteral("LocalKey");
  static inline const QString kLocalNoticeName = QStringLiteral("LocalNoticeName");

  [[nodiscard]] static std::shared_ptr<KRMessageCenter> shareCenter();
  // Drops the shared centre and its observers; the next shareCenter() makes a new one.
  static void resetSharedCenterForTests();

  ~KRMessageCenter();
  KRMessageCenter(const KRMessageCenter&) = delete;
  KRMessageCenter& operator=(const KRMessageCenter&) = delete;

  // Badge of a main tab (0 feed, 1 community, 2 discover, 3 settings): a count, -1 for a dot, 0 for nothing.
  [[nodiscard]] int menuMessageCount(int index);
  // The application icon: tabs 0 and 1, plus 1 while the chat has anything unread.
  [[nodiscard]] int messageCount();
  [[nodiscard]] int getKRMessageCount();
  [[nodiscard]] int getOMMessageCount();
  void clearNewComment() { newCommentCount_ = 0; }
  [[nodiscard]] int newCommentCount() const { return newCommentCount_; }

  void fetchMessages();
  // Stores what the service has that the store lacks: a message already stored (same kind and id) is not
  // stored again, and the cursor is the newest message of any service kind, so nothing is skipped.
  void fetchKRMessages();
  void fetchOMMessages();
  [[nodiscard]] bool isFetchingKRMessages() const { return fetchingKR_; }
  // The couple fetch's parameters: one second behind the newest stored service message, else the newest ten.
  [[nodiscard]] static QJsonObject krMessageParameters();
  // Stores a reply's "messages" then "notices"; a message already stored (same kind and id) is skipped.
  static void storeKRMessages(const QJsonValue& data);
  // A screen's pull: one fetch of the couple service's messages after the newest stored one, stored before
  // `done` hears whether the service answered.
  static void pullKRMessages(std::function<void(bool answered)> done);
  // The message screens' pull: `refresh` runs once the service answered, then the table's pull indicator stops.
  static void pullKRMessagesForTable(const std::shared_ptr<ui::TableView>& table, std::function<void()> refresh);
  [[nodiscard]] bool isFetchingOMMessages() const { return fetchingOM_; }
  // Stores a community reply's "messages", "broadcast" and "notices"; one already stored (same kind, time and
  // content) is skipped, and so are elements of other kinds or without a time.
  static void storeOMMessages(const QJsonValue& data);

  // Writes the birthday reminder rows due today (three days ahead and on the day, for both partners).
  void checkBirthday();
  void insertMessageToDBWithContent(const QString& content, bool isMe, bool isFoward);

  // Replaces the scheduled five-day reminder.
  void registerLocalNotification();
  // Schedules the chat notification for one message received in the background.
  void addLocalNotificationFromMessage(const clients::IMMessage& message);

  // The feedback client's check-finished notification.
  void umCheck(const fnd::Notification& notification);
  // Asks the feedback service for new support replies (the answer comes through umCheck). The service's
  // address is the configuration's "feedback" "url", the key the analytics key; without an address nothing is
  // asked.
  void checkFeedBack();

  // The update check of the analytics client. Its answer ({"update", "version", "update_log", "path"}) is kept
  // and the settings redraw; with tips, an available update is also offered in an alert whose second button
  // opens "path".
  void checkUpdateWithTips(bool tips);
  void appUpdateWithTips(const QJsonObject& info);
  void appUpdate(const QJsonObject& info);
  [[nodiscard]] bool canUpdate() const;
  [[nodiscard]] const QJsonObject& updateAppInfo() const { return updateAppInfo_; }
  void setUpdateAppInfo(const QJsonObject& info) { updateAppInfo_ = info; }

  [[nodiscard]] bool hasNewActivity() const { return hasNewActivity_; }
  void setHasNewActivity(bool v) { hasNewActivity_ = v; }
  [[nodiscard]] bool hasNewNote() const { return hasNewNote_; }
  void setHasNewNote(bool v) { hasNewNote_ = v; }
  [[nodiscard]] bool hasNewFeedBack() const { return hasNewFeedBack_; }
  // The settings tab's item shows the same dot: a change redraws the tab badges at once.
  void setHasNewFeedBack(bool v);

  // Routing (KRMessageCenter+Routing.cpp). The entry point routes only for a valid account and with no passcode
  // screen on top; the passcode screen's dismissal brings the held payload back through recevicedNotification.
  void handleRemoteNotification(const QVariantMap& payload);
  void recevicedNotification(const fnd::Notification& notification);
  void handleOpenVC(const QVariantMap& payload, bool viaPasscode);

 private:
  KRMessageCenter() = default;
  void observe();

  void handleSystemNotice(const KRPushPayload& p);
  void handleOmelaMessage(const KRPushPayload& p);
  void handleNote(const KRPushPayload& p, const QVariantMap& payload);
  void handleComment(const KRPushPayload& p, const QVariantMap& payload);
  void handleFavorite(const QVariantMap& payload);
  void handleBirthday();
  void handleAnniversary(const KRPushPayload& p, const QVariantMap& payload);
  // Asks the service for an anniversary the partner added that the sync has not brought yet, stores it and
  // reminds of it; one the service no longer has is not reminded of.
  void fetchAnniversary(const QString& id, const QString& words, const QVariantMap& payload);
  void remindOfAnniversary(const QString& id, const QJsonValue& content, const QVariantMap& payload);
  void handleCreateNote(const KRPushPayload& p);
  [[nodiscard]] bool topScreenShows(const QString& url) const;

  void refreshBadge();

  QSet<QString> notePushIndexSet_;
  QSet<QString> commentPushIndexSet_;
  // Ids of reminders shown in this run; an id goes in only once its reminder row was written.
  QSet<QString> anniversaryPushIndexSet_;
  QSet<QString> anniversaryFetches_;
  int newCommentCount_ = 0;
  bool fetchingKR_ = false;
  bool fetchingOM_ = false;
  bool hasNewActivity_ = false;
  bool hasNewNote_ = false;
  bool hasNewFeedBack_ = false;
  QJsonObject updateAppInfo_;
};
