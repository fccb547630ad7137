#pragma once

#include "Classes/Model/KRDBModel.h"

#define KRFavorite_FIELDS(F)                                                                    \
  F(JSON, QJsonValue, id, setId, "id")                                                          \
  F(JSON, QJsonValue, status, setStatus, "status")                                              \
  F(JSON, QJsonValue, last_update_timestamp, setLast_update_timestamp, "last_update_timestamp") \
  F(JSON, QJsonValue, date, setDate, "date")                                                    \
  F(JSON, QJsonValue, desc, setDesc, "desc")                                                    \
  F(JSON, QJsonValue, type, setType, "type")                                                    \
  F(JSON, QJsonValue, create_timestamp, setCreate_timestamp, "create_timestamp")                \
  F(JSON, QJsonValue, owner_user_id, setOwner_user_id, "owner_user_id")

// A row of the "favorite" table: raw column values, numbers and texts as the store gives them.
class KRFavorite final : public KRDBModel {
  FND_MODEL(KRFavorite, KRFavorite_FIELDS)

  KRFavorite() = default;
  // One anniversary as the service sends it.
  explicit KRFavorite(const QJsonValue& dictionary);
};
