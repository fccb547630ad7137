/*
 * Declares the record for one short reply together with the field table that drives it. FND_MODEL
 * expands the table into the class, so a field is added or renamed in the macro, not in the class
 * body. The type is both a restful model and an entity, which lets a message hold it as its reply
 * item.
 */
#pragma once

#include "Classes/Model/community/OMRestEntityProtocol.h"

// Each row names a storage kind, a type, the getter, the setter and a key. The user is held as
// OBJECT but the answered sub-bud as WEAK, so two replies that refer to each other do not own each
// other.
#define OMRestSubBud_FIELDS(F)                                                      \
  F(JSON, QJsonValue, id, setId, "id")                                              \
  F(JSON, QJsonValue, create_timestamp, setCreate_timestamp, "create_timestamp")    \
  F(JSON, QJsonValue, owner_user_id, setOwner_user_id, "")                          \
  F(JSON, QJsonValue, owner_lover_id, setOwner_lover_id, "")                        \
  F(JSON, QJsonValue, content, setContent, "content")                               \
  F(JSON, QJsonValue, to_comment_id, setTo_comment_id, "")                          \
  F(JSON, QJsonValue, to_sub_comment_id, setTo_sub_comment_id, "to_sub_comment_id") \
  F(OBJECT, OMRestUser, user, setUser, "")                                          \
  F(JSON, QJsonValue, post_owner_lover_id, setPost_owner_lover_id, "")              \
  F(JSON, QJsonValue, post_owner_user_id, setPost_owner_user_id, "")                \
  F(WEAK, OMRestSubBud, to_sub_comment, setTo_sub_comment, "")

// A short reply inside a bud, to the bud or to another sub-bud.
class OMRestSubBud final : public KRRestfulModel, public OMRestEntity<OMRestSubBud> {
  FND_MODEL(OMRestSubBud, OMRestSubBud_FIELDS)

  OMRestSubBud() = default;
  explicit OMRestSubBud(const QJsonValue& dictionary);
  [[nodiscard]] static std::shared_ptr<OMRestSubBud> initWithDictionary(const QJsonValue& dictionary);

  // Trees answer 1 to the same question; OMRestUserMessage folds a msg_to_type of 3 into 2.
  [[nodiscard]] unsigned entity_resource_type() const override { return 3; }
  // The parameters for sending the sub-bud; empty values are left out.
  [[nodiscard]] QJsonObject toApiParam() const;
};
