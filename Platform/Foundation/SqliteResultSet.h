#pragma once

#include "Platform/Foundation/SqliteValue.h"

#include <QHash>
#include <QString>

#include <cstdint>
#include <memory>

namespace fnd {

class SqliteStatement;
struct SqliteErrorState;

// The rows of one query, read one at a time. It holds its statement until it is closed or destroyed; it
// must be used and closed inside the same database-queue block that made it.
class SqliteResultSet final {
 public:
  SqliteResultSet(std::shared_ptr<SqliteStatement> statement, std::shared_ptr<SqliteErrorState> errors);
  ~SqliteResultSet();
  SqliteResultSet(SqliteResultSet&& other) noexcept;
  SqliteResultSet& operator=(SqliteResultSet&& other) noexcept;
  SqliteResultSet(const SqliteResultSet&) = delete;
  SqliteResultSet& operator=(const SqliteResultSet&) = delete;

  // Steps to the next row; false at the end or on an error (then hasError() and the connection's last error).
  bool next();
  [[nodiscard]] bool hasError() const { return failed_; }
  void close();

  [[nodiscard]] int columnCount() const;
  [[nodiscard]] QString columnName(int index) const;
  // -1 when the result has no such column. Names compare case-insensitively, as SQLite's do.
  [[nodiscard]] int columnIndex(const QString& name) const;

  [[nodiscard]] SqliteValue value(int index) const;
  [[nodiscard]] SqliteValue value(const QString& name) const;
  [[nodiscard]] bool isNull(int index) const;
  [[nodiscard]] std::int64_t int64Value(int index) const;
  [[nodiscard]] std::int64_t int64Value(const QString& name) const;
  [[nodiscard]] double doubleValue(int index) const;
  [[nodiscard]] double doubleValue(const QString& name) const;
  [[nodiscard]] QString stringValue(int index) const;
  [[nodiscard]] QString stringValue(const QString& name) const;
  [[nodiscard]] QByteArray blobValue(int index) const;

 private:
  std::shared_ptr<SqliteStatement> statement_;
  std::shared_ptr<SqliteErrorState> errors_;
  mutable QHash<QString, int> columns_;
  bool failed_ = false;
  bool onRow_ = false;
};

}  // namespace fnd
