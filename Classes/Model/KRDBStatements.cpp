/*
 * Builds SQL text for the row classes from table and column names. Nothing is executed here, and
 * values appear only as placeholders for the caller to bind.
 */
#include "Classes/Model/KRDBStatements.h"

#include "Platform/Foundation/ModelClass.h"

namespace KRDBStatements {

// Drops two characters whatever they are: a class called "KRNote" gives "note".
QString tableOf(const fnd::ClassInfo& rowClass) { return rowClass.name().mid(2).toLower(); }

namespace {

// `excluded` is SQLite's name for the row that failed to insert. Columns id and title give
// "title=excluded.title", and columns not listed keep their stored values.
QString upsertTail(const QStringList& columns) {
  QStringList updates;
  for (const QString& column : columns) {
    if (column != QLatin1String("id")) {
      updates << column + QStringLiteral("=excluded.") + column;
    }
  }
  return updates.isEmpty() ? QStringLiteral(" on conflict(id) do nothing")
                           : QStringLiteral(" on conflict(id) do update set ") + updates.join(QStringLiteral(", "));
}

}  // namespace

QString insert(const QString& table, const QStringList& columns, bool upsertById) {
  if (columns.isEmpty()) {
    // Without an id there is nothing to conflict with (and SQLite takes no upsert here).
    return QStringLiteral("insert into %1 default values").arg(table);
  }
  QStringList parameters;
  parameters.reserve(columns.size());
  for (const QString& column : columns) {
    parameters << QLatin1Char(':') + column;
  }
  QString sql = QStringLiteral("insert into %1 (%2) values(%3)")
                    .arg(table, columns.join(QStringLiteral(", ")), parameters.join(QStringLiteral(", ")));
  if (upsertById) {
    sql += upsertTail(columns);
  }
  return sql;
}

// The placeholders have no names, so values must be bound row by row in column order. Two columns
// and two rows give "values(?, ?), (?, ?)"; at least one of each is needed.
QString insertRows(const QString& table, const QStringList& columns, bool upsertById, int rows) {
  QString row = QStringLiteral("(?") + QStringLiteral(", ?").repeated(columns.size() - 1) + QLatin1Char(')');
  QStringList values;
  for (int i = 0; i < rows; ++i) {
    values << row;
  }
  QString sql = QStringLiteral("insert into %1 (%2) values%3")
                    .arg(table, columns.join(QStringLiteral(", ")), values.join(QStringLiteral(", ")));
  if (upsertById) {
    sql += upsertTail(columns);
  }
  return sql;
}

QString updateById(const QString& table, const QStringList& columns) {
  QStringList sets;
  sets.reserve(columns.size());
  for (const QString& column : columns) {
    // The id selects the row and is not reassigned, but ":id" must still be bound for the where
    // clause.
    if (column != QLatin1String("id")) {
      sets << column + QStringLiteral("=:") + column;
    }
  }
  return QStringLiteral("update %1 set %2 where id=:id").arg(table, sets.join(QStringLiteral(", ")));
}

// The constraint is appended as it is, so for an update it has to begin with the "set" clause. An
// empty one makes select, count and delete cover the whole table.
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
