#pragma once

#include "Classes/Model/KRRestResource.h"
#include "Classes/community/OMRestAvatar.h"

#define OMRestUser_FIELDS(F)                       \
  F(JSON, QJsonValue, id, setId, "id")             \
  F(JSON, QJsonValue, gender, setGender, "gender") \
  F(OBJECT, OMRestAvatar, avatar, setAvatar, "")   \
  F(JSON, QJsonValue, prefix, setPrefix, "pre")    \
  F(JSON, QJsonValue, suffix, setSuffix, "suf")    \
  F(JSON, QJsonValue, tarno_lover_id, setTarno_lover_id, "tarno_lover_id")

// A community user: the author of trees and buds, and the identity of this phone.
class OMRestUser final : public KRRestfulModel {
  FND_MODEL(OMRestUser, OMRestUser_FIELDS)

  OMRestUser() = default;
  // The avatar only from an object "avatar".
  explicit OMRestUser(const QJsonValue& dictionary);
  // Nothing for a value that is not an object.
  [[nodiscard]] static std::shared_ptr<OMRestUser> initWithDictionary(const QJsonValue& dictionary);

  [[nodiscard]] bool isMale() const { return fnd::integerValueOf(gender()) == 1; }
  // "prefix·suffix"; the dot is there even when a half is missing.
  [[nodiscard]] QString fullUsername() const;
  // Skin keys and picture names; the caller resolves them through the skin.
  [[nodiscard]] QString defaultHeadImage() const;
  [[nodiscard]] QString ownerIcon() const;
  [[nodiscard]] QString userTextColor() const;
};
