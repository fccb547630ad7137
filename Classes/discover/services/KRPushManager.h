#pragma once

#include "Platform/Clients/Push/PushClient.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <memory>
#include <optional>

// Hears the payloads of the push client, each made a dictionary (nothing when its bytes were not a JSON object).
class KRPushManagerDelegate {
 public:
  virtual ~KRPushManagerDelegate() = default;
  virtual void pushManagerDidRecevied(const std::optional<QVariantMap>& /*payload*/) {}
};

// The one wrapper of the push client: it runs the client only while the application is active, gives it the
// remote-notification token, tags the installation with the version, binds the signed-in user's id as the
// alias, reports the device to the couple service and hands every payload to its delegate. It also asks the
// service to push a chat text to a partner who is offline. Main thread only.
//
// The service account (host, port, application id, key and secret) is the configuration's "push" section.
class KRPushManager final : public clients::PushClientDelegate, public std::enable_shared_from_this<KRPushManager> {
 public:
  [[nodiscard]] static std::shared_ptr<KRPushManager> shareInstance();
  static void resetSharedInstanceForTests();

  ~KRPushManager() override;
  KRPushManager(const KRPushManager&) = delete;
  KRPushManager& operator=(const KRPushManager&) = delete;

  // The version text the push client is made with: the one the push service knows this application by, which
  // stays as it is when the bundle's version moves on (the tags carry that one).
  static inline const QString kPushClientVersion = QStringLiteral("1.0.4");

  void startSdk();
  // Creates the client unless one runs; false when it could not be made (the next activation tries again).
  bool startSdkWith(const QString& appId, const QString& appKey, const QString& appSecret);
  void stopSdk();

  void setDeviceToken(const QString& token);
  // False without a running client.
  bool setTags(const QStringList& tags);
  // Binds my id as the alias (or takes the bound one away when signed out) and reports the device.
  void reportPushInfo();
  // Nothing for no text.
  void asyncPushOfflineIMMessageWithContent(const std::optional<QString>& content);

  [[nodiscard]] const std::shared_ptr<clients::PushClient>& pushClient() const { return pushClient_; }
  [[nodiscard]] int sdkStatus() const { return sdkStatus_; }
  [[nodiscard]] const QString& clientId() const { return clientId_; }
  [[nodiscard]] const std::optional<QString>& deviceToken() const { return deviceToken_; }
  [[nodiscard]] std::shared_ptr<KRPushManagerDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<KRPushManagerDelegate>& delegate) { delegate_ = delegate; }

  // The device-model lookup: a name for the hardware identifier, "Unkown" for one it does not know.
  [[nodiscard]] static QString deviceDescription(const QString& modelIdentifier);

  void pushClientDidRegister(const QString& clientId) override;
  void pushClientDidReceivePayload(const QString& payloadId, const QString& appId) override;

 private:
  KRPushManager() = default;
  void observe();

  std::shared_ptr<clients::PushClient> pushClient_;
  int sdkStatus_ = 0;
  QString clientId_;
  std::optional<QString> deviceToken_;
  std::weak_ptr<KRPushManagerDelegate> delegate_;
};
