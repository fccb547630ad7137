#pragma once

#include "Classes/Model/KRRestResource.h"

#define KRRestText_FIELDS(F) F(JSON, QJsonValue, content, setContent, "content")

// The text of a text note.
class KRRestText final : public KRRestResource {
  FND_MODEL(KRRestText, KRRestText_FIELDS)

  KRRestText() = default;
  // Reads "content" only: the base's keys (an "id" included) are not read.
  explicit KRRestText(const QJsonValue& dictionary);
  // The same from a node of a JSON tree.
  explicit KRRestText(const fnd::JsonNode& dictionary);

  bool storedMembers(StoredMembers& out) const override;
};
