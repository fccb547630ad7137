#pragma once

#include "Classes/Model/KRRestWeatherAlertInfo.h"
#include "Classes/Model/KRRestWeatherAqi.h"
#include "Platform/UI/Drawing/Image.h"

#define KRRestWeather_FIELDS(F)                                   \
  F(JSON, QJsonValue, province, setProvince, "province")          \
  F(JSON, QJsonValue, updateTime, setUpdateTime, "updateTime")    \
  F(JSON, QJsonValue, temp, setTemp, "temp")                      \
  F(JSON, QJsonValue, url, setUrl, "url")                         \
  F(JSON, QJsonValue, citynamecn, setCitynamecn, "citynamecn")    \
  F(JSON, QJsonValue, conditionId, setConditionId, "conditionId") \
  F(JSON, QJsonValue, cityId, setCityId, "cityId")                \
  F(JSON, QJsonValue, condition, setCondition, "condition")       \
  F(JSON, QJsonValue, icon, setIcon, "icon")                      \
  F(LIST, KRRestWeatherAlertInfo, alertInfos, setAlertInfos, "")  \
  F(OBJECT, KRRestWeatherAqi, aqi, setAqi, "aqi")

// The current weather of one city.
class KRRestWeather final : public KRRestfulModel {
  FND_MODEL(KRRestWeather, KRRestWeather_FIELDS)

  KRRestWeather() = default;
  // The air quality is always made; alerts are read from the list under "alert" when "alertInfo" is present.
  explicit KRRestWeather(const QJsonValue& dictionary);

  // Name of the condition's image resource: the icon name in lower case.
  [[nodiscard]] QString weatherIconName() const;
  // The application's image of that name; empty when there is none.
  [[nodiscard]] ui::Image::Ptr weatherIcon() const;
  [[nodiscard]] bool isVaild() const;

  // Keeps "province", "temp", "citynamecn", "conditionId", "aqi" (with its values) and "icon".
  void encodeWithCoder(fnd::KeyedArchiver& coder) const override;
  void initWithCoder(fnd::KeyedUnarchiver& coder) override;
};
