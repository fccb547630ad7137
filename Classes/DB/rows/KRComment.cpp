/*
 * Fills a comment row from a JSON object, copying the values whose keys match declared fields and
 * skipping absent keys.
 */
#include "Classes/DB/rows/KRComment.h"

FND_DEFINE_MODEL(KRComment, KRDBModel, KRComment_FIELDS)

KRComment::KRComment(const QJsonValue& value) : KRDBModel(value) {
  const QJsonObject dictionary = value.toObject();
  for (const fnd::FieldInfo& field : staticClassInfo().fields()) {
    const QString name(field.name);
    if (dictionary.contains(name)) {
      setValueForKey(dictionary.value(name), name);
    }
  }
}
