#pragma once

#include "Classes/Model/KRRestAvatar.h"
#include "Platform/Foundation/Date.h"

#include <optional>

#define KRRestUser_FIELDS(F)                                                                    \
  F(JSON, QJsonValue, status, setStatus, "status")                                              \
  F(JSON, QJsonValue, realname, setRealname, "realname")                                        \
  F(JSON, QJsonValue, lovers_id, setLovers_id, "lovers_id")                                     \
  F(JSON, QJsonValue, last_login_timestamp, setLast_login_timestamp, "last_login_timestamp")    \
  F(JSON, QJsonValue, birthday, setBirthday, "birthday")                                        \
  F(JSON, QJsonValue, create_timestamp, setCreate_timestamp, "create_timestamp")                \
  F(JSON, QJsonValue, update_count, setUpdate_count, "update_count")                            \
  F(JSON, QJsonValue, nickname, setNickname, "nickname")                                        \
  F(JSON, QJsonValue, id, setId, "id")                                                          \
  F(JSON, QJsonValue, last_update_timestamp, setLast_update_timestamp, "last_update_timestamp") \
  F(JSON, QJsonValue, gender, setGender, "gender")                                              \
  F(OBJECT, KRRestAvatar, avatar, setAvatar, "avatar")                                          \
  F(JSON, QJsonValue, email, setEmail, "email")

// One partner's account.
class KRRestUser final : public KRRestfulModel {
  FND_MODEL(KRRestUser, KRRestUser_FIELDS)

  KRRestUser() = default;
  // The avatar is always made, with nil fields when "avatar" is missing or not a dictionary.
  explicit KRRestUser(const QJsonValue& dictionary);

  // A birthday is set unless it is missing or begins with "1900".
  [[nodiscard]] bool birthdayIsSet() const;
  // Same month and day as the birthday, in the device's calendar. A 29 February birthday is also kept on
  // 1 March of a common year, where it would otherwise never come.
  [[nodiscard]] bool dateIsBirthday(fnd::Date date) const;
  // Local midnight of the next birthday to count down to: this year's, unless it was yesterday or earlier.
  [[nodiscard]] std::optional<fnd::Date> birthday_date() const;

  void encodeWithCoder(fnd::KeyedArchiver& coder) const override;
  void initWithCoder(fnd::KeyedUnarchiver& coder) override;

 private:
  [[nodiscard]] std::optional<QDate> parsedBirthday() const;
};
