/*
 * Builds a comment row from a dictionary by walking one fixed list of column names, so keys
 * outside that list are ignored.
 */
#include "Classes/DB/KRComment.h"

const QStringList& KRComment::columnNames() {
  static const QStringList names{QStringLiteral("id"),
                                 QStringLiteral("content"),
                                 QStringLiteral("comment_to_note_id"),
                                 QStringLiteral("comment_to_comment_id"),
                                 QStringLiteral("type"),
                                 QStringLiteral("create_timestamp"),
                                 QStringLiteral("owner_user_id")};
  return names;
}

KRComment::KRComment(const QJsonObject& dictionary) {
  for (const QString& name : columnNames()) {
    // A key present with a null value still reaches setValue; an absent key leaves its column as
    // it was.
    if (dictionary.contains(name)) {
      setValue(dictionary.value(name), name);
    }
  }
}
