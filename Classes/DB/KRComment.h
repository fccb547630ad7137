/*
 * Describes a comment as a store row of seven columns, numbered in the order of columnNames().
 */
#pragma once

#include "Classes/DB/KRStoreRowColumns.h"

#include <QJsonObject>

// A comment on a note, or a reply to a comment.
class KRComment final : public KRStoreRowColumns<KRComment, 7> {
 public:
  static constexpr const char* kClassName = "KRComment";
  [[nodiscard]] static const QStringList& columnNames();

  KRComment() = default;
  explicit KRComment(const QJsonObject& dictionary);

  // Numbers count from 0, where "id" stands, so content is 1; reordering columnNames() means
  // renumbering here.
  KR_STORE_COLUMN(1, content, setContent)
  KR_STORE_COLUMN(2, comment_to_note_id, setComment_to_note_id)
  KR_STORE_COLUMN(3, comment_to_comment_id, setComment_to_comment_id)
  KR_STORE_COLUMN(4, type, setType)
  KR_STORE_COLUMN(5, create_timestamp, setCreate_timestamp)
  KR_STORE_COLUMN(6, owner_user_id, setOwner_user_id)
};
