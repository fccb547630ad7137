/*
 * Lists the column names in the order of the column indexes in the header, with id at 0.
 */
#include "Classes/DB/OMBird.h"

const QStringList& OMBird::columnNames() {
  static const QStringList names{
      QStringLiteral("id"),        QStringLiteral("is_read"),        QStringLiteral("type"),
      QStringLiteral("msg_to_id"), QStringLiteral("msg_content_id"), QStringLiteral("create_timestamp"),
      QStringLiteral("content")};
  return names;
}
