/*
 * Describes a row of a rank list as raw JSON values, with getters that turn them into what a
 * screen shows. A row carries its user's name, gender and avatar directly instead of holding an
 * OMRestUser.
 */
#pragma once

#include "Classes/Model/KRRestfulModel.h"

#include <QUrl>

#include <memory>
#include <optional>

// Values keep their JSON form, so a missing one can be told from 0 or an empty text.
#define OMRestRankModel_FIELDS(F)                                       \
  F(JSON, QJsonValue, user_id, setUser_id, "user_id")                   \
  F(JSON, QJsonValue, full_username, setFull_username, "full_username") \
  F(JSON, QJsonValue, gender, setGender, "gender")                      \
  F(JSON, QJsonValue, avatar_host, setAvatar_host, "avatar_host")       \
  F(JSON, QJsonValue, avatar_path, setAvatar_path, "avatar_path")       \
  F(JSON, QJsonValue, total_credit, setTotal_credit, "total_credit")    \
  F(JSON, QJsonValue, order, setOrder, "order")                         \
  F(JSON, QJsonValue, order_str, setOrder_str, "order_str")

// One row of a grove's rank list.
class OMRestRankModel final : public KRRestfulModel {
  FND_MODEL(OMRestRankModel, OMRestRankModel_FIELDS)

  OMRestRankModel() = default;
  // Reads a non-object as an empty object.
  explicit OMRestRankModel(const QJsonValue& dictionary);
  // Null for a non-object, so callers filling a list must check the result.
  [[nodiscard]] static std::shared_ptr<OMRestRankModel> initWithDictionary(const QJsonValue& dictionary);

  // The avatar's address when both host and path are non-empty texts.
  [[nodiscard]] std::optional<QUrl> getURL() const;
  // Skin keys; the caller resolves them.
  [[nodiscard]] QString defaultHeadImage() const;
  // Depends on gender alone.
  [[nodiscard]] QString userTextColor() const;
};
