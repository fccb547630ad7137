#include "Classes/DB/rows/KRNote.h"

#include "Classes/Model/KRRestNote.h"

FND_DEFINE_MODEL(KRNote, KRDBModel, KRNote_FIELDS)

KRNote::KRNote(const QJsonValue& value) : KRDBModel(value) {
  // One reading of the service's note, the note model's; the synchronisation's form only keeps the place at the
  // top level instead of inside "extra".
  KRRestNote(value).writeTo(*this);
  const QJsonObject dictionary = value.toObject();
  if (const auto place = dictionary.constFind(QLatin1StringView("location")); place != dictionary.constEnd()) {
    setLocation(*place);
  }
  if (const auto name = dictionary.constFind(QLatin1StringView("location_name")); name != dictionary.constEnd()) {
    setLocation_name(*name);
  }
  const QJsonValue resource = dictionary.value(QLatin1StringView("resource"));
  if (resource.isNull()) {
    // Taken away by the service: an empty text whose row the store drops when it next reads it.
    setResource(QJsonValue(QJsonValue::Null));
  } else if (!resource.isObject()) {
    setResource(QJsonValue(QJsonValue::Undefined));
    setContent(QJsonValue(QJsonValue::Undefined));
  }
}
