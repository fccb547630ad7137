#include "Classes/discover/KRMessageCenter.h"

#include "Classes/DB/KRStoreCatalogue.h"
#include "Classes/DB/KRStoreEngine.h"
#include "Classes/DB/rows/KRMessage.h"
#include "Classes/DB/rows/KRPlugin.h"
#include "Classes/DB/rows/OMBird.h"
#include "Classes/Http/KRHttpApi.h"
#include "Classes/Http/community/OMHttpApi.h"
#include "Classes/Model/KRRestMessage.h"
#include "Classes/Model/KRRestUser.h"
#include "Classes/Model/KRUserInfo.h"
#include "Classes/chat/IMMessage+Extension.h"
#include "Classes/chat/KRChatManager.h"
#include "Classes/community/services/OMUserInfo.h"
#include "Classes/shell/KRDrawerManager.h"
#include "Classes/shell/helpers/KRAppConfiguration.h"
#include "Classes/shell/helpers/KRLogger.h"
#include "Classes/shell/helpers/KRRefreshNames.h"
#include "Classes/shell/helpers/KRRefreshOperation.h"
#include "Classes/shell/helpers/KRRefreshType.h"
#include "Classes/shell/helpers/KRToast.h"
#include "Classes/shell/helpers/NSNotification+KRNotification.h"
#include "Classes/shell/helpers/NSString+Extension.h"
#include "Classes/shell/helpers/UIView+Extension.h"

#include "Platform/Clients/Analytics/AnalyticsClient.h"
#include "Platform/Clients/Feedback/FeedbackClient.h"
#include "Platform/Foundation/Application.h"
#include "Platform/Foundation/Calendar.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Localization.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/TimeZone.h"
#include "Platform/Foundation/WeakGuard.h"
#include "Platform/UI/Controllers/AlertView.h"
#include "Platform/UI/Lists/TableView.h"
#include "Platform/UI/Widgets/PullToRefreshView.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include <mutex>

namespace {

// Never destroyed: the shared object must outlive the notification centre it observes, also at exit.
std::shared_ptr<KRMessageCenter>& sharedSlot() {
  static auto* center = new std::shared_ptr<KRMessageCenter>();
  return *center;
}

qint64 nowSeconds() { return static_cast<qint64>(fnd::Clock::now()); }

std::shared_ptr<KRStoreEngine> store() { return KRStoreEngine::shareInstance(); }

// Kinds the couple service sends; the device writes the others, so a service element of another kind could
// take a reminder's place.
bool serviceKind(qint64 type) {
  return type == KRMessageTypeSystemNotice || type == KRMessageTypeReply || type == KRMessageTypeActivation;
}

// Community kinds a notification row may hold.
bool birdKind(qint64 type) { return type == 1 || type == 2 || type == 3 || type == 100 || type == 1000; }

std::optional<qint64> wholeNumber(const QJsonValue& v) {
  if (const auto digits = NSString_Extension::decimalID(v)) {
    return digits->toLongLong();
  }
  return std::nullopt;
}

QString partnerName() {
  const auto other = KRUserInfo::shareInfo()->other();
  const QString name = other ? other->nickname().toString() : QString();
  return name.isEmpty() ? QStringLiteral("Ta") : name;
}

}  // namespace

std::shared_ptr<KRMessageCenter> KRMessageCenter::shareCenter() {
  auto& slot = sharedSlot();
  if (!slot) {
    slot.reset(new KRMessageCenter());
    slot->observe();
  }
  return slot;
}

void KRMessageCenter::resetSharedCenterForTests() { sharedSlot().reset(); }

KRMessageCenter::~KRMessageCenter() { fnd::NotificationCenter::defaultCenter().removeObserver(this); }

void KRMessageCenter::observe() {
  auto& center = fnd::NotificationCenter::defaultCenter();
  center.addObserver(shared_from_this(), &KRMessageCenter::umCheck, clients::FeedbackClient::kCheckFinishedNotification);
  center.addObserver(shared_from_this(), &KRMessageCenter::recevicedNotification, kKRPasscodeDismissNotification);
}

// Counts

int KRMessageCenter::menuMessageCount(int index) {
  switch (index) {
    case 0:
      return getKRMessageCount() + newCommentCount_;
    case 1:
      return getOMMessageCount();
    case 2: {
      const auto s = store();
      return s && s->selectCountModel<KRPlugin>(KRStoreCatalogue::newPlugins()) > 0 ? -1 : 0;
    }
    case 3:
      return hasNewFeedBack_ ? -1 : 0;
    default:
      return 0;
  }
}

int KRMessageCenter::messageCount() {
  const int chat = KRChatManager::shareInstance()->unreadMessageCount();
  return menuMessageCount(0) + menuMessageCount(1) + (chat > 0 ? 1 : 0);
}

int KRMessageCenter::getKRMessageCount() {
  const auto s = store();
  if (!s) {
    return 0;
  }
  return s->selectCountModel<KRMessage>(
             KRStoreCatalogue::unreadMessagesOfTypes(KRMessageTypeReply, KRMessageTypeSystemNotice)) +
         s->selectCountModel<KRMessage>(KRStoreCatalogue::unreadLiveMessagesOfTypes(
             KRMessageTypeAnniversary, KRMessageTypeBirthday, nowSeconds()));
}

int KRMessageCenter::getOMMessageCount() {
  const auto s = store();
  return s ? s->selectCountModel<OMBird>(KRStoreCatalogue::unreadBirdsAll()) : 0;
}

void KRMessageCenter::refreshBadge() { KRDrawerManager::shareManager()->refreshBadge(); }

void KRMessageCenter::setHasNewFeedBack(bool v) {
  if (hasNewFeedBack_ == v) return;
  hasNewFeedBack_ = v;
  refreshBadge();
}

// Fetches

void KRMessageCenter::fetchMessages() {
  fetchKRMessages();
  fetchOMMessages();
}

void KRMessageCenter::fetchKRMessages() {
  if (fetchingKR_) {
    return;
  }
  const auto s = store();
  if (!s) {
    return;
  }
  fetchingKR_ = true;
  const QJsonObject parameters = krMessageParameters();
  std::weak_ptr<KRMessageCenter> weak = weak_from_this();
  KRHttpApi::apiMessageCollectionWithData(parameters)
      ->requestWithSuccess(
          [weak](const QJsonValue& data) {
            auto self = weak.lock();
            if (!self) {
              return;
            }
            self->storeKRMessages(data);
            self->clearNewComment();
            fnd::NotificationCenter::defaultCenter().post(NSNotification_KRNotification::notificationWithName(
                kKRRefreshFeedNotification, KRRefreshOperationReload, KRRefreshTypeMessages));
            self->refreshBadge();
            self->fetchingKR_ = false;
          },
          [weak](const fnd::Error&, const std::optional<QJsonValue>&, bool*) {
            if (auto self = weak.lock()) {
              self->refreshBadge();
              self->fetchingKR_ = false;
            }
          });
}

QJsonObject KRMessageCenter::krMessageParameters() {
  const auto s = store();
  if (!s) {
    return {{QStringLiteral("count"), QStringLiteral("10")}};
  }
  // The newest message of any kind the service sends; one second back, so a message stored in the same second
  // after the last fetch still comes (the overlap is dropped as already stored).
  std::optional<qint64> newest;
  for (const int type : {KRMessageTypeSystemNotice, KRMessageTypeReply, KRMessageTypeActivation}) {
    if (const auto row = s->selectOneModel<KRMessage>(KRStoreCatalogue::newestMessageOfType(type))) {
      if (const auto t = wholeNumber(row->create_timestamp()); t && (!newest || *t > *newest)) {
        newest = t;
      }
    }
  }
  QJsonObject parameters;
  if (newest && *newest > 1) {
    parameters.insert(QStringLiteral("timestamp"), *newest - 1);
  } else {
    parameters.insert(QStringLiteral("count"), QStringLiteral("10"));
  }
  return parameters;
}

void KRMessageCenter::storeKRMessages(const QJsonValue& data) {
  const auto s = store();
  if (!s || !data.isObject()) {
    return;
  }
  const QJsonObject reply = data.toObject();
  for (const char* list : {"messages", "notices"}) {
    for (const QJsonValue& element : reply.value(QLatin1String(list)).toArray()) {
      if (!element.isObject()) {
        continue;
      }
      const QJsonObject e = element.toObject();
      const auto id = NSString_Extension::decimalID(e.value(QStringLiteral("id")));
      const auto type = wholeNumber(e.value(QStringLiteral("type")));
      if (!id || !type || !serviceKind(*type)) {
        continue;
      }
      if (s->selectCountModel<KRMessage>(KRStoreCatalogue::messageOfTypeWithMessageId(int(*type), id->toLongLong())) >
          0) {
        continue;
      }
      auto row = KRRestMessage(e).toDBModel();
      row->setId(QJsonValue::Undefined);
      row->setMessage_id(id->toLongLong());
      row->setMessage_type(*type);
      s->insertModel(row);
    }
  }
}

void KRMessageCenter::pullKRMessages(std::function<void(bool answered)> done) {
  KRHttpApi::apiMessageCollectionWithData(krMessageParameters())
      ->requestWithSuccess(
          [done](const QJsonValue& data) {
            storeKRMessages(data);
            if (done) done(true);
          },
          [done](const fnd::Error&, const std::optional<QJsonValue>&, bool*) {
            if (done) done(false);
          });
}

void KRMessageCenter::pullKRMessagesForTable(const std::shared_ptr<ui::TableView>& table, std::function<void()> refresh) {
  std::weak_ptr<ui::TableView> weakTable = table;
  pullKRMessages([weakTable, refresh = std::move(refresh)](bool answered) {
    if (answered && refresh) refresh();
    if (const auto t = weakTable.lock()) {
      if (const auto pull = ui::PullToRefreshView::pullToRefreshViewOf(*t)) pull->stopRefreshing();
    }
  });
}

void KRMessageCenter::fetchOMMessages() {
  if (!OMUserInfo::shareInfo()->isValidity() || fetchingOM_) {
    return;
  }
  const auto s = store();
  if (!s) {
    return;
  }
  fetchingOM_ = true;
  QJsonObject parameters;
  if (const auto row = s->selectOneModel<OMBird>(KRStoreCatalogue::newestBirdOfType(1000))) {
    parameters.insert(QStringLiteral("timestamp"), row->create_timestamp());
  }
  std::weak_ptr<KRMessageCenter> weak = weak_from_this();
  const auto finish = [weak](const std::optional<QJsonValue>& data) {
    auto self = weak.lock();
    if (!self) {
      return;
    }
    if (data) {
      self->storeOMMessages(*data);
      fnd::NotificationCenter::defaultCenter().post(NSNotification_KRNotification::notificationWithName(
          kOMRefreshMainNotification, KRRefreshOperationReload, KRRefreshTypeMessages));
    }
    self->refreshBadge();
    self->fetchingOM_ = false;
  };
  OMHttpApi::apiMessageWithData(parameters)
      ->requestWithSuccess(
          [finish](const QJsonValue& data) { finish(data); },
          [finish](const fnd::Error&, const std::optional<QJsonValue>&, bool*) { finish(std::nullopt); });
}

void KRMessageCenter::storeOMMessages(const QJsonValue& data) {
  const auto s = store();
  if (!s || !data.isObject()) {
    return;
  }
  const QJsonObject reply = data.toObject();
  for (const char* list : {"messages", "broadcast", "notices"}) {
    for (const QJsonValue& element : reply.value(QLatin1String(list)).toArray()) {
      const QJsonObject e = element.toObject();
      const auto type = wholeNumber(e.value(QStringLiteral("msg_to_type")));
      const auto time = wholeNumber(e.value(QStringLiteral("create_timestamp")));
      if (!element.isObject() || !type || !birdKind(*type) || !time) {
        continue;
      }
      const QString content = QString::fromUtf8(QJsonDocument(e).toJson(QJsonDocument::Compact));
      if (s->selectCountModel<OMBird>(KRStoreCatalogue::sameBird(*type, *time, content)) > 0) {
        continue;
      }
      auto row = std::make_shared<OMBird>();
      row->setIs_read(0);
      row->setType(*type);
      row->setCreate_timestamp(*time);
      const auto idIn = [&e](const char* key) -> QJsonValue {
        const auto id = NSString_Extension::decimalID(e.value(QLatin1String(key)).toObject().value(QStringLiteral("id")));
        return id ? QJsonValue(id->toLongLong()) : QJsonValue(QJsonValue::Null);
      };
      row->setMsg_to_id(idIn("msg_to_content"));
      row->setMsg_content_id(idIn("msg_content_detail"));
      row->setContent(content);
      s->insertModel(row);
    }
  }
}

// Birthdays

void KRMessageCenter::checkBirthday() {
  const auto info = KRUserInfo::shareInfo();
  const fnd::Date now = fnd::Date::now();
  const fnd::Date ahead = now.dateByAddingTimeInterval(259200);
  const auto is = [](const std::shared_ptr<KRRestUser>& user, fnd::Date date) {
    return user && user->dateIsBirthday(date);
  };
  if (is(info->me(), ahead)) {
    insertMessageToDBWithContent(QStringLiteral("距离你的生日不到3天了哦！"), true, true);
  }
  if (is(info->other(), ahead)) {
    insertMessageToDBWithContent(QStringLiteral("距离%1的生日不到3天了，别忘了准备惊喜哦!").arg(partnerName()), false, true);
  }
  if (is(info->me(), now)) {
    insertMessageToDBWithContent(QStringLiteral("云笺集祝你生日快乐！"), true, false);
  }
  if (is(info->other(), now)) {
    insertMessageToDBWithContent(QStringLiteral("今天是%1的生日，赶快庆祝一下吧！").arg(partnerName()), false, false);
  }
}

void KRMessageCenter::insertMessageToDBWithContent(const QString& content, bool isMe, bool isFoward) {
  const auto s = store();
  const auto info = KRUserInfo::shareInfo();
  const auto user = isMe ? info->me() : info->other();
  if (!s || !user) {
    return;
  }
  const int messageId = (isMe ? 2 : 0) + (isFoward ? 1 : 0);
  auto row = s->selectOneModel<KRMessage>(KRStoreCatalogue::messageOfTypeWithMessageId(KRMessageTypeBirthday, messageId));
  if (row && fnd::integerValueOf(row->expires()) > nowSeconds()) {
    return;
  }
  const auto birthday = user->birthday_date();
  if (!birthday) {
    return;
  }
  if (!row) {
    row = std::make_shared<KRMessage>();
    row->setMessage_id(messageId);
    row->setMessage_type(KRMessageTypeBirthday);
  }
  const fnd::Calendar calendar = fnd::Calendar::current();
  const fnd::Date start = calendar.startOfDay(*birthday);
  const fnd::Date end = isFoward ? start : calendar.startOfDay(calendar.dateByAddingDays(start, 1));
  row->setExpires(static_cast<qint64>(end.timeIntervalSince1970()) - 1);
  row->setIs_read(0);
  row->setCreate_timestamp(nowSeconds());
  row->setContent(content);
  s->insertModel(row);
}

// Local reminders

void KRMessageCenter::registerLocalNotification() {
  auto app = fnd::Application::sharedApplication();
  app->cancelLocalNotificationsWithUserInfo({{kLocalKey, kLocalNoticeName}});
  const auto info = KRUserInfo::shareInfo();
  QString name = QStringLiteral("Ta");
  if (info->isValidity()) {
    const auto other = info->other();
    const QJsonValue nickname = other ? other->nickname() : QJsonValue();
    if (nickname.isString()) {
      name = nickname.toString();
    } else {
      name = info->gender() == 1 ? QStringLiteral("她") : QStringLiteral("他");
    }
  }
  fnd::LocalNotification n;
  n.fireDate = fnd::Date::now().dateByAddingTimeInterval(kFiveDayReminder);
  n.timeZone = fnd::TimeZone::current().identifier();
  n.soundName = QStringLiteral("sound.caf");
  n.alertAction = fnd::Localization::localizedStringWithDefaultValue(QStringLiteral("查看我们的记录😊"), {}, QStringLiteral("查看我们的记录😊"));
  n.applicationIconBadgeNumber = messageCount() + 1;
  n.userInfo = {{kLocalKey, kLocalNoticeName}};
  n.alertBody = QStringLiteral("你已经有5天没有和%1联系了哦，赶快来给感情加加温吧！").arg(name);
  app->scheduleLocalNotification(n);
}

void KRMessageCenter::addLocalNotificationFromMessage(const clients::IMMessage& message) {
  fnd::LocalNotification n;
  n.fireDate = fnd::Date::now().dateByAddingTimeInterval(kChatNotificationDelay);
  n.timeZone = fnd::TimeZone::current().identifier();
  n.soundName = QStringLiteral("sound.caf");
  n.alertBody = IMMessage_Extension::notificationText(message).value_or(QString());
  n.applicationIconBadgeNumber = messageCount();
  n.userInfo = {{QStringLiteral("t"), int(KRPushTypeChat)}};
  fnd::Application::sharedApplication()->scheduleLocalNotification(n);
}

// Feedback

void KRMessageCenter::umCheck(const fnd::Notification& notification) {
  const auto replies = notification.userInfo().value(QStringLiteral("newReplies"));
  if (replies.toList().isEmpty()) {
    return;
  }
  setHasNewFeedBack(true);
  fnd::NotificationCenter::defaultCenter().postNotificationName(kKRRefreshSettingsNotification);
}

void KRMessageCenter::checkFeedBack() {
  const QUrl url(KRAppConfiguration::string(QStringLiteral("feedback"), QStringLiteral("url")));
  if (!url.isValid() || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))) {
    return;
  }
  auto& feedback = clients::FeedbackClient::shared();
  clients::FeedbackSettings settings;
  settings.baseURL = url;
  settings.appKey = KRAppConfiguration::string(QStringLiteral("analytics"), QStringLiteral("app_key"));
  feedback.setAppKey(settings);
  feedback.checkNewReplies();
}

// Update check

void KRMessageCenter::checkUpdateWithTips(bool tips) {
  clients::AnalyticsClient::shared().checkUpdate(fnd::weakGuard(weak_from_this(), [this, tips](const QJsonObject& info) {
    if (tips) {
      appUpdateWithTips(info);
    } else {
      appUpdate(info);
    }
  }));
}

void KRMessageCenter::appUpdate(const QJsonObject& info) {
  updateAppInfo_ = info;
  fnd::NotificationCenter::defaultCenter().postNotificationName(kKRRefreshSettingsNotification);
}

void KRMessageCenter::appUpdateWithTips(const QJsonObject& info) {
  updateAppInfo_ = info;
  fnd::RunLoop::main().post(fnd::weakGuard(weak_from_this(), [info] {
    if (info.value(QStringLiteral("update")).toBool()) {
      const QString path = info.value(QStringLiteral("path")).toString();
      auto alert = std::make_shared<ui::AlertView>(
          QStringLiteral("新版本") + info.value(QStringLiteral("version")).toString(),
          info.value(QStringLiteral("update_log")).toString(), QStringLiteral("跳过"), QStringList{QStringLiteral("去商店")});
      const int store = alert->firstOtherButtonIndex();
      UIView_Extension::showWithCompletionHandler(alert, [store, path](int index) {
        const QUrl url(path);
        auto app = fnd::Application::sharedApplication();
        if (index == store && url.isValid() && app->canOpenURL(url)) {
          app->openURL(url);
        }
      });
      KRToast::dismiss();
    }
  }));
  fnd::NotificationCenter::defaultCenter().postNotificationName(kKRRefreshSettingsNotification);
}

bool KRMessageCenter::canUpdate() const { return updateAppInfo_.value(QStringLiteral("update")).toBool(); }
