#pragma once

#include "Classes/Model/KRRestfulModel.h"

#include <memory>

class KRComment;

#define KRRestComment_FIELDS(F)                                                                 \
  F(JSON, QJsonValue, id, setId, "id")                                                          \
  F(JSON, QJsonValue, content, setContent, "content")                                           \
  F(JSON, QJsonValue, comment_to_note_id, setComment_to_note_id, "comment_to_note_id")          \
  F(JSON, QJsonValue, comment_to_comment_id, setComment_to_comment_id, "comment_to_comment_id") \
  F(JSON, QJsonValue, type, setType, "type")                                                    \
  F(JSON, QJsonValue, create_timestamp, setCreate_timestamp, "create_timestamp")                \
  F(JSON, QJsonValue, owner_user_id, setOwner_user_id, "owner_user_id")

// A comment on a note, or a reply to another comment.
class KRRestComment final : public KRRestfulModel {
  FND_MODEL(KRRestComment, KRRestComment_FIELDS)

  KRRestComment() = default;
  // A comment without "type" is a text comment (1).
  explicit KRRestComment(const QJsonValue& dictionary);
  explicit KRRestComment(const KRComment& row);

  [[nodiscard]] std::shared_ptr<KRComment> toDBModel() const;
};
