#include "Classes/Model/KRRestImage.h"

FND_DEFINE_MODEL(KRRestImage, KRRestVisibleMedia, KRRestImage_FIELDS)

KRRestImage::KRRestImage(const QJsonValue& dictionary) {
  // The base's keys and this class's, in one pass.
  if (dictionary.isObject()) {
    readFields(staticClassInfo(), KRRestResource::staticClassInfo(), dictionary.toObject());
  }
}

QJsonObject KRRestImage::toDictionary() const {
  QJsonObject out = KRRestResource::toDictionary();
  const auto put = [&out](QLatin1StringView key, const QJsonValue& v) {
    if (!v.isUndefined()) {
      out.insert(key, v);
    }
  };
  put(QLatin1StringView("height"), height());
  put(QLatin1StringView("width"), width());
  put(QLatin1StringView("assetPath"), assetPath());
  return out;
}

KRRestImage::KRRestImage(const fnd::JsonNode& dictionary) {
  readFields(staticClassInfo(), KRRestResource::staticClassInfo(), dictionary);
}
