#include "Classes/Model/KRRestImage.h"

FND_DEFINE_MODEL(KRRestImage, KRRestVisibleMedia, KRRestImage_FIELDS)

KRRestImage::KRRestImage(const QJsonValue& dictionary) {
  // The base's keys and this class's, in one pass.
  if (dictionary.isObject()) {
    readFields(staticClassInfo(), KRRestResource::staticClassInfo(), dictionary.toObject());
  }
}

bool KRRestImage::storedMembers(StoredMembers& out) const {
  KRRestResource::storedMembers(out);
  out.emplace_back(QLatin1StringView("height"), height());
  out.emplace_back(QLatin1StringView("width"), width());
  out.emplace_back(QLatin1StringView("assetPath"), assetPath());
  return true;
}

KRRestImage::KRRestImage(const fnd::JsonNode& dictionary) {
  readFields(staticClassInfo(), KRRestResource::staticClassInfo(), dictionary);
}
