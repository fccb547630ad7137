/*
 * Wraps one SQLite connection whose rows and bound values are JSON. query, insert and change take
 * their statement from prepare, which compiles each SQL text once and keeps it, and they hold
 * mutex_ while stepping it. transaction holds the same mutex around its whole body, so other
 * threads wait until it ends, while the body may call these methods and open nested transactions.
 * SQLite failures in these calls are thrown as std::runtime_error, and transaction undoes its work
 * before passing an exception on.
 */
#include "standin/common/Database.h"

#include <QJsonDocument>
#include <QVariant>

#include <sqlite3.h>

#include <cmath>
#include <memory>
#include <stdexcept>

namespace standin {
namespace {

// Binds the values in order onto a prepared statement.
void bind(sqlite3_stmt* raw, const QJsonArray& binds) {
  for (int i = 0; i < binds.size(); ++i) {
    const QJsonValue v = binds.at(i);
    // SQLite counts parameters from 1, the array from 0.
    const int index = i + 1;
    switch (v.type()) {
      case QJsonValue::Bool:
        sqlite3_bind_int(raw, index, v.toBool() ? 1 : 0);
        break;
      case QJsonValue::Double: {
        // Integers held as 64 bits are bound without passing through double, which would turn
        // 9007199254740993 into 9007199254740992.
        const QVariant exact = v.toVariant();
        if (exact.typeId() == QMetaType::LongLong) {
          sqlite3_bind_int64(raw, index, exact.toLongLong());
          break;
        }
        const double d = v.toDouble();
        // A whole double is bound as an integer, so 3.0 is bound as 3 and 2.5 as a real. The bound
        // lies just under 2^53, up to which doubles hold every integer.
        if (std::floor(d) == d && std::fabs(d) < 9.0e15) {
          sqlite3_bind_int64(raw, index, static_cast<sqlite3_int64>(d));
        } else {
          sqlite3_bind_double(raw, index, d);
        }
        break;
      }
      case QJsonValue::String: {
        const QByteArray text = v.toString().toUtf8();
        // The text is gone when this case ends, so SQLite is told to make its own copy.
        sqlite3_bind_text(raw, index, text.constData(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        break;
      }
      case QJsonValue::Array:
      case QJsonValue::Object: {
        // Nested values are bound as compact JSON text, and query() returns such a column as a
        // string.
        const QByteArray text = v.isArray() ? QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact)
                                            : QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact);
        sqlite3_bind_text(raw, index, text.constData(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        break;
      }
      default:
        sqlite3_bind_null(raw, index);
        break;
    }
  }
}

}  // namespace

// Runs when a Statement goes out of scope, also on an exception. The statement is only reset and
// stays in the cache; the destructor finalizes it.
void Database::Release::operator()(sqlite3_stmt* statement) const {
  sqlite3_reset(statement);
  sqlite3_clear_bindings(statement);
}

// Callers hold mutex_, since the cache and its statements are shared.
Database::Statement Database::prepare(const std::string& sql, const QJsonArray& binds) {
  sqlite3_stmt*& cached = statements_[sql];
  if (cached == nullptr && sqlite3_prepare_v2(db_, sql.c_str(), -1, &cached, nullptr) != SQLITE_OK) {
    // Removes the empty slot made by the lookup above, so a failed text leaves no null entry
    // behind.
    statements_.erase(sql);
    throw std::runtime_error(std::string("sqlite prepare: ") + sqlite3_errmsg(db_));
  }
  Statement statement(cached);
  bind(cached, binds);
  return statement;
}

Database::Database(const std::string& path) {
  if (sqlite3_open(path.c_str(), &db_) != SQLITE_OK) {
    // SQLite may hand out a handle even when opening fails. It is read for the message and closed
    // here, as the destructor does not run after a throwing constructor.
    const std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
    sqlite3_close(db_);
    db_ = nullptr;
    throw std::runtime_error("sqlite open: " + message);
  }
  setBusyWait(kBusyWait);
  // A file that cannot take the log (an in-memory database, a folder it cannot write into) keeps its rollback
  // journal; readers then hold up a commit, within the busy wait.
  sqlite3_exec(db_, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
}

void Database::setBusyWait(std::chrono::milliseconds wait) {
  std::lock_guard lock(mutex_);
  sqlite3_busy_timeout(db_, static_cast<int>(wait.count()));
}

Database::~Database() {
  // Statements go first, because sqlite3_close refuses a connection that still has some.
  for (const auto& [sql, statement] : statements_) {
    sqlite3_finalize(statement);
  }
  sqlite3_close(db_);
}

void Database::exec(const std::string& sql) {
  std::lock_guard lock(mutex_);
  char* error = nullptr;
  if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
    const std::string message = error ? error : "unknown";
    sqlite3_free(error);
    throw std::runtime_error("sqlite exec: " + message);
  }
}

void Database::transaction(const std::function<bool()>& body) {
  // exec and the body's calls lock mutex_ again on this thread, so it has to be a recursive mutex.
  std::lock_guard lock(mutex_);
  const bool outer = depth_ == 0;
  // IMMEDIATE: the write lock is taken up front, so a read-then-write request never meets a busy upgrade.
  exec(outer ? "BEGIN IMMEDIATE" : "SAVEPOINT nested");
  // Raised only once the begin has succeeded; Leave lowers it on every way out. A call from inside
  // a body sees depth 1 and uses a savepoint. Savepoints may share a name, as SQLite picks the
  // innermost.
  ++depth_;
  struct Leave {
    int& depth;
    ~Leave() { --depth; }
  } leave{depth_};
  bool keep = false;
  // A commit that fails throws from exec and is undone like an exception from the body.
  try {
    keep = body();
    if (keep) {
      exec(outer ? "COMMIT" : "RELEASE nested");
    }
  } catch (...) {
    undo(outer);
    throw;
  }
  // A body that returns false cancels its work without an exception.
  if (!keep) {
    undo(outer);
  }
}

// Uses sqlite3_exec directly, because exec() throws and an exception leaving a noexcept function
// ends the program.
void Database::undo(bool outer) noexcept {
  // After some failures SQLite has already rolled the whole transaction back; then these fail, and there is
  // nothing left to undo.
  if (outer) {
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  } else {
    // ROLLBACK TO undoes the changes but leaves the savepoint open, so it is released as well.
    sqlite3_exec(db_, "ROLLBACK TO nested; RELEASE nested", nullptr, nullptr, nullptr);
  }
}

std::vector<QJsonObject> Database::query(const std::string& sql, const QJsonArray& binds) {
  std::lock_guard lock(mutex_);
  Statement stmt = prepare(sql, binds);
  // All rows are collected before returning, so the cached statement is free for the next call
  // with the same SQL.
  std::vector<QJsonObject> rows;
  int step = SQLITE_ROW;
  while ((step = sqlite3_step(stmt.get())) == SQLITE_ROW) {
    QJsonObject row;
    const int columns = sqlite3_column_count(stmt.get());
    for (int c = 0; c < columns; ++c) {
      // Columns with the same name overwrite each other, the last one staying; a join needs
      // aliases to keep both.
      const QString name = QString::fromUtf8(sqlite3_column_name(stmt.get(), c));
      switch (sqlite3_column_type(stmt.get(), c)) {
        case SQLITE_INTEGER:
          row.insert(name, static_cast<qint64>(sqlite3_column_int64(stmt.get(), c)));
          break;
        case SQLITE_FLOAT:
          row.insert(name, sqlite3_column_double(stmt.get(), c));
          break;
        case SQLITE_TEXT:
          // The byte count is passed along so that text with a zero byte inside is not cut short.
          row.insert(name, QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt.get(), c)),
                                             sqlite3_column_bytes(stmt.get(), c)));
          break;
        // Blobs end here too and read as null.
        default:
          row.insert(name, QJsonValue::Null);
          break;
      }
    }
    rows.push_back(std::move(row));
  }
  // A read cut short is an error, not a shorter answer.
  if (step != SQLITE_DONE) {
    throw std::runtime_error(std::string("sqlite query: ") + sqlite3_errmsg(db_));
  }
  return rows;
}

// Reads the complete result and keeps its first row, so a LIMIT in the SQL saves work on large
// tables.
std::optional<QJsonObject> Database::queryOne(const std::string& sql, const QJsonArray& binds) {
  auto rows = query(sql, binds);
  if (rows.empty()) {
    return std::nullopt;
  }
  return rows.front();
}

qint64 Database::insert(const std::string& sql, const QJsonArray& binds) {
  std::lock_guard lock(mutex_);
  Statement stmt = prepare(sql, binds);
  if (sqlite3_step(stmt.get()) != SQLITE_DONE) {
    throw std::runtime_error(std::string("sqlite insert: ") + sqlite3_errmsg(db_));
  }
  // Read while the lock is still held, so another thread's insert cannot change the id in between.
  return sqlite3_last_insert_rowid(db_);
}

int Database::change(const std::string& sql, const QJsonArray& binds) {
  std::lock_guard lock(mutex_);
  Statement stmt = prepare(sql, binds);
  if (sqlite3_step(stmt.get()) != SQLITE_DONE) {
    throw std::runtime_error(std::string("sqlite change: ") + sqlite3_errmsg(db_));
  }
  // SQLite counts the rows an UPDATE matched, even if their values stayed the same; 0 means that
  // none matched.
  return sqlite3_changes(db_);
}

}  // namespace standin
