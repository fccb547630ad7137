#pragma once

#include "Classes/Model/KRRestfulModel.h"

#include <memory>

class KRRestFeed;
class KRQuote;

#define KRRestQuote_FIELDS(F)                         \
  F(JSON, QJsonValue, id, setId, "id")                \
  F(JSON, QJsonValue, date, setDate, "date")          \
  F(JSON, QJsonValue, content, setContent, "content") \
  F(WEAK, KRRestFeed, feed, setFeed, "")

// The feed's daily quote card. `date` holds the day number as given; readers take its integer value.
class KRRestQuote final : public KRRestfulModel {
  FND_MODEL(KRRestQuote, KRRestQuote_FIELDS)

  KRRestQuote() = default;
  explicit KRRestQuote(const QJsonValue& dictionary);
  explicit KRRestQuote(const KRQuote& row);
};
