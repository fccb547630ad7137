#pragma once

#include "Classes/Model/KRRestResource.h"

#define KRRestAudio_FIELDS(F) F(JSON, QJsonValue, length, setLength, "length")

// A voice clip.
class KRRestAudio final : public KRRestResource {
  FND_MODEL(KRRestAudio, KRRestAudio_FIELDS)

  KRRestAudio() = default;
  explicit KRRestAudio(const QJsonValue& dictionary);
  // The same from a node of a JSON tree.
  explicit KRRestAudio(const fnd::JsonNode& dictionary);

  bool storedMembers(StoredMembers& out) const override;
};
