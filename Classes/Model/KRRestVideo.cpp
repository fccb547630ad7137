#include "Classes/Model/KRRestVideo.h"

FND_DEFINE_MODEL(KRRestVideo, KRRestVisibleMedia, KRRestVideo_FIELDS)

KRRestVideo::KRRestVideo(const QJsonValue& dictionary) {
  // The base's keys and this class's, in one pass.
  if (dictionary.isObject()) {
    readFields(staticClassInfo(), KRRestResource::staticClassInfo(), dictionary.toObject());
  }
}

QJsonValue KRRestVideo::width() const { return QStringLiteral("480"); }

QJsonValue KRRestVideo::height() const { return QStringLiteral("480"); }

QJsonObject KRRestVideo::toDictionary() const {
  QJsonObject out = KRRestResource::toDictionary();
  out.insert(QLatin1StringView("height"), height());
  out.insert(QLatin1StringView("width"), width());
  if (!length().isUndefined()) {
    out.insert(QLatin1StringView("length"), length());
  }
  return out;
}

fnd::ObjectPtr KRRestVideo::copyWithZone() const {
  auto copy = std::static_pointer_cast<KRRestVideo>(KRRestVisibleMedia::copyWithZone());
  // The copy takes its size through the getters, like every reader.
  copy->setWidth(width());
  copy->setHeight(height());
  return copy;
}

KRRestVideo::KRRestVideo(const fnd::JsonNode& dictionary) {
  readFields(staticClassInfo(), KRRestResource::staticClassInfo(), dictionary);
}
