#pragma once

#include "Classes/Model/KRRestfulModel.h"

#define KRRestFestival_FIELDS(F)             \
  F(JSON, QJsonValue, date, setDate, "date") \
  F(JSON, QJsonValue, desc, setDesc, "desc") \
  F(JSON, QJsonValue, url, setUrl, "url")

// A festival entry of the daily companion page.
class KRRestFestival final : public KRRestfulModel {
  FND_MODEL(KRRestFestival, KRRestFestival_FIELDS)

  KRRestFestival() = default;
  explicit KRRestFestival(const QJsonValue& dictionary);
};
