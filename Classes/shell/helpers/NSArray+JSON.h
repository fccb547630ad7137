#pragma once

#include <QJsonArray>
#include <QString>
#include <QVariantList>

#include <optional>

// Arrays into compact JSON text.
namespace NSArray_JSON {

// Compact JSON (no blanks or line breaks); empty when an element cannot be JSON.
[[nodiscard]] std::optional<QString> toJSONString(const QVariantList& array);
[[nodiscard]] std::optional<QString> toJSONString(const QJsonArray& array);

}  // namespace NSArray_JSON
