#pragma once

#include "Classes/Model/KRRestImage.h"

#define KRRestDating_FIELDS(F)                                                                  \
  F(JSON, QJsonValue, id, setId, "id")                                                          \
  F(JSON, QJsonValue, last_update_timestamp, setLast_update_timestamp, "last_update_timestamp") \
  F(JSON, QJsonValue, owner_user_id, setOwner_user_id, "owner_user_id")                         \
  F(JSON, QJsonValue, owner_lover_id, setOwner_lover_id, "owner_lover_id")                      \
  F(JSON, QJsonValue, theme, setTheme, "theme")                                                 \
  F(JSON, QJsonValue, address, setAddress, "address")                                           \
  F(JSON, QJsonValue, dating_time, setDating_time, "dating_time")                               \
  F(JSON, QJsonValue, remark, setRemark, "remark")                                              \
  F(JSON, QJsonValue, content, setContent, "content")                                           \
  F(LIST, KRRestImage, images, setImages, "images")                                             \
  F(JSON, QJsonValue, comments_count, setComments_count, "comments_count")                      \
  F(JSON, QJsonValue, image_count, setImage_count, "image_count")

// A date plan of the couple, with the memory written after it.
class KRRestDating : public KRRestfulModel {
  FND_MODEL(KRRestDating, KRRestDating_FIELDS)

  KRRestDating() = default;
  // `images` is never nil: without "images" it is empty.
  explicit KRRestDating(const QJsonValue& dictionary);

  // The names of the theme codes, in their order, joined by ","; unknown codes are dropped.
  [[nodiscard]] QString translateTheme() const;
  // {"dating_id": id, "content": content}, each when set.
  [[nodiscard]] QJsonObject toUpdateApiParam() const;
};
