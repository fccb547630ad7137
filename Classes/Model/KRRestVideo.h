#pragma once

#include "Classes/Model/KRRestVisibleMedia.h"

#define KRRestVideo_FIELDS(F) F(JSON, QJsonValue, length, setLength, "length")

// A video. Every video shows at 480 by 480: its size answers the text "480" whatever was stored.
class KRRestVideo final : public KRRestVisibleMedia {
  FND_MODEL(KRRestVideo, KRRestVideo_FIELDS)

  KRRestVideo() = default;
  explicit KRRestVideo(const QJsonValue& dictionary);
  // The same from a node of a JSON tree.
  explicit KRRestVideo(const fnd::JsonNode& dictionary);

  [[nodiscard]] QJsonValue width() const override;
  [[nodiscard]] QJsonValue height() const override;
  bool storedMembers(StoredMembers& out) const override;
  [[nodiscard]] fnd::ObjectPtr copyWithZone() const override;
};
