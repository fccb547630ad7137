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
  StoredMembers members;
  storedMembers(members);
  QJsonObject out;
  for (const auto& [key, value] : members) {
    if (!value.isUndefined()) {
      out.insert(key, value);
    }
  }
  return out;
}

bool KRRestResource::storedMembers(StoredMembers& out) const {
  out.emplace_back(QLatin1StringView("id"), id());
  out.emplace_back(QLatin1StringView("host"), host());
  out.emplace_back(QLatin1StringView("path"), path());
  out.emplace_back(QLatin1StringView("description"), desc());
  out.emplace_back(QLatin1StringView("localPath"), localPath());
  return true;
}

KRRestResource::KRRestResource(const fnd::JsonNode& dictionary) { readDeclaredFields(staticClassInfo(), dictionary); }
