#pragma once

#include "Classes/Model/KRRestfulModel.h"

#define KRRestShowOff_FIELDS(F)                                                \
  F(JSON, QJsonValue, audio_count, setAudio_count, "audio_count")              \
  F(JSON, QJsonValue, video_count, setVideo_count, "video_count")              \
  F(JSON, QJsonValue, note_count, setNote_count, "note_count")                 \
  F(JSON, QJsonValue, image_count, setImage_count, "image_count")              \
  F(JSON, QJsonValue, favorite_count, setFavorite_count, "favorite_count")     \
  F(JSON, QJsonValue, conversition_count, setConversition_count, "talk_count") \
  F(JSON, QJsonValue, date_count, setDate_count, "dating_count")

// The couple's statistics for the show-off page.
class KRRestShowOff final : public KRRestfulModel {
  FND_MODEL(KRRestShowOff, KRRestShowOff_FIELDS)

  KRRestShowOff() = default;
  // Every count is the value of its key; a missing or null count is 0.
  explicit KRRestShowOff(const QJsonValue& dictionary);
};
