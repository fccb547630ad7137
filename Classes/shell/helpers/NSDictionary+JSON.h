#pragma once

#include <QJsonObject>
#include <QString>
#include <QVariantMap>

#include <optional>

// Dictionaries into compact JSON text.
namespace NSDictionary_JSON {

// Compact JSON (no blanks or line breaks); empty when a value cannot be JSON (a date, data, a non-finite
// number, ...).
[[nodiscard]] std::optional<QString> toJSONString(const QVariantMap& dictionary);
[[nodiscard]] std::optional<QString> toJSONString(const QJsonObject& dictionary);

}  // namespace NSDictionary_JSON
