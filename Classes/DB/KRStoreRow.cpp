/*
 * Derives a row's set columns and its SQL text from attributesName() and valueAt(), whose
 * positions must agree.
 */
#include "Classes/DB/KRStoreRow.h"

#include "Classes/DB/KRStoreLog.h"

QList<QPair<QString, QJsonValue>> KRStoreRow::attributes() const {
  QList<QPair<QString, QJsonValue>> out;
  const QStringList& names = attributesName();
  out.reserve(names.size());
  for (qsizetype i = 0; i < names.size(); ++i) {
    const QJsonValue v = valueAt(i);
    // Undefined means never set and leaves the column out of both statements; JSON null stays, so
    // an update can write NULL.
    if (!v.isUndefined()) {
      out.append({names[i], v});
    }
  }
  return out;
}

QJsonValue KRStoreRow::valueForKey(const QString& key) const {
  const qsizetype index = attributesName().indexOf(key);
  return index < 0 ? QJsonValue(QJsonValue::Undefined) : valueAt(index);
}

void KRStoreRow::setValue(const QJsonValue& value, const QString& key) {
  const qsizetype index = attributesName().indexOf(key);
  if (index < 0) {
    KRStoreLog::log(4, "DB", QStringLiteral("%1 not found").arg(key));
    return;
  }
  setValueAt(index, value);
}

QString KRStoreRow::getInsertSql() const {
  QStringList keys;
  QStringList params;
  for (const auto& [key, value] : attributes()) {
    keys << key;
    // Placeholders carry the column's name, so values are matched by key.
    params << QLatin1Char(':') + key;
  }
  return QStringLiteral("insert into %1 (%2) values(%3)")
      .arg(tableName(), keys.join(QStringLiteral(", ")), params.join(QStringLiteral(", ")));
}

QString KRStoreRow::getUpdateSql() const {
  QStringList sets;
  for (const auto& [key, value] : attributes()) {
    // The id only selects the row: with id and content set on a KRNote, this gives "update note
    // set content=:content where id=:id".
    if (key != QLatin1String("id")) {
      sets << QStringLiteral("%1=:%1").arg(key);
    }
  }
  return QStringLiteral("update %1 set %2 where id=:id").arg(tableName(), sets.join(QStringLiteral(", ")));
}
