#pragma once

#include "Classes/Model/KRRestfulModel.h"
#include "Platform/UI/Drawing/Color.h"
#include "Platform/UI/Drawing/Image.h"

#include <QJsonValue>
#include <QUrl>

#include <optional>
#include <utility>

// The avatar travels as the service's object ("host", "path", "width", "height", "id") and is archived as such.
#define OMRestUser_FIELDS(F)                       \
  F(JSON, QJsonValue, id, setId, "id")             \
  F(JSON, QJsonValue, gender, setGender, "gender") \
  F(JSON, QJsonValue, avatar, setAvatar, "avatar") \
  F(JSON, QJsonValue, prefix, setPrefix, "pre")    \
  F(JSON, QJsonValue, suffix, setSuffix, "suf")    \
  F(JSON, QJsonValue, tarno_lover_id, setTarno_lover_id, "tarno_lover_id")

// A community user: the nickname's two halves, gender, avatar and the couple record it belongs to.
class OMRestUser final : public KRRestfulModel {
  FND_MODEL(OMRestUser, OMRestUser_FIELDS)

  OMRestUser() = default;
  // An empty user for anything but an object; JSON null leaves a field empty.
  explicit OMRestUser(const QJsonValue& dictionary);

  // "prefix·suffix"; a missing half is empty, the dot is always there.
  [[nodiscard]] QString fullUsername() const;
  // Gender 1 is male; anything else (missing included) is shown as female.
  [[nodiscard]] bool isMale() const;
  // The looks (default head image, text colour, avatar address) are defined with the community services
  // (Classes/community/services/OMRestLooks.cpp).
  [[nodiscard]] ui::Image::Ptr defaultHeadImage() const;
  [[nodiscard]] ui::Image::Ptr ownerIcon() const;
  [[nodiscard]] std::optional<ui::Color> userTextColor() const;
  // The avatar's stored picture parts, path and host, as the record gives them (undefined without an avatar).
  [[nodiscard]] std::pair<QJsonValue, QJsonValue> avatarPathAndHost() const;
  // "http://host/path" of the avatar when both are known.
  [[nodiscard]] std::optional<QUrl> avatarURL() const;
  // SHA-1 hex of the decimal id followed by the SHA-1 hex of the user-id salt; the same on every device.
  [[nodiscard]] QString hashID() const;

  void encodeWithCoder(fnd::KeyedArchiver& coder) const override;
  void initWithCoder(fnd::KeyedUnarchiver& coder) override;
};

#define OMRestStatInfo_FIELDS(F)                                             \
  F(JSON, QJsonValue, tree_count, setTree_count, "post_count")               \
  F(JSON, QJsonValue, bud_count, setBud_count, "comment_count")              \
  F(JSON, QJsonValue, favorite_count, setFavorite_count, "collection_count") \
  F(JSON, QJsonValue, credit, setCredit, "credit")

// The community user's counts: trees, buds, favourites and credit.
class OMRestStatInfo final : public KRRestfulModel {
  FND_MODEL(OMRestStatInfo, OMRestStatInfo_FIELDS)

  OMRestStatInfo() = default;
  explicit OMRestStatInfo(const QJsonObject& dictionary);
  // Nothing for anything but an object.
  [[nodiscard]] static std::shared_ptr<OMRestStatInfo> fromJSON(const QJsonValue& value);

  void encodeWithCoder(fnd::KeyedArchiver& coder) const override;
  void initWithCoder(fnd::KeyedUnarchiver& coder) override;
};
