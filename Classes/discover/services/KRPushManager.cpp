/*
 * Ties the push client to the application's life and tells the service which device and user it
 * belongs to. Becoming active creates the client and entering the background destroys it, with
 * sdkStatus_ at 0 for no client, 1 for a created one and 2 once it has registered. Registration
 * brings the client id, which sets off the version tag, the alias and the device report; the
 * report needs both that id and the device token. Payloads arrive as ids, are fetched from the
 * client and go to the delegate as maps.
 */
#include "Classes/discover/services/KRPushManager.h"

#include "Classes/Http/KRHttpApi.h"
#include "Classes/Model/KRRestUser.h"
#include "Classes/Model/KRUserInfo.h"
#include "Classes/discover/services/KRPushPayload.h"
#include "Classes/shell/helpers/KRAppConfiguration.h"
#include "Classes/shell/helpers/KRLogger.h"
#include "Classes/shell/helpers/NSString+Extension.h"
#include "Classes/shell/services/Tools.h"

#include "Platform/Foundation/Application.h"
#include "Platform/Foundation/Device.h"
#include "Platform/Foundation/NotificationCenter.h"

#include <QHash>
#include <QJsonObject>

namespace {

const QString kSection = QStringLiteral("push");

// Never destroyed: the shared object must outlive the notification centre it observes, also at exit.
std::shared_ptr<KRPushManager>& sharedSlot() {
  static auto* manager = new std::shared_ptr<KRPushManager>();
  return *manager;
}

// Nothing when the stored user info is not valid or holds no user; reportPushInfo() takes that as
// signed out.
std::optional<QString> myId() {
  const auto info = KRUserInfo::shareInfo();
  if (!info->isValidity() || !info->me()) {
    return std::nullopt;
  }
  return NSString_Extension::decimalID(info->me()->id());
}

}  // namespace

std::shared_ptr<KRPushManager> KRPushManager::shareInstance() {
  auto& slot = sharedSlot();
  if (!slot) {
    // observe() has to wait until the slot owns the object: shared_from_this() throws without an
    // owning shared_ptr, so the constructor could not do this work.
    slot.reset(new KRPushManager());
    slot->observe();
  }
  return slot;
}

void KRPushManager::resetSharedInstanceForTests() {
  if (auto& slot = sharedSlot()) {
    slot->stopSdk();
    slot.reset();
  }
}

KRPushManager::~KRPushManager() { fnd::NotificationCenter::defaultCenter().removeObserver(this); }

void KRPushManager::observe() {
  auto& center = fnd::NotificationCenter::defaultCenter();
  // The handlers hold a weak reference, so the blocks themselves do not keep the manager alive.
  std::weak_ptr<KRPushManager> weak = weak_from_this();
  center.addObserver(shared_from_this(), fnd::Application::kDidBecomeActiveNotification, [weak](const fnd::Notification&) {
    if (auto self = weak.lock()) {
      self->startSdk();
    }
  });
  center.addObserver(shared_from_this(), fnd::Application::kDidEnterBackgroundNotification,
                     [weak](const fnd::Notification&) {
                       if (auto self = weak.lock()) {
                         self->stopSdk();
                       }
                     });
}

void KRPushManager::startSdk() {
  startSdkWith(KRAppConfiguration::string(kSection, QStringLiteral("app_id")),
               KRAppConfiguration::string(kSection, QStringLiteral("app_key")),
               KRAppConfiguration::string(kSection, QStringLiteral("app_secret")));
}

bool KRPushManager::startSdkWith(const QString& appId, const QString& appKey, const QString& appSecret) {
  // Repeated activations land here and keep the running client, its status and its client id.
  if (pushClient_) {
    return true;
  }
  sdkStatus_ = 0;
  // Dropping the id of the previous client holds back device reports until pushClientDidRegister()
  // brings the new one.
  clientId_.clear();
  clients::PushSettings settings;
  const QString host = KRAppConfiguration::string(kSection, QStringLiteral("host"));
  if (!host.isEmpty()) {
    settings.host = host;
  }
  const QJsonValue port = KRAppConfiguration::value(kSection, QStringLiteral("port"));
  // A port that is missing or not a JSON number leaves the default of PushSettings, as an empty
  // host does above.
  if (port.isDouble()) {
    settings.port = static_cast<quint16>(port.toInt());
  }
  settings.appId = appId;
  settings.appKey = appKey;
  settings.appSecret = appSecret;
  settings.appVersion = kPushClientVersion;
  fnd::Error error;
  pushClient_ = clients::PushClient::create(settings, weak_from_this(), &error);
  if (!pushClient_) {
    KRLOG(4, "push", "%1", error.localizedDescription());
    return false;
  }
  sdkStatus_ = 1;
  return true;
}

void KRPushManager::stopSdk() {
  if (!pushClient_) {
    return;
  }
  // The client id and the device token outlive the client; only the next start clears the id.
  pushClient_->destroy();
  pushClient_.reset();
  sdkStatus_ = 0;
}

void KRPushManager::setDeviceToken(const QString& token) {
  // Kept even without a client, because reportPushInfo() sends it to the service as well.
  deviceToken_ = token;
  if (pushClient_) {
    pushClient_->registerDeviceToken(token);
  }
}

bool KRPushManager::setTags(const QStringList& tags) { return pushClient_ && pushClient_->setTags(tags); }

void KRPushManager::reportPushInfo() {
  // Read once, so the alias and the reported user id below come from the same answer.
  const auto me = myId();
  if (pushClient_) {
    if (me) {
      pushClient_->bindAlias(*me);
    } else if (const QString bound = pushClient_->alias(); !bound.isEmpty()) {
      // The alias actually bound: after sign-out this phone must no longer get the account's pushes.
      pushClient_->unbindAlias(bound);
    }
  }
  // The alias is settled before this check, so it follows sign-in and sign-out even when there is
  // nothing to report yet.
  if (!deviceToken_ || clientId_.isEmpty()) {
    return;
  }
  // The two cases differ in JSON type: user 42 goes out as the number 42, a signed-out device as
  // the text "0".
  const QJsonValue userId = me ? QJsonValue(me->toLongLong()) : QJsonValue(QStringLiteral("0"));
  const QJsonObject body{{QStringLiteral("device_token"), *deviceToken_},
                         {QStringLiteral("CID"), clientId_},
                         {QStringLiteral("platform"), QStringLiteral("0")},
                         {QStringLiteral("device_info"), deviceDescription(fnd::Device::modelIdentifier())},
                         {QStringLiteral("user_id"), userId}};
  // The reply stores these copies, which are the values sent, even if the members have changed by
  // then. The handler does not touch the manager, and a failed request stores nothing.
  const QString token = *deviceToken_;
  const QString cid = clientId_;
  KRHttpApi::apiReportDeviceWithData(body, QStringLiteral("POST"))
      ->requestWithSuccess(
          [token, cid, userId](const QJsonValue&) {
            const auto info = KRUserInfo::shareInfo();
            info->setCID(cid);
            info->setDevice_token(token);
            info->setPush_user_id(userId);
            info->archiveToDisk();
          },
          {});
}

void KRPushManager::asyncPushOfflineIMMessageWithContent(const std::optional<QString>& content) {
  // Only an absent text stops here; an empty one is still sent.
  if (!content) {
    return;
  }
  KRHttpApi::apiDevicePushWithData({{QStringLiteral("content"), *content}})->requestWithSuccess({}, {});
}

void KRPushManager::pushClientDidRegister(const QString& clientId) {
  sdkStatus_ = 2;
  // Must come before reportPushInfo(), which sends no report while the id is empty.
  clientId_ = clientId;
  setTags({Tools::appVersion()});
  reportPushInfo();
}

void KRPushManager::pushClientDidReceivePayload(const QString& payloadId, const QString&) {
  // Stays empty without a client, without bytes for the id, or when the bytes are not a JSON
  // object; the delegate is called in those cases too.
  std::optional<QVariantMap> payload;
  if (pushClient_) {
    if (const auto bytes = pushClient_->payloadById(payloadId)) {
      payload = KRPushPayload::mapFromJSON(*bytes);
    }
  }
  if (auto d = delegate_.lock()) {
    d->pushManagerDidRecevied(payload);
  }
}

QString KRPushManager::deviceDescription(const QString& modelIdentifier) {
  // Built once, on the first call, and matched by the exact text: "iPhone7,1" gives the Plus and
  // "iPhone7,2" the smaller model, so the numbers do not follow the size.
  static const QHash<QString, QString> names{
      {QStringLiteral("iPhone5,1"), QStringLiteral("iPhone 5")},
      {QStringLiteral("iPhone5,2"), QStringLiteral("iPhone 5")},
      {QStringLiteral("iPhone5,3"), QStringLiteral("iPhone 5c")},
      {QStringLiteral("iPhone5,4"), QStringLiteral("iPhone 5c")},
      {QStringLiteral("iPhone6,1"), QStringLiteral("iPhone 5s")},
      {QStringLiteral("iPhone6,2"), QStringLiteral("iPhone 5s")},
      {QStringLiteral("iPhone7,1"), QStringLiteral("iPhone 6 Plus")},
      {QStringLiteral("iPhone7,2"), QStringLiteral("iPhone 6")},
      {QStringLiteral("iPhone8,1"), QStringLiteral("iPhone 6s")},
      {QStringLiteral("iPhone8,2"), QStringLiteral("iPhone 6s Plus")},
      {QStringLiteral("iPad4,1"), QStringLiteral("iPad Air")},
      {QStringLiteral("x86_64"), QStringLiteral("Simulator")},
  };
  return names.value(modelIdentifier, QStringLiteral("Unkown"));
}
