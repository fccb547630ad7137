#pragma once

#include "Classes/Model/KRRestResource.h"

#define KRRestAudio_FIELDS(F) F(JSON, QJsonValue, length, setLength, "length")

// A voice clip.
class KRRestAudio final : public KRRestResource {
  FND_MODEL(KRRestAudio, KRRestAudio_FIELDS)

  KRRestAudio() = default;
  explicit KRRestAudio(const QJsonValue& dictionary);

  [[nodiscard]] QJsonObject toDictionary() const override;
};
