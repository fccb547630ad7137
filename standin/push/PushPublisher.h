#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <mutex>

struct mosquitto;

namespace standin {

// Publishes push payloads the way the couple and community services would: QoS 1 to the topic of an alias
// (or a tag, or one installation), each in the frame the push client reads:
//   korrin/<appId>/alias/<alias>, korrin/<appId>/tag/<tag>, korrin/<appId>/client/<clientId>
//   {"id": "<payload id>", "payload": "<payload text>"}
// A publish returns once the broker has taken the message (its PUBACK). Safe to call from any thread; calls
// are serialised.
class PushPublisher final {
 public:
  PushPublisher(QString host, quint16 port, QString appId);
  ~PushPublisher();
  PushPublisher(const PushPublisher&) = delete;
  PushPublisher& operator=(const PushPublisher&) = delete;

  // The payload id is made up when empty. False when the broker did not take the message within the time-out.
  bool publishToAlias(const QString& alias, const QByteArray& payload, const QString& payloadId = {});
  bool publishToTag(const QString& tag, const QByteArray& payload, const QString& payloadId = {});
  bool publishToClient(const QString& clientId, const QByteArray& payload, const QString& payloadId = {});

  // The id of the last payload published.
  [[nodiscard]] QString lastPayloadId() const;

 private:
  bool publish(const QString& topic, const QByteArray& payload, const QString& payloadId);
  bool ensureConnected();
  void disconnect();

  QString host_;
  quint16 port_;
  QString appId_;
  mutable std::mutex mutex_;
  mosquitto* mosq_ = nullptr;
  QString lastId_;
};

}  // namespace standin
