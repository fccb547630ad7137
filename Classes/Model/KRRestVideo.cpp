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

bool KRRestVideo::storedMembers(StoredMembers& out) const {
  KRRestResource::storedMembers(out);
  out.emplace_back(QLatin1StringView("height"), height());
  out.emplace_back(QLatin1StringView("width"), width());
  out.emplace_back(QLatin1StringView("length"), length());
  return true;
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
