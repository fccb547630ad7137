#include "Classes/Model/KRRestResource.h"

FND_DEFINE_MODEL(KRRestResource, KRRestfulModel, KRRestResource_FIELDS)

KRRestResource::KRRestResource(const QJsonValue& dictionary) {
  if (dictionary.isObject()) {
    readDeclaredFields(staticClassInfo(), dictionary.toObject());
  }
}

std::optional<QString> KRAddressPart(const QJsonValue& value) {
  if (value.isString()) {
    return value.toString();
  }
  if (value.isDouble()) {
    const qint64 n = value.toInteger(LLONG_MIN);
    return n != LLONG_MIN ? QString::number(n) : QString::number(value.toDouble(), 'g', 17);
  }
  return std::nullopt;
}

std::optional<QUrl> KRRestResource::getURL() const {
  const auto h = KRAddressPart(host());
  const auto p = KRAddressPart(path());
  if (!h || !p) {
    return std::nullopt;
  }
  return QUrl(QStringLiteral("http://%1/%2").arg(*h, *p));
}

QJsonObject KRRestResource::toDictionary() const {
  QJsonObject out;
  const auto put = [&out](QLatin1StringView key, const QJsonValue& v) {
    if (!v.isUndefined()) {
      out.insert(key, v);
    }
  };
  put(QLatin1StringView("id"), id());
  put(QLatin1StringView("host"), host());
  put(QLatin1StringView("path"), path());
  put(QLatin1StringView("description"), desc());
  put(QLatin1StringView("localPath"), localPath());
  return out;
}

KRRestResource::KRRestResource(const fnd::JsonNode& dictionary) { readDeclaredFields(staticClassInfo(), dictionary); }
