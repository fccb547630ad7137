#pragma once

#include "Classes/Model/KRRestResource.h"

#define KRRestVisibleMedia_FIELDS(F)                \
  F(VJSON, QJsonValue, height, setHeight, "height") \
  F(VJSON, QJsonValue, width, setWidth, "width")

// Base of what can be seen: a picture or a video, with its size.
class KRRestVisibleMedia : public KRRestResource {
  FND_MODEL(KRRestVisibleMedia, KRRestVisibleMedia_FIELDS)

  KRRestVisibleMedia() = default;
  explicit KRRestVisibleMedia(const QJsonValue& dictionary);
  // The same from a node of a JSON tree.
  explicit KRRestVisibleMedia(const fnd::JsonNode& dictionary);
};
