#pragma once

#include "Classes/Model/KRRestfulModel.h"

#define KRRestMovie_FIELDS(F)                            \
  F(JSON, QJsonValue, subtitle, setSubtitle, "subtitle") \
  F(JSON, QJsonValue, title, setTitle, "title")          \
  F(JSON, QJsonValue, grade, setGrade, "grade")          \
  F(JSON, QJsonValue, actors, setActors, "actors")       \
  F(JSON, QJsonValue, image, setImage, "image")          \
  F(JSON, QJsonValue, url, setUrl, "url")                \
  F(JSON, QJsonValue, desc, setDesc, "desc")

// A film entry of the daily companion page.
class KRRestMovie final : public KRRestfulModel {
  FND_MODEL(KRRestMovie, KRRestMovie_FIELDS)

  KRRestMovie() = default;
  explicit KRRestMovie(const QJsonValue& dictionary);
};
