#include "standin/push/PushPublisher.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>

#include <mosquitto.h>

#include <chrono>

namespace standin {
namespace {

constexpr int kKeepAliveSeconds = 60;
constexpr auto kTimeout = std::chrono::seconds(5);

struct State {
  bool connected = false;
  bool failed = false;
  int acked = -1;
};

// One topic level from outside (an alias, a tag, a client id) must not reach another level or match as a filter.
bool isTopicLevel(const QString& level) {
  return !level.isEmpty() && !level.contains(u'/') && !level.contains(u'+') && !level.contains(u'#') &&
         !level.contains(QChar(0));
}

}  // namespace

PushPublisher::PushPublisher(QString host, quint16 port, QString appId)
    : host_(std::move(host)), port_(port), appId_(std::move(appId)) {
  mosquitto_lib_init();
}

PushPublisher::~PushPublisher() {
  const std::lock_guard lock(mutex_);
  disconnect();
}

QString PushPublisher::lastPayloadId() const {
  const std::lock_guard lock(mutex_);
  return lastId_;
}

void PushPublisher::disconnect() {
  if (!mosq_) {
    return;
  }
  delete static_cast<State*>(mosquitto_userdata(mosq_));
  mosquitto_disconnect(mosq_);
  mosquitto_destroy(mosq_);
  mosq_ = nullptr;
}

bool PushPublisher::ensureConnected() {
  if (mosq_) {
    return true;
  }
  auto* state = new State();
  mosq_ = mosquitto_new(nullptr, true, state);
  if (!mosq_) {
    delete state;
    return false;
  }
  mosquitto_int_option(mosq_, MOSQ_OPT_TCP_NODELAY, 1);
  mosquitto_connect_callback_set(mosq_, [](mosquitto*, void* obj, int rc) {
    auto* s = static_cast<State*>(obj);
    s->connected = rc == 0;
    s->failed = rc != 0;
  });
  mosquitto_publish_callback_set(mosq_, [](mosquitto*, void* obj, int mid) { static_cast<State*>(obj)->acked = mid; });
  const auto deadline = std::chrono::steady_clock::now() + kTimeout;
  if (mosquitto_connect(mosq_, host_.toUtf8().constData(), port_, kKeepAliveSeconds) != MOSQ_ERR_SUCCESS) {
    disconnect();
    return false;
  }
  while (!state->connected && !state->failed && std::chrono::steady_clock::now() < deadline) {
    if (mosquitto_loop(mosq_, 50, 1) != MOSQ_ERR_SUCCESS) {
      break;
    }
  }
  if (!state->connected) {
    disconnect();
    return false;
  }
  return true;
}

bool PushPublisher::publish(const QString& topic, const QByteArray& payload, const QString& payloadId) {
  const std::lock_guard lock(mutex_);
  const QString id = payloadId.isEmpty() ? QUuid::createUuid().toString(QUuid::Id128) : payloadId;
  QJsonObject frame;
  frame.insert(QStringLiteral("id"), id);
  frame.insert(QStringLiteral("payload"), QString::fromUtf8(payload));
  const QByteArray body = QJsonDocument(frame).toJson(QJsonDocument::Compact);
  // One try on the connection we have, one on a fresh one (the broker may have restarted meanwhile).
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (!ensureConnected()) {
      return false;
    }
    auto* state = static_cast<State*>(mosquitto_userdata(mosq_));
    int mid = 0;
    const QByteArray t = topic.toUtf8();
    int rc = mosquitto_publish(mosq_, &mid, t.constData(), static_cast<int>(body.size()), body.constData(), 1, false);
    const auto deadline = std::chrono::steady_clock::now() + kTimeout;
    while (rc == MOSQ_ERR_SUCCESS && state->acked != mid && std::chrono::steady_clock::now() < deadline) {
      rc = mosquitto_loop(mosq_, 50, 1);
    }
    if (rc == MOSQ_ERR_SUCCESS && state->acked == mid) {
      lastId_ = id;
      return true;
    }
    disconnect();
  }
  return false;
}

bool PushPublisher::publishToAlias(const QString& alias, const QByteArray& payload, const QString& payloadId) {
  return isTopicLevel(alias) && publish(QStringLiteral("korrin/%1/alias/%2").arg(appId_, alias), payload, payloadId);
}

bool PushPublisher::publishToTag(const QString& tag, const QByteArray& payload, const QString& payloadId) {
  return isTopicLevel(tag) && publish(QStringLiteral("korrin/%1/tag/%2").arg(appId_, tag), payload, payloadId);
}

bool PushPublisher::publishToClient(const QString& clientId, const QByteArray& payload, const QString& payloadId) {
  return isTopicLevel(clientId) &&
         publish(QStringLiteral("korrin/%1/client/%2").arg(appId_, clientId), payload, payloadId);
}

}  // namespace standin
