#pragma once

#include "Classes/Model/KRRestfulModel.h"

#define KRRestWeatherAlertInfo_FIELDS(F)                          \
  F(JSON, QJsonValue, genre, setGenre, "genre")                   \
  F(JSON, QJsonValue, dataRelease, setDataRelease, "dataRelease") \
  F(JSON, QJsonValue, title, setTitle, "title")                   \
  F(JSON, QJsonValue, desc, setDesc, "desc")                      \
  F(JSON, QJsonValue, level, setLevel, "level")

// One weather alert.
class KRRestWeatherAlertInfo final : public KRRestfulModel {
  FND_MODEL(KRRestWeatherAlertInfo, KRRestWeatherAlertInfo_FIELDS)

  KRRestWeatherAlertInfo() = default;
  explicit KRRestWeatherAlertInfo(const QJsonValue& dictionary);
};
