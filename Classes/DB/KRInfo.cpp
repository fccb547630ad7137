#include "Classes/DB/KRInfo.h"

const QStringList& KRInfo::columnNames() {
  static const QStringList names{QStringLiteral("id"), QStringLiteral("version"), QStringLiteral("last_sync_time"),
                                 QStringLiteral("last_update_count")};
  return names;
}
