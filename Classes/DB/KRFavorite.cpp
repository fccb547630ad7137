#include "Classes/DB/KRFavorite.h"

const QStringList& KRFavorite::columnNames() {
  static const QStringList names{QStringLiteral("id"),
                                 QStringLiteral("status"),
                                 QStringLiteral("last_update_timestamp"),
                                 QStringLiteral("date"),
                                 QStringLiteral("desc"),
                                 QStringLiteral("type"),
                                 QStringLiteral("create_timestamp"),
                                 QStringLiteral("owner_user_id")};
  return names;
}

#include "Classes/DB/KRStoreDays.h"

KRFavorite::KRFavorite(const QJsonObject& dictionary) {
  const auto take = [&](const char* key, const char* column) {
    const QString name = QString::fromLatin1(key);
    if (dictionary.contains(name)) {
      setValue(dictionary.value(name), QString::fromLatin1(column));
    }
  };
  take("status", "status");
  take("last_update_timestamp", "last_update_timestamp");
  setDate(KRStoreDays::dayNumberFromDateString(dictionary.value(QStringLiteral("date")).toString()));
  take("description", "desc");
  take("id", "id");
  take("type", "type");
  const QJsonValue kind = type();
  if (kind.isDouble() && kind.toInteger() >= 20 && kind.toInteger() <= 49) {
    // The service's one-off kinds 20 to 49 all mean "no repeat".
    setType(20);
  }
  take("create_timestamp", "create_timestamp");
  take("owner_user_id", "owner_user_id");
}
