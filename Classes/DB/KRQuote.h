#pragma once

#include "Classes/Model/KRDBModel.h"

#define KRQuote_FIELDS(F) \
  F(JSON, QJsonValue, id, setId, "id") \
  F(JSON, QJsonValue, date, setDate, "date") \
  F(JSON, QJsonValue, content, setContent, "content")

// A row of the "quote" table: raw column values, numbers and texts as the store gives them.
class KRQuote final : public KRDBModel {
  FND_MODEL(KRQuote, KRQuote_FIELDS)

  KRQuote() = default;
};
