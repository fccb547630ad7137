#include "Platform/Foundation/SqliteStatement.h"

#include <sqlite3.h>

namespace fnd {

SqliteStatement::SqliteStatement(sqlite3_stmt* stmt, QString sql) : stmt_(stmt), sql_(std::move(sql)) {}

SqliteStatement::~SqliteStatement() { sqlite3_finalize(stmt_); }

int SqliteStatement::parameterCount() const { return sqlite3_bind_parameter_count(stmt_); }

int SqliteStatement::bindValue(int index, const SqliteValue& value) {
  switch (value.type()) {
    case SqliteValue::Type::Null:
      return sqlite3_bind_null(stmt_, index);
    case SqliteValue::Type::Integer:
      return sqlite3_bind_int64(stmt_, index, value.toInt64());
    case SqliteValue::Type::Real:
      return sqlite3_bind_double(stmt_, index, value.toDouble());
    case SqliteValue::Type::Text: {
      // Kept here rather than copied by SQLite: bulk writes bind several texts a row. Bytes made ahead are
      // shared, not copied.
      const QByteArray& utf8 =
          boundTexts_.emplace_back(value.utf8() != nullptr ? *value.utf8() : value.text()->toUtf8());
      // An empty text must stay a text, not become null.
      return sqlite3_bind_text64(stmt_, index, utf8.isEmpty() ? "" : utf8.constData(),
                                 static_cast<sqlite3_uint64>(utf8.size()), SQLITE_STATIC, SQLITE_UTF8);
    }
    case SqliteValue::Type::Blob: {
      const QByteArray* bytes = value.blob();
      // An empty blob must stay a blob, not become null.
      return sqlite3_bind_blob64(stmt_, index, bytes->isEmpty() ? "" : bytes->constData(),
                                 static_cast<sqlite3_uint64>(bytes->size()), SQLITE_TRANSIENT);
    }
  }
  return SQLITE_MISUSE;
}

int SqliteStatement::bind(const SqliteNamedParameters& params) {
  const int count = parameterCount();
  for (int i = 1; i <= count; ++i) {
    const char* rawName = sqlite3_bind_parameter_name(stmt_, i);
    if (rawName == nullptr || rawName[0] == '?') {
      return SQLITE_RANGE;  // a positional parameter cannot take a named value
    }
    const QString name = QString::fromUtf8(rawName + 1);
    const auto it = params.constFind(name);
    const int rc = it == params.constEnd() ? sqlite3_bind_null(stmt_, i) : bindValue(i, *it);
    if (rc != SQLITE_OK) {
      return rc;
    }
  }
  return SQLITE_OK;
}

int SqliteStatement::bind(const SqlitePositionalParameters& params) {
  if (static_cast<int>(params.size()) != parameterCount()) {
    return SQLITE_RANGE;
  }
  for (int i = 0; i < static_cast<int>(params.size()); ++i) {
    const int rc = bindValue(i + 1, params[static_cast<size_t>(i)]);
    if (rc != SQLITE_OK) {
      return rc;
    }
  }
  return SQLITE_OK;
}

void SqliteStatement::reset() {
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
  boundTexts_.clear();
}

}  // namespace fnd
