/*
 * Walks the rows of one compiled statement and turns the current row's columns into values. A
 * result starts before the first row, so next() must return true before the readers give anything
 * but null, 0 or empty. Readers by name look up the index with columnIndex() and join the readers
 * by index, whose range check also turns an unknown name's -1 into null or 0. A failed step is
 * recorded in the shared error state. The destructor closes the result too, which resets the
 * statement and clears its in-use mark.
 */
#include "Platform/Foundation/SqliteResultSet.h"

#include "Platform/Foundation/SqliteErrorState.h"
#include "Platform/Foundation/SqliteStatement.h"

#include <sqlite3.h>

namespace fnd {

SqliteResultSet::SqliteResultSet(std::shared_ptr<SqliteStatement> statement, std::shared_ptr<SqliteErrorState> errors)
    : statement_(std::move(statement)), errors_(std::move(errors)) {}

SqliteResultSet::~SqliteResultSet() { close(); }

SqliteResultSet::SqliteResultSet(SqliteResultSet&& other) noexcept
    : statement_(std::move(other.statement_)),
      errors_(std::move(other.errors_)),
      columns_(std::move(other.columns_)),
      failed_(other.failed_),
      onRow_(other.onRow_) {
  other.statement_.reset();
}

SqliteResultSet& SqliteResultSet::operator=(SqliteResultSet&& other) noexcept {
  if (this != &other) {
    // Releases the statement held so far; overwriting the pointer alone would leave it marked in
    // use.
    close();
    statement_ = std::move(other.statement_);
    errors_ = std::move(other.errors_);
    columns_ = std::move(other.columns_);
    failed_ = other.failed_;
    onRow_ = other.onRow_;
    other.statement_.reset();
  }
  return *this;
}

bool SqliteResultSet::next() {
  if (!statement_) {
    return false;
  }
  const int rc = sqlite3_step(statement_->handle());
  if (rc == SQLITE_ROW) {
    onRow_ = true;
    return true;
  }
  onRow_ = false;
  if (rc != SQLITE_DONE) {
    failed_ = true;
    if (errors_) {
      // The result keeps no connection pointer, so the statement supplies it. The message is read
      // at once, before a later call on the connection can replace it.
      errors_->setFromConnection(sqlite3_db_handle(statement_->handle()), rc);
    }
  }
  return false;
}

// A repeated call finds no statement to release. failed_ is left alone, so hasError() still
// answers after closing.
void SqliteResultSet::close() {
  if (statement_) {
    statement_->reset();
    statement_->setInUse(false);
    statement_.reset();
  }
  onRow_ = false;
}

int SqliteResultSet::columnCount() const { return statement_ ? sqlite3_column_count(statement_->handle()) : 0; }

QString SqliteResultSet::columnName(int index) const {
  if (!statement_) {
    return {};
  }
  const char* name = sqlite3_column_name(statement_->handle(), index);
  return name ? QString::fromUtf8(name) : QString();
}

int SqliteResultSet::columnIndex(const QString& name) const {
  if (!statement_) {
    return -1;
  }
  // Built at the first lookup and kept for the following rows. When names repeat, the last column
  // wins: with columns id, name, ID, looking up "id" gives 2.
  if (columns_.isEmpty()) {
    const int count = columnCount();
    for (int i = 0; i < count; ++i) {
      columns_.insert(columnName(i).toLower(), i);
    }
  }
  return columns_.value(name.toLower(), -1);
}

SqliteValue SqliteResultSet::value(int index) const {
  if (!statement_ || !onRow_ || index < 0 || index >= columnCount()) {
    return {};
  }
  sqlite3_stmt* stmt = statement_->handle();
  switch (sqlite3_column_type(stmt, index)) {
    case SQLITE_INTEGER:
      return SqliteValue(static_cast<long long>(sqlite3_column_int64(stmt, index)));
    case SQLITE_FLOAT:
      return SqliteValue(sqlite3_column_double(stmt, index));
    case SQLITE_TEXT: {
      // Fetched before the length, so that sqlite3_column_bytes() counts the UTF-8 form. Passing
      // that length keeps zero bytes inside the text.
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, index));
      return SqliteValue(QString::fromUtf8(text, sqlite3_column_bytes(stmt, index)));
    }
    case SQLITE_BLOB: {
      // SQLite returns a null pointer for a blob of length zero; the value built from it still has
      // type Blob, not Null.
      const void* data = sqlite3_column_blob(stmt, index);
      return SqliteValue(QByteArray(static_cast<const char*>(data), sqlite3_column_bytes(stmt, index)));
    }
    default:
      return {};
  }
}

SqliteValue SqliteResultSet::value(const QString& name) const { return value(columnIndex(name)); }

bool SqliteResultSet::isNull(int index) const { return value(index).isNull(); }

// SQLite converts the column itself here, so no SqliteValue is built for each number read. A null
// column gives 0.
std::int64_t SqliteResultSet::int64Value(int index) const {
  if (!statement_ || !onRow_ || index < 0 || index >= columnCount()) {
    return 0;
  }
  return sqlite3_column_int64(statement_->handle(), index);
}
std::int64_t SqliteResultSet::int64Value(const QString& name) const { return int64Value(columnIndex(name)); }
double SqliteResultSet::doubleValue(int index) const { return value(index).toDouble(); }
double SqliteResultSet::doubleValue(const QString& name) const { return value(name).toDouble(); }
QString SqliteResultSet::stringValue(int index) const { return value(index).toString(); }
QString SqliteResultSet::stringValue(const QString& name) const { return value(name).toString(); }
QByteArray SqliteResultSet::blobValue(int index) const { return value(index).toBlob(); }

}  // namespace fnd
