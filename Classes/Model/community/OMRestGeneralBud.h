#pragma once

#include "Classes/Model/community/OMRestEntityProtocol.h"

#define OMRestGeneralBud_FIELDS(F)                                               \
  F(JSON, QJsonValue, id, setId, "id")                                           \
  F(JSON, QJsonValue, create_timestamp, setCreate_timestamp, "create_timestamp") \
  F(JSON, QJsonValue, owner_lover_id, setOwner_lover_id, "")                     \
  F(JSON, QJsonValue, owner_user_id, setOwner_user_id, "")                       \
  F(OBJECT, OMRestUser, user, setUser, "")                                       \
  F(JSON, QJsonValue, content, setContent, "content")                            \
  F(JSON, QJsonValue, target, setTarget, "target")                               \
  F(JSON, QJsonValue, block_name, setBlock_name, "block_name")                   \
  F(JSON, QJsonValue, to_comment_id, setTo_comment_id, "to_comment_id")          \
  F(JSON, QJsonValue, resource_type, setResource_type, "resource_type")

// One row of the signed-in user's own replies: a bud, or a sub-bud when it names its bud.
class OMRestGeneralBud final : public KRRestfulModel, public OMRestEntity<OMRestGeneralBud> {
  FND_MODEL(OMRestGeneralBud, OMRestGeneralBud_FIELDS)

  OMRestGeneralBud() = default;
  // The author is always a copy of `signedIn`, the community user of this phone, whatever the JSON says.
  OMRestGeneralBud(const QJsonValue& dictionary, const std::shared_ptr<OMRestUser>& signedIn);
  [[nodiscard]] static std::shared_ptr<OMRestGeneralBud> initWithDictionary(
      const QJsonValue& dictionary, const std::shared_ptr<OMRestUser>& signedIn);

  [[nodiscard]] unsigned entity_resource_type() const override;
  [[nodiscard]] bool hasImage() const;
};
