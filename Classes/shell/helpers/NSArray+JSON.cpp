#include "Classes/shell/helpers/NSArray+JSON.h"

#include "Platform/Foundation/Json.h"

namespace NSArray_JSON {

std::optional<QString> toJSONString(const QVariantList& array) {
  const auto json = fnd::Json::fromVariant(array);
  if (!json) return std::nullopt;
  return QString::fromUtf8(fnd::Json::write(*json));
}

std::optional<QString> toJSONString(const QJsonArray& array) {
  if (!fnd::Json::isWritable(array)) return std::nullopt;
  return QString::fromUtf8(fnd::Json::write(array));
}

}  // namespace NSArray_JSON
