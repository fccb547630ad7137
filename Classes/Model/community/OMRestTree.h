#pragma once

#include "Classes/Model/community/OMRestEntityProtocol.h"
#include "Classes/Model/community/OMRestGrove.h"
#include "Classes/Model/community/OMRestImage.h"

class OMRestBud;

#define OMRestTree_FIELDS(F)                                                                 \
  F(BOOL, bool, isCollected, setIsCollected, "")                                             \
  F(BOOL, bool, isNew, setIsNew, "")                                                         \
  F(JSON, QJsonValue, id, setId, "id")                                                       \
  F(JSON, QJsonValue, create_timestamp, setCreate_timestamp, "create_timestamp")             \
  F(JSON, QJsonValue, content, setContent, "content")                                        \
  F(JSON, QJsonValue, summary, setSummary, "summary")                                        \
  F(JSON, QJsonValue, last_reply_timestamp, setLast_reply_timestamp, "last_reply_timestamp") \
  F(JSON, QJsonValue, resource_type, setResource_type, "resource_type")                      \
  F(LIST, OMRestImage, resource, setResource, "")                                            \
  F(OBJECT, OMRestGrove, block, setBlock, "")                                                \
  F(JSON, QJsonValue, comments_count, setComments_count, "comments_count")                   \
  F(JSON, QJsonValue, title, setTitle, "title")                                              \
  F(OBJECT, OMRestUser, user, setUser, "")                                                   \
  F(JSON, QJsonValue, score, setScore, "score")                                              \
  F(JSON, QJsonValue, recommend_timestamp, setRecommend_timestamp, "recommend_timestamp")    \
  F(JSON, QJsonValue, owner_lover_id, setOwner_lover_id, "")                                 \
  F(JSON, QJsonValue, owner_user_id, setOwner_user_id, "")                                   \
  F(JSON, QJsonValue, owner_block_id, setOwner_block_id, "")

// A topic planted in a grove: title, text, photos, author and grove.
class OMRestTree final : public KRRestfulModel, public OMRestEntity<OMRestTree> {
  FND_MODEL(OMRestTree, OMRestTree_FIELDS)

  OMRestTree() = default;
  explicit OMRestTree(const QJsonValue& dictionary);
  // Nothing for a value that is not an object.
  [[nodiscard]] static std::shared_ptr<OMRestTree> initWithDictionary(const QJsonValue& dictionary);

  // The parameters for planting the tree; nothing when a one-photo tree has no uploaded photo.
  [[nodiscard]] std::optional<QJsonObject> toApiParam() const;
  // The tree's own text and photos as a first floor.
  [[nodiscard]] std::shared_ptr<OMRestBud> toFirstBud() const;

  [[nodiscard]] unsigned entity_resource_type() const override { return 1; }
  // The owner label of the card.
  [[nodiscard]] QString levelStr() const;
  // The bud count as text, or one blank when there is none.
  [[nodiscard]] QString bud_count() const;
  [[nodiscard]] bool hasImage() const;
  [[nodiscard]] int imageCount() const;
};
