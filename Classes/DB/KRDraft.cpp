#include "Classes/DB/KRDraft.h"

const QStringList& KRDraft::columnNames() {
  static const QStringList names{QStringLiteral("id"),
                                 QStringLiteral("note_id"),
                                 QStringLiteral("event_happen_datetime"),
                                 QStringLiteral("create_timestamp"),
                                 QStringLiteral("type"),
                                 QStringLiteral("resource_type"),
                                 QStringLiteral("resource"),
                                 QStringLiteral("mood"),
                                 QStringLiteral("location"),
                                 QStringLiteral("location_name")};
  return names;
}
