#include "Classes/DB/KRNote.h"

FND_DEFINE_MODEL(KRNote, KRDBModel, KRNote_FIELDS)

#include <QJsonArray>
#include <QJsonDocument>

namespace {

QString compactJson(const QJsonArray& array) {
  return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

}  // namespace

KRNote::KRNote(const QJsonValue& value) : KRDBModel(value) {
  const QJsonObject dictionary = value.toObject();
  static const char* const kPlain[] = {
      "id",     "event_happen_datetime", "last_update_timestamp", "type",     "resource_type",
      "status", "owner_user_id",         "comments_count",        "location", "location_name"};
  for (const char* key : kPlain) {
    const QString name = QString::fromLatin1(key);
    if (dictionary.contains(name)) {
      setValueForKey(dictionary.value(name), name);
    }
  }
  if (dictionary.contains(QStringLiteral("emotion"))) {
    setMood(dictionary.value(QStringLiteral("emotion")));
  }

  const QJsonValue resource = dictionary.value(QStringLiteral("resource"));
  if (resource.isNull()) {
    // A note whose resource was taken away by the service: hidden from the memories, shown as plain text.
    setStatus(25);
    setResource_type(1);
    setContent(QString());
    return;
  }
  if (!resource.isObject()) {
    return;
  }
  const QJsonObject object = resource.toObject();
  const qint64 resourceType = resource_type().toInteger();
  if (resourceType == 5) {
    const QJsonValue description = object.value(QStringLiteral("description"));
    QJsonArray images;
    for (const QJsonValue& image : object.value(QStringLiteral("images")).toArray()) {
      QJsonObject copy = image.toObject();
      copy.insert(QStringLiteral("description"), description);
      images.append(copy);
    }
    setResource(compactJson(images));
  } else if (resourceType == 6) {
    setResource(compactJson(object.value(QStringLiteral("messages")).toArray()));
  } else {
    setResource(compactJson(QJsonArray{object}));
  }
  setContent(object.value(resourceType == 1 ? QStringLiteral("content") : QStringLiteral("description")));
}
