#include "Classes/Model/KRRestVisibleMedia.h"

FND_DEFINE_MODEL(KRRestVisibleMedia, KRRestResource, KRRestVisibleMedia_FIELDS)

KRRestVisibleMedia::KRRestVisibleMedia(const QJsonValue& dictionary) : KRRestResource(dictionary) {
  if (dictionary.isObject()) {
    readDeclaredFields(staticClassInfo(), dictionary.toObject());
  }
}
