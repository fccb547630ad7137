#pragma once

#include "Platform/Foundation/SqliteValue.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <memory>
#include <vector>

struct sqlite3_stmt;

namespace fnd {

using SqliteNamedParameters = QHash<QString, SqliteValue>;
using SqlitePositionalParameters = std::vector<SqliteValue>;

// A compiled statement of one connection. The connection keeps compiled statements by their text and hands
// them out again, so a statement is reset and its bindings cleared each time it goes back.
class SqliteStatement final {
 public:
  SqliteStatement(sqlite3_stmt* stmt, QString sql);
  ~SqliteStatement();
  SqliteStatement(const SqliteStatement&) = delete;
  SqliteStatement& operator=(const SqliteStatement&) = delete;

  [[nodiscard]] const QString& sql() const { return sql_; }
  [[nodiscard]] sqlite3_stmt* handle() const { return stmt_; }
  [[nodiscard]] int parameterCount() const;

  // Each ":name" (or "@name", "$name") parameter takes the map's value under "name"; one that the map lacks
  // is bound to null. Returns the SQLite result code.
  int bind(const SqliteNamedParameters& params);
  // The count must match the statement's parameters exactly.
  int bind(const SqlitePositionalParameters& params);
  int bindValue(int index, const SqliteValue& value);

  void reset();
  [[nodiscard]] bool inUse() const { return inUse_; }
  void setInUse(bool v) { inUse_ = v; }

 private:
  sqlite3_stmt* stmt_;
  QString sql_;
  bool inUse_ = false;
  // UTF-8 forms of bound texts: SQLite reads them in place until the statement is reset.
  std::vector<QByteArray> boundTexts_;
};

}  // namespace fnd
