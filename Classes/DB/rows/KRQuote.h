#pragma once

#include "Classes/Model/KRDBModel.h"

#include <memory>

#define KRQuote_FIELDS(F)                    \
  F(JSON, QJsonValue, id, setId, "id")       \
  F(JSON, QJsonValue, date, setDate, "date") \
  F(JSON, QJsonValue, content, setContent, "content")

// A row of the "quote" table: raw column values, numbers and texts as the store gives them.
class KRQuote final : public KRDBModel {
  FND_MODEL(KRQuote, KRQuote_FIELDS)

  KRQuote() = default;
  // One daily quote as the service sends it; the id stays unset so the store gives it a new one.
  explicit KRQuote(const QJsonValue& dictionary);

  // Today's fixed cards; never stored.
  [[nodiscard]] static std::shared_ptr<KRQuote> appTutorial();
  [[nodiscard]] static std::shared_ptr<KRQuote> myBirthday();
  [[nodiscard]] static std::shared_ptr<KRQuote> otherBirthday();
};
