#include "Classes/Model/KRRestAudio.h"

FND_DEFINE_MODEL(KRRestAudio, KRRestResource, KRRestAudio_FIELDS)

KRRestAudio::KRRestAudio(const QJsonValue& dictionary) {
  // The base's keys and this class's, in one pass.
  if (dictionary.isObject()) {
    readFields(staticClassInfo(), KRRestResource::staticClassInfo(), dictionary.toObject());
  }
}

bool KRRestAudio::storedMembers(StoredMembers& out) const {
  KRRestResource::storedMembers(out);
  out.emplace_back(QLatin1StringView("length"), length());
  return true;
}

KRRestAudio::KRRestAudio(const fnd::JsonNode& dictionary) {
  readFields(staticClassInfo(), KRRestResource::staticClassInfo(), dictionary);
}
