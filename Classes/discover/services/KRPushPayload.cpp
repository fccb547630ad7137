/*
 * Turns push data from outside into typed fields in two steps: the JSON bytes or a notification's
 * user info become a map, then fromMap() reads the fields from it. A bad field is dropped by
 * itself, while text that is not a JSON object gives no map.
 */
#include "Classes/discover/services/KRPushPayload.h"

#include "Classes/shell/helpers/NSString+Extension.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>

namespace {

// "t" may be a whole number or a text of digits; anything else reads as no kind.
std::optional<qint64> kindOf(const QVariant& value) {
  // Through QJsonValue the integer and floating types of a QVariant become one number kind.
  const QJsonValue v = QJsonValue::fromVariant(value);
  if (v.isDouble()) {
    const double d = v.toDouble();
    // The range is tested before the cast, since casting a double that does not fit is undefined.
    // 9.0 gives 9; 9.5, -1 and 1000000 give nothing.
    if (d >= 0 && d < 1e6 && static_cast<double>(static_cast<qint64>(d)) == d) {
      return static_cast<qint64>(d);
    }
    return std::nullopt;
  }
  // Six digits at most, the same limit as for numbers.
  if (const auto digits = NSString_Extension::decimalID(v); digits && digits->size() <= 6) {
    return digits->toLongLong();
  }
  return std::nullopt;
}

std::optional<QString> textOf(const QVariantMap& payload, const QString& key) {
  const auto it = payload.constFind(key);
  // No conversion: a number under a text key counts as absent.
  if (it == payload.constEnd() || it->typeId() != QMetaType::QString) {
    return std::nullopt;
  }
  return it->toString();
}

std::optional<QString> idOf(const QVariantMap& payload, const QString& key) {
  const auto it = payload.constFind(key);
  if (it == payload.constEnd()) {
    return std::nullopt;
  }
  return NSString_Extension::decimalID(QJsonValue::fromVariant(*it));
}

bool known(qint64 t) {
  // Two separate ranges, 1 to 10 and 31 to 33; 0 and 11 to 30 are not known.
  return (t >= KRPushTypeNote && t <= KRPushTypeSystemNotice) || (t >= KRPushTypeOmelaFirst && t <= KRPushTypeOmelaLast);
}

}  // namespace

KRPushPayload KRPushPayload::fromMap(const QVariantMap& payload) {
  KRPushPayload p;
  if (const auto t = payload.constFind(QStringLiteral("t")); t != payload.constEnd()) {
    p.rawType = kindOf(*t);
  }
  // A "t" of 20 leaves type at none but stays in rawType.
  if (p.rawType && known(*p.rawType)) {
    p.type = static_cast<KRPushType>(*p.rawType);
  }
  p.id = idOf(payload, QStringLiteral("id"));
  p.nid = idOf(payload, QStringLiteral("nid"));
  p.text = textOf(payload, QStringLiteral("c"));
  p.url = textOf(payload, QStringLiteral("url"));
  return p;
}

std::optional<QVariantMap> KRPushPayload::mapFromJSON(const QByteArray& bytes) {
  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
  if (error.error != QJsonParseError::NoError || !doc.isObject()) {
    return std::nullopt;
  }
  return doc.object().toVariantMap();
}

std::optional<QVariantMap> KRPushPayload::mapFromRemoteUserInfo(const QVariantMap& userInfo) {
  const auto it = userInfo.constFind(QStringLiteral("payload"));
  if (it == userInfo.constEnd()) {
    return userInfo;
  }
  // A "payload" of another type gives nothing; it does not fall back to the user info.
  if (it->typeId() != QMetaType::QString) {
    return std::nullopt;
  }
  return mapFromJSON(it->toString().toUtf8());
}
