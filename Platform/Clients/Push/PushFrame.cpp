#include "Platform/Clients/Push/PushFrame.h"

#include "Platform/Foundation/Json.h"

#include <QJsonObject>

namespace clients {
namespace {

constexpr int kMaxIdLength = 64;
constexpr int kMaxLevelBytes = 64;

}  // namespace

bool PushFrame::isValidId(const QString& id) {
  if (id.isEmpty() || id.size() > kMaxIdLength) {
    return false;
  }
  for (const QChar c : id) {
    const char16_t u = c.unicode();
    const bool ok = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'-' ||
                    u == u'_' || u == u'.' || u == u':';
    if (!ok) {
      return false;
    }
  }
  return true;
}

bool PushFrame::isValidTopicLevel(const QString& level) {
  const QByteArray utf8 = level.toUtf8();
  if (utf8.isEmpty() || utf8.size() > kMaxLevelBytes || QString::fromUtf8(utf8) != level) {
    return false;
  }
  for (const QChar c : level) {
    if (c == u'/' || c == u'+' || c == u'#' || c.unicode() < 0x20 || c.unicode() == 0x7f || c.isSurrogate()) {
      return false;
    }
  }
  return true;
}

std::optional<PushFrame> PushFrame::parse(const QByteArray& body) {
  const auto object = fnd::Json::parseObject(body);
  if (!object) {
    return std::nullopt;
  }
  const QJsonValue id = object->value(QStringLiteral("id"));
  const QJsonValue payload = object->value(QStringLiteral("payload"));
  if (!id.isString() || !payload.isString() || !isValidId(id.toString())) {
    return std::nullopt;
  }
  return PushFrame{id.toString(), payload.toString().toUtf8()};
}

QByteArray PushFrame::serialize() const {
  QJsonObject object;
  object.insert(QStringLiteral("id"), id);
  object.insert(QStringLiteral("payload"), QString::fromUtf8(payload));
  return fnd::Json::write(object);
}

QString PushFrame::clientTopic(const QString& appId, const QString& clientId) {
  return QStringLiteral("korrin/%1/client/%2").arg(appId, clientId);
}

QString PushFrame::aliasTopic(const QString& appId, const QString& alias) {
  return QStringLiteral("korrin/%1/alias/%2").arg(appId, alias);
}

QString PushFrame::tagTopic(const QString& appId, const QString& tag) {
  return QStringLiteral("korrin/%1/tag/%2").arg(appId, tag);
}

}  // namespace clients
