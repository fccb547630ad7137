/*
 * Declares the comment row from one field list, which gives each column its value type, getter,
 * setter and text key. The constructor walks the same list, so a column added to it is also looked
 * up in the JSON.
 */
#pragma once

#include "Classes/Model/KRDBModel.h"

#define KRComment_FIELDS(F)                                                                     \
  F(JSON, QJsonValue, id, setId, "id")                                                          \
  F(JSON, QJsonValue, content, setContent, "content")                                           \
  F(JSON, QJsonValue, comment_to_note_id, setComment_to_note_id, "comment_to_note_id")          \
  F(JSON, QJsonValue, comment_to_comment_id, setComment_to_comment_id, "comment_to_comment_id") \
  F(JSON, QJsonValue, type, setType, "type")                                                    \
  F(JSON, QJsonValue, create_timestamp, setCreate_timestamp, "create_timestamp")                \
  F(JSON, QJsonValue, owner_user_id, setOwner_user_id, "owner_user_id")

// A row of the "comment" table: raw column values, numbers and texts as the store gives them.
class KRComment final : public KRDBModel {
  FND_MODEL(KRComment, KRComment_FIELDS)

  KRComment() = default;
  // A value that is not an object reads as an empty one, and the copy loop then sets nothing.
  explicit KRComment(const QJsonValue& dictionary);
};
