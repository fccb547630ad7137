#include "Classes/shell/helpers/NSString+JSON.h"

#include "Platform/Foundation/Json.h"

namespace NSString_JSON {

std::optional<QJsonObject> toDicationary(const QString& text) { return fnd::Json::parseObject(text.toUtf8()); }

std::optional<QJsonArray> toArray(const QString& text) { return fnd::Json::parseArray(text.toUtf8()); }

}  // namespace NSString_JSON
