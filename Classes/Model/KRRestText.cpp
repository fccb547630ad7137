#include "Classes/Model/KRRestText.h"

FND_DEFINE_MODEL(KRRestText, KRRestResource, KRRestText_FIELDS)

KRRestText::KRRestText(const QJsonValue& dictionary) {
  if (dictionary.isObject()) {
    readDeclaredFields(staticClassInfo(), dictionary.toObject());
  }
}

bool KRRestText::storedMembers(StoredMembers& out) const {
  KRRestResource::storedMembers(out);
  out.emplace_back(QLatin1StringView("content"), content());
  return true;
}

KRRestText::KRRestText(const fnd::JsonNode& dictionary) { readDeclaredFields(staticClassInfo(), dictionary); }
