/*
 * Reads the credit figures from JSON, then builds the grove they belong to from the nested "block"
 * object.
 */
#include "Classes/Model/community/OMRestScore.h"

FND_DEFINE_MODEL(OMRestScore, KRRestfulModel, OMRestScore_FIELDS)

OMRestScore::OMRestScore(const QJsonValue& dictionary) {
  const QJsonObject object = dictionary.toObject();
  readDeclaredFields(staticClassInfo(), object);
  setBlock(OMRestGrove::initWithDictionary(object.value(QLatin1StringView("block"))));
}
