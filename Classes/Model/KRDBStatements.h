#pragma once

#include <QString>
#include <QStringList>

namespace fnd {
class ClassInfo;
}

// Every statement text of the local store is put together here, from a row class's table, fixed column names
// and a constraint with "?" placeholders. Values never become part of a text: they are bound.
namespace KRDBStatements {

// The table of a row class: its name without the two-letter prefix, lower-cased ("KRNote" gives "note").
[[nodiscard]] QString tableOf(const fnd::ClassInfo& rowClass);

// "insert into <table> (<columns>) values(:<column>, ...)"; with upsertById a row whose id is stored gets the
// given columns instead. No columns still makes a new row.
[[nodiscard]] QString insert(const QString& table, const QStringList& columns, bool upsertById = false);
// The same for `rows` rows in one statement, each "(?, ...)" in column order; columns must not be empty.
[[nodiscard]] QString insertRows(const QString& table, const QStringList& columns, bool upsertById, int rows);
// "update <table> set <column>=:<column>, ... where id=:id"; an "id" among the columns is left out of the set.
[[nodiscard]] QString updateById(const QString& table, const QStringList& columns);

// The head of a statement, one blank and the constraint; an empty constraint leaves the trailing blank.
enum class Verb { Select, Count, Update, Delete };
[[nodiscard]] QString constrained(Verb verb, const QString& table, const QString& constraint);

}  // namespace KRDBStatements
