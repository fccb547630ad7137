/*
 * Fills a message row from a JSON object, passing on the keys that match declared fields and
 * skipping absent ones.
 */
#include "Classes/DB/rows/KRMessage.h"

FND_DEFINE_MODEL(KRMessage, KRDBModel, KRMessage_FIELDS)

KRMessage::KRMessage(const QJsonValue& value) : KRDBModel(value) {
  const QJsonObject dictionary = value.toObject();
  for (const fnd::FieldInfo& field : staticClassInfo().fields()) {
    const QString name(field.name);
    if (dictionary.contains(name)) {
      setValueForKey(dictionary.value(name), name);
    }
  }
}
