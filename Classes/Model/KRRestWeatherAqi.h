#pragma once

#include "Classes/Model/KRRestfulModel.h"

#define KRRestWeatherAqi_FIELDS(F)                                   \
  F(JSON, QJsonValue, CO, setCO, "CO")                               \
  F(JSON, QJsonValue, SO2, setSO2, "SO2")                            \
  F(JSON, QJsonValue, O3, setO3, "O3")                               \
  F(JSON, QJsonValue, NO2, setNO2, "NO2")                            \
  F(JSON, QJsonValue, PM2_5, setPM2_5, "PM2 .5")                     \
  F(JSON, QJsonValue, PM10, setPM10, "PM10")                         \
  F(JSON, QJsonValue, qualityLevel, setQualityLevel, "qualityLevel") \
  F(JSON, QJsonValue, AQI, setAQI, "AQI")

// Air quality of a city.
class KRRestWeatherAqi final : public KRRestfulModel {
  FND_MODEL(KRRestWeatherAqi, KRRestWeatherAqi_FIELDS)

  KRRestWeatherAqi() = default;
  explicit KRRestWeatherAqi(const QJsonValue& dictionary);

  // All eight values are archived: without them air quality was lost at every restart.
  void encodeWithCoder(fnd::KeyedArchiver& coder) const override;
  void initWithCoder(fnd::KeyedUnarchiver& coder) override;
};
