#pragma once

#include "Classes/Model/KRRestfulModel.h"

#define KRRestLover_FIELDS(F)                                                                   \
  F(JSON, QJsonValue, female_user_id, setFemale_user_id, "female_user_id")                      \
  F(JSON, QJsonValue, male_user_id, setMale_user_id, "male_user_id")                            \
  F(JSON, QJsonValue, fell_in_love_date, setFell_in_love_date, "fell_in_love_date")             \
  F(JSON, QJsonValue, last_update_timestamp, setLast_update_timestamp, "last_update_timestamp") \
  F(JSON, QJsonValue, create_timestamp, setCreate_timestamp, "create_timestamp")                \
  F(JSON, QJsonValue, id, setId, "id")

// The couple record that joins the two partners.
class KRRestLover final : public KRRestfulModel {
  FND_MODEL(KRRestLover, KRRestLover_FIELDS)

  KRRestLover() = default;
  explicit KRRestLover(const QJsonValue& dictionary);

  void encodeWithCoder(fnd::KeyedArchiver& coder) const override;
  void initWithCoder(fnd::KeyedUnarchiver& coder) override;
};
