#pragma once

#include "Classes/Model/KRRestVisibleMedia.h"

#define KRRestImage_FIELDS(F) F(JSON, QJsonValue, assetPath, setAssetPath, "assetPath")

// A picture.
class KRRestImage final : public KRRestVisibleMedia {
  FND_MODEL(KRRestImage, KRRestImage_FIELDS)

  KRRestImage() = default;
  explicit KRRestImage(const QJsonValue& dictionary);
  // The same from a node of a JSON tree.
  explicit KRRestImage(const fnd::JsonNode& dictionary);

  bool storedMembers(StoredMembers& out) const override;
};
