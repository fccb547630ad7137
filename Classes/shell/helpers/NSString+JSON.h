#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <optional>

// JSON text into collections.
namespace NSString_JSON {

// The text as UTF-8 JSON; empty when it does not parse or is not an object.
[[nodiscard]] std::optional<QJsonObject> toDicationary(const QString& text);
// The same for a JSON array.
[[nodiscard]] std::optional<QJsonArray> toArray(const QString& text);

}  // namespace NSString_JSON
