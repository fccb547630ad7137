/*
 * Parses a note row's resource JSON and picks one string from the first element, by resource type.
 */
#include "Classes/DB/KRStoreNoteText.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace KRStoreNoteText {

std::optional<QString> textOfRow(const QJsonValue& resourceType, const QJsonValue& resourceJson) {
  // A null column, malformed JSON or a non-array all end as an empty array, so no parse error
  // needs handling below.
  const QJsonArray resources = QJsonDocument::fromJson(resourceJson.toString().toUtf8()).array();
  const QJsonObject first = resources.isEmpty() ? QJsonObject() : resources.first().toObject();
  if (resourceType.toInteger() == 1) {
    if (resources.isEmpty()) {
      return std::nullopt;
    }
    const QJsonValue content = first.value(QStringLiteral("content"));
    return content.isString() ? content.toString() : first.value(QStringLiteral("description")).toString();
  }
  return first.value(QStringLiteral("description")).toString();
}

}  // namespace KRStoreNoteText
