#include "Classes/Model/KRRestVisibleMedia.h"

FND_DEFINE_MODEL(KRRestVisibleMedia, KRRestResource, KRRestVisibleMedia_FIELDS)

KRRestVisibleMedia::KRRestVisibleMedia(const QJsonValue& dictionary) {
  // The base's keys and this class's, in one pass.
  if (dictionary.isObject()) {
    readFields(staticClassInfo(), KRRestResource::staticClassInfo(), dictionary.toObject());
  }
}

KRRestVisibleMedia::KRRestVisibleMedia(const fnd::JsonNode& dictionary) {
  readFields(staticClassInfo(), KRRestResource::staticClassInfo(), dictionary);
}
