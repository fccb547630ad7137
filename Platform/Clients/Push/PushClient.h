#pragma once

#include "Platform/Foundation/Error.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace clients {

// Where the push service is and who we are with it. The program fills it from its configuration; the key and
// the secret log in to the broker and are never logged.
struct PushSettings {
  QString host = QStringLiteral("127.0.0.1");
  quint16 port = 1883;
  // The service account: letters and digits. The id names the topics; the key and secret are the broker login.
  QString appId;
  QString appKey;
  QString appSecret;
  // The application's version as the push service knows it, handed over when the client is made.
  QString appVersion;
  // Holds the installation's client id, its alias and tags, and the ids of payloads already handed over.
  // Empty: Library/Push in the sandbox.
  QString stateFolder;
  int keepAliveSeconds = 60;
};

// Receivers of a push client, called on the main run loop, each call a run-loop entry of its own.
class PushClientDelegate {
 public:
  virtual ~PushClientDelegate() = default;
  // The service took this installation: its client id, the same on every start. Once per client object.
  virtual void pushClientDidRegister(const QString& /*clientId*/) {}
  // A payload arrived; its bytes are fetched with payloadById.
  virtual void pushClientDidReceivePayload(const QString& /*payloadId*/, const QString& /*appId*/) {}
  // The broker refused the login or the connection failed for good.
  virtual void pushClientDidFail(const fnd::Error& /*error*/) {}
};

enum class PushClientStatus { Stopped = 0, Started = 1, Registered = 2 };

enum class PushErrorCode {
  InvalidSettings = 1,
  NotActive = 2,
  LibraryFailure = 3,
  Refused = 4,
};

// The push client over MQTT (libmosquitto, driven from the main run loop: a notifier on its socket, a timer at a
// quarter of the keepalive for the library's pings, every receiver call a run-loop entry). A persistent session (the installation's client id,
// clean session off) and QoS 1 subscriptions make the broker keep what is published while the phone is away and
// hand it over when the client comes back; a payload id already handed over is dropped, also across restarts.
// A lost connection is taken up again on fnd::Clock after 0, 1, 2, 4 ... 30 s. The TCP connect itself is the
// library's blocking one, so the host should be an address (or a name the resolver answers at once). Main thread
// only.
class PushClient final : public std::enable_shared_from_this<PushClient> {
 public:
  static inline const QString kErrorDomain = QStringLiteral("clients.push");

  // Only while the application is not in the background; none, with `error` filled, otherwise or for settings
  // without a host, port or service account.
  [[nodiscard]] static std::shared_ptr<PushClient> create(const PushSettings& settings,
                                                          std::weak_ptr<PushClientDelegate> delegate,
                                                          fnd::Error* error = nullptr);
  ~PushClient();
  PushClient(const PushClient&) = delete;
  PushClient& operator=(const PushClient&) = delete;

  // Disconnects (the broker keeps the session) and stops for good; also done when the application enters the
  // background.
  void destroy();

  [[nodiscard]] PushClientStatus status() const;
  // Known from creation on; reported once the broker took the client.
  [[nodiscard]] QString clientId() const;
  [[nodiscard]] const QString& appVersion() const;

  // The platform's remote-notification token (hexadecimal, or empty after the platform refused); false for
  // anything else.
  bool registerDeviceToken(const QString& token);
  [[nodiscard]] QString deviceToken() const;

  // Replaces the installation's tags; false for an invalid tag, more than 32, or a stopped client.
  bool setTags(const QStringList& tags);
  [[nodiscard]] QStringList tags() const;
  // One alias per installation: binding replaces the one bound before. Unbinding a name that is not bound
  // changes nothing. False for an invalid alias or a stopped client.
  bool bindAlias(const QString& alias);
  bool unbindAlias(const QString& alias);
  [[nodiscard]] QString alias() const;
  // Subscriptions sent to the broker that it has not confirmed yet (tests wait for none).
  [[nodiscard]] bool hasPendingChanges() const;

  // The bytes of a payload handed over by pushClientDidReceivePayload (the latest 64 are kept).
  [[nodiscard]] std::optional<QByteArray> payloadById(const QString& payloadId) const;

  struct Impl;

 private:
  PushClient();
  std::unique_ptr<Impl> impl_;
};

}  // namespace clients
