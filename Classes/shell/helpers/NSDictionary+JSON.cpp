#include "Classes/shell/helpers/NSDictionary+JSON.h"

#include "Platform/Foundation/Json.h"

namespace NSDictionary_JSON {

std::optional<QString> toJSONString(const QVariantMap& dictionary) {
  const auto json = fnd::Json::fromVariant(dictionary);
  if (!json) return std::nullopt;
  return QString::fromUtf8(fnd::Json::write(*json));
}

std::optional<QString> toJSONString(const QJsonObject& dictionary) {
  if (!fnd::Json::isWritable(dictionary)) return std::nullopt;
  return QString::fromUtf8(fnd::Json::write(dictionary));
}

}  // namespace NSDictionary_JSON
