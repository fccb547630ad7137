#pragma once

#include "Classes/Model/KRRestfulModel.h"

#include <QUrl>

#include <optional>

#define OMRestUser_FIELDS(F)                       \
  F(JSON, QJsonValue, id, setId, "id")             \
  F(JSON, QJsonValue, gender, setGender, "gender") \
  F(JSON, QJsonValue, avatar, setAvatar, "avatar") \
  F(JSON, QJsonValue, prefix, setPrefix, "pre")    \
  F(JSON, QJsonValue, suffix, setSuffix, "suf")    \
  F(JSON, QJsonValue, tarno_lover_id, setTarno_lover_id, "tarno_lover_id")

// A community user: the author of trees and buds. (The community user's own record; its owner's version, with
// the archive and the look by gender, replaces this one.)
class OMRestUser final : public KRRestfulModel {
  FND_MODEL(OMRestUser, OMRestUser_FIELDS)

  OMRestUser() = default;
  explicit OMRestUser(const QJsonValue& dictionary);

  // "prefix·suffix"; the dot is there even when a half is missing.
  [[nodiscard]] QString fullUsername() const;
  [[nodiscard]] bool isMale() const;
  // "http://host/path" of the avatar when both are known.
  [[nodiscard]] std::optional<QUrl> avatarURL() const;
};
