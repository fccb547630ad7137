/*
 * Holds a reply with its author, photos and sub-buds, and answers the common questions that cards
 * and reports ask of any community item. The factory checks that the JSON is an object, and the
 * constructor then fills the fields and the nested models. OMRestEntity reads those same fields
 * back through the protocol, so the author drives the icons and colours. For sending, toApiParam
 * collects the content, the target tree and the pictures into one JSON object.
 */
#pragma once

#include "Classes/Model/community/OMRestEntityProtocol.h"
#include "Classes/Model/community/OMRestImage.h"
#include "Classes/Model/community/OMRestSubBud.h"

// The owner ids are copies taken from the user at construction; code that replaces the user later
// must set them again, whereas the name colour follows the current user at once. JSON fields stay
// as raw values and are converted where they are used.
#define OMRestBud_FIELDS(F)                                                         \
  F(BOOL, bool, praised, setPraised, "")                                            \
  F(JSON, QJsonValue, id, setId, "id")                                              \
  F(JSON, QJsonValue, create_timestamp, setCreate_timestamp, "create_timestamp")    \
  F(JSON, QJsonValue, owner_user_id, setOwner_user_id, "")                          \
  F(JSON, QJsonValue, owner_lover_id, setOwner_lover_id, "")                        \
  F(JSON, QJsonValue, content, setContent, "content")                               \
  F(LIST, OMRestImage, resource, setResource, "")                                   \
  F(JSON, QJsonValue, level, setLevel, "level")                                     \
  F(LIST, OMRestSubBud, sub_comments, setSub_comments, "")                          \
  F(JSON, QJsonValue, sub_comment_count, setSub_comment_count, "sub_comment_count") \
  F(JSON, QJsonValue, resource_type, setResource_type, "resource_type")             \
  F(OBJECT, OMRestUser, user, setUser, "")                                          \
  F(INT, int, at_lover, setAt_lover, "")                                            \
  F(JSON, QJsonValue, to_post_id, setTo_post_id, "to_post_id")                      \
  F(JSON, QJsonValue, praise_count, setPraise_count, "praise_count")                \
  F(JSON, QJsonValue, post_title, setPost_title, "post_title")                      \
  F(JSON, QJsonValue, post_owner_lover_id, setPost_owner_lover_id, "")              \
  F(JSON, QJsonValue, post_owner_user_id, setPost_owner_user_id, "")                \
  F(JSON, QJsonValue, block_name, setBlock_name, "block_name")                      \
  F(JSON, QJsonValue, hot_mark, setHot_mark, "hot_mark")                            \
  F(INT, int, order, setOrder, "")

// The marks of the tree screen's hot group; their values are their names.
inline const QString kOMRestBudHotMark_Top = QStringLiteral("kOMRestBudHotMark_Top");
inline const QString kOMRestBudHotMark_Middle = QStringLiteral("kOMRestBudHotMark_Middle");
inline const QString kOMRestBudHotMark_Bottom = QStringLiteral("kOMRestBudHotMark_Bottom");

// A reply on a tree, numbered as a floor.
class OMRestBud final : public KRRestfulModel, public OMRestEntity<OMRestBud> {
  // OMRestEntity casts itself to this class and calls id, create_timestamp, content,
  // owner_user_id, owner_lover_id and user, so renaming one of these fields or changing its type
  // breaks the build.
  FND_MODEL(OMRestBud, OMRestBud_FIELDS)

  OMRestBud() = default;
  // Takes a non-object as an empty one and gives a bud without author, photos or sub-buds; use the
  // factory to get null instead.
  explicit OMRestBud(const QJsonValue& dictionary);
  [[nodiscard]] static std::shared_ptr<OMRestBud> initWithDictionary(const QJsonValue& dictionary);

  // Fixed at 2, unlike OMRestGeneralBud, which has to choose between 2 and 3 for each row.
  [[nodiscard]] unsigned entity_resource_type() const override { return 2; }
  // The floor label.
  [[nodiscard]] QString levelStr() const;
  // Skin key of the floor label's colour (the author's name colour on every hundredth floor).
  [[nodiscard]] QString levelColor() const;
  // Reads the order field as it stands, so setting a new order moves the bud to another section.
  [[nodiscard]] int layoutSection() const { return order(); }
  [[nodiscard]] bool hasImage() const;
  // 0 unless the type is 1 or 2, even if photos were put into the list by hand.
  [[nodiscard]] int imageCount() const;
  // The parameters for sending the bud; nothing when a one-photo bud has no uploaded photo.
  [[nodiscard]] std::optional<QJsonObject> toApiParam() const;
};
