#pragma once

#include <QJsonValue>
#include <QString>

#include <optional>

// The searchable text of a stored note, as the note model reads it from a row: for a text note the first
// resource's "content", for any other kind its "description" (or ""). Empty when a text note has no resource.
namespace KRStoreNoteText {

[[nodiscard]] std::optional<QString> textOfRow(const QJsonValue& resourceType, const QJsonValue& resourceJson);

}  // namespace KRStoreNoteText
