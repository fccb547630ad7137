#include "Classes/Model/KRRestAudio.h"

FND_DEFINE_MODEL(KRRestAudio, KRRestResource, KRRestAudio_FIELDS)

KRRestAudio::KRRestAudio(const QJsonValue& dictionary) {
  // The base's keys and this class's, in one pass.
  if (dictionary.isObject()) {
    readFields(staticClassInfo(), KRRestResource::staticClassInfo(), dictionary.toObject());
  }
}

QJsonObject KRRestAudio::toDictionary() const {
  QJsonObject out = KRRestResource::toDictionary();
  if (!length().isUndefined()) {
    out.insert(QLatin1StringView("length"), length());
  }
  return out;
}

KRRestAudio::KRRestAudio(const fnd::JsonNode& dictionary) {
  readFields(staticClassInfo(), KRRestResource::staticClassInfo(), dictionary);
}
