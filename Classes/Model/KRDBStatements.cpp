#include "Classes/Model/KRDBStatements.h"

#include "Platform/Foundation/ModelClass.h"

namespace KRDBStatements {

QString tableOf(const fnd::ClassInfo& rowClass) { return rowClass.name().mid(2).toLower(); }

QString insert(const QString& table, const QStringList& columns, bool upsertById) {
  if (columns.isEmpty()) {
    // Without an id there is nothing to conflict with (and SQLite takes no upsert here).
    return QStringLiteral("insert into %1 default values").arg(table);
  }
  QStringList parameters;
  QStringList updates;
  parameters.reserve(columns.size());
  for (const QString& column : columns) {
    parameters << QLatin1Char(':') + column;
    if (column != QLatin1String("id")) {
      updates << column + QStringLiteral("=excluded.") + column;
    }
  }
  QString sql = QStringLiteral("insert into %1 (%2) values(%3)")
                    .arg(table, columns.join(QStringLiteral(", ")), parameters.join(QStringLiteral(", ")));
  if (upsertById) {
    sql += updates.isEmpty() ? QStringLiteral(" on conflict(id) do nothing")
                             : QStringLiteral(" on conflict(id) do update set ") + updates.join(QStringLiteral(", "));
  }
  return sql;
}

QString updateById(const QString& table, const QStringList& columns) {
  QStringList sets;
  sets.reserve(columns.size());
  for (const QString& column : columns) {
    if (column != QLatin1String("id")) {
      sets << column + QStringLiteral("=:") + column;
    }
  }
  return QStringLiteral("update %1 set %2 where id=:id").arg(table, sets.join(QStringLiteral(", ")));
}

QString constrained(Verb verb, const QString& table, const QString& constraint) {
  QString head;
  switch (verb) {
    case Verb::Select:
      head = QStringLiteral("select * from ");
      break;
    case Verb::Count:
      head = QStringLiteral("select count(*) from ");
      break;
    case Verb::Update:
      head = QStringLiteral("update ");
      break;
    case Verb::Delete:
      head = QStringLiteral("delete from ");
      break;
  }
  return head + table + QLatin1Char(' ') + constraint;
}

}  // namespace KRDBStatements
