/*
 * Turns an anniversary from the service into a row, copying present values, converting the date
 * text to a number and renaming description to desc.
 */
#include "Classes/DB/rows/KRFavorite.h"

FND_DEFINE_MODEL(KRFavorite, KRDBModel, KRFavorite_FIELDS)

#include "Classes/shell/helpers/NSDate+Extension.h"

KRFavorite::KRFavorite(const QJsonValue& value) : KRDBModel(value) {
  const QJsonObject dictionary = value.toObject();
  const auto take = [&](const char* key, const char* column) {
    const QString name = QString::fromLatin1(key);
    if (dictionary.contains(name)) {
      setValueForKey(dictionary.value(name), QString::fromLatin1(column));
    }
  };
  take("status", "status");
  take("last_update_timestamp", "last_update_timestamp");
  // Runs even when the key is absent; the converter then gets an empty text.
  setDate(NSDate_Extension::dateNumberFromDateString(dictionary.value(QStringLiteral("date")).toString()));
  take("description", "desc");
  take("id", "id");
  take("type", "type");
  // Read back after the copy: 35 becomes 20, while 19 and 50 stay as sent.
  const QJsonValue kind = type();
  if (kind.isDouble() && kind.toInteger() >= 20 && kind.toInteger() <= 49) {
    // The service's one-off kinds 20 to 49 all mean "no repeat".
    setType(20);
  }
  take("create_timestamp", "create_timestamp");
  take("owner_user_id", "owner_user_id");
}
