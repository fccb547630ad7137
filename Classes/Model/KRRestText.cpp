#include "Classes/Model/KRRestText.h"

FND_DEFINE_MODEL(KRRestText, KRRestResource, KRRestText_FIELDS)

KRRestText::KRRestText(const QJsonValue& dictionary) {
  if (dictionary.isObject()) {
    readDeclaredFields(staticClassInfo(), dictionary.toObject());
  }
}

QJsonObject KRRestText::toDictionary() const {
  QJsonObject out = KRRestResource::toDictionary();
  if (!content().isUndefined()) {
    out.insert(QLatin1StringView("content"), content());
  }
  return out;
}

KRRestText::KRRestText(const fnd::JsonNode& dictionary) { readDeclaredFields(staticClassInfo(), dictionary); }
