#include "Platform/Foundation/SqliteDatabase.h"

#include "Platform/Foundation/SqliteErrorState.h"

#include <sqlite3.h>

namespace fnd {
namespace {

// Enough for every statement shape the store uses; beyond it the cache starts over.
constexpr size_t kStatementCacheLimit = 128;

// SQLite's own size, in pages of the log, for checkpointing at commit.
constexpr int kCheckpointPages = 1000;

// SQLite keeps allocation statistics under one process-wide mutex, taken for every allocation, and bulk writes
// allocate dozens of times a row; nothing here reads them. The setting only takes before SQLite starts, hence at
// load time (later it is refused and changes nothing).
[[maybe_unused]] const int kNoAllocationStatistics = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);

}  // namespace

SqliteDatabase::SqliteDatabase(QString path) : path_(std::move(path)), errors_(std::make_shared<SqliteErrorState>()) {}

SqliteDatabase::~SqliteDatabase() { close(); }

bool SqliteDatabase::open() {
  if (db_ != nullptr) {
    return true;
  }
  // The queue serialises every use, so the connection needs no mutex of its own.
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
  sqlite3* db = nullptr;
  const int rc = sqlite3_open_v2(path_.toUtf8().constData(), &db, flags, nullptr);
  if (rc != SQLITE_OK) {
    errors_->setFromConnection(db, rc);
    sqlite3_close_v2(db);
    return false;
  }
  db_ = db;
  errors_->clear();
  setBusyTimeoutMs(5000);
  return true;
}

void SqliteDatabase::close() {
  cache_.clear();
  last_.reset();
  if (db_ != nullptr) {
    // A result set still held elsewhere keeps its statement; the connection goes once that is finalised.
    sqlite3_close_v2(db_);
    db_ = nullptr;
  }
}

std::shared_ptr<SqliteStatement> SqliteDatabase::prepare(const QString& sql) {
  if (db_ == nullptr) {
    errors_->set(SQLITE_MISUSE, QStringLiteral("database is not open"));
    return nullptr;
  }
  if (last_ && !last_->inUse() && last_->sql().constData() == sql.constData() && last_->sql().size() == sql.size()) {
    last_->setInUse(true);
    return last_;
  }
  if (const auto it = cache_.constFind(sql); it != cache_.constEnd() && !(*it)->inUse()) {
    (*it)->setInUse(true);
    last_ = *it;
    return *it;
  }
  const QByteArray utf8 = sql.toUtf8();
  sqlite3_stmt* stmt = nullptr;
  const char* tail = nullptr;
  const int rc = sqlite3_prepare_v2(db_, utf8.constData(), static_cast<int>(utf8.size()), &stmt, &tail);
  if (rc != SQLITE_OK || stmt == nullptr) {
    errors_->setFromConnection(db_, rc == SQLITE_OK ? SQLITE_MISUSE : rc);
    if (rc == SQLITE_OK) {
      errors_->message = QStringLiteral("empty statement");
    }
    sqlite3_finalize(stmt);
    return nullptr;
  }
  // A second statement after the first would be silently dropped; refuse rather than half-run a text.
  if (tail != nullptr) {
    const QByteArray rest = QByteArray(tail).trimmed();
    if (!rest.isEmpty() && rest != ";") {
      sqlite3_finalize(stmt);
      errors_->set(SQLITE_MISUSE, QStringLiteral("more than one statement in: %1").arg(sql));
      return nullptr;
    }
  }
  auto statement = std::make_shared<SqliteStatement>(stmt, sql);
  statement->setInUse(true);
  if (!cache_.contains(sql)) {
    if (static_cast<size_t>(cache_.size()) >= kStatementCacheLimit) {
      // Statements still in use elsewhere are shared; dropping them here only ends the cache's hold.
      cache_.clear();
    }
    cache_.insert(sql, statement);
    last_ = statement;
  }
  return statement;
}

template <typename Params>
bool SqliteDatabase::runUpdate(const QString& sql, const Params& params) {
  const auto statement = prepare(sql);
  if (!statement) {
    return false;
  }
  struct Release {
    SqliteStatement& s;
    ~Release() {
      s.reset();
      s.setInUse(false);
    }
  } release{*statement};
  int rc = statement->bind(params);
  if (rc != SQLITE_OK) {
    if (rc == SQLITE_RANGE) {
      errors_->set(rc, QStringLiteral("parameters do not match the statement: %1").arg(sql));
    } else {
      errors_->setFromConnection(db_, rc);
    }
    return false;
  }
  rc = sqlite3_step(statement->handle());
  while (rc == SQLITE_ROW) {
    rc = sqlite3_step(statement->handle());
  }
  if (rc != SQLITE_DONE) {
    errors_->setFromConnection(db_, rc);
    return false;
  }
  errors_->clear();
  return true;
}

template <typename Params>
std::optional<SqliteResultSet> SqliteDatabase::runQuery(const QString& sql, const Params& params) {
  auto statement = prepare(sql);
  if (!statement) {
    return std::nullopt;
  }
  const int rc = statement->bind(params);
  if (rc != SQLITE_OK) {
    statement->reset();
    statement->setInUse(false);
    if (rc == SQLITE_RANGE) {
      errors_->set(rc, QStringLiteral("parameters do not match the statement: %1").arg(sql));
    } else {
      errors_->setFromConnection(db_, rc);
    }
    return std::nullopt;
  }
  errors_->clear();
  return SqliteResultSet(std::move(statement), errors_);
}

bool SqliteDatabase::executeUpdate(const QString& sql, const SqliteNamedParameters& params) {
  return runUpdate(sql, params);
}

bool SqliteDatabase::executeUpdate(const QString& sql, const SqlitePositionalParameters& params) {
  return runUpdate(sql, params);
}

std::optional<SqliteResultSet> SqliteDatabase::executeQuery(const QString& sql, const SqliteNamedParameters& params) {
  return runQuery(sql, params);
}

std::optional<SqliteResultSet> SqliteDatabase::executeQuery(const QString& sql,
                                                            const SqlitePositionalParameters& params) {
  return runQuery(sql, params);
}

bool SqliteDatabase::executeStatements(const QString& sql) {
  if (db_ == nullptr) {
    errors_->set(SQLITE_MISUSE, QStringLiteral("database is not open"));
    return false;
  }
  char* message = nullptr;
  const int rc = sqlite3_exec(db_, sql.toUtf8().constData(), nullptr, nullptr, &message);
  if (rc != SQLITE_OK) {
    errors_->set(rc, QString::fromUtf8(message != nullptr ? message : sqlite3_errstr(rc)));
    sqlite3_free(message);
    return false;
  }
  errors_->clear();
  return true;
}

int SqliteDatabase::lastErrorCode() const { return errors_->code; }
QString SqliteDatabase::lastErrorMessage() const { return errors_->message; }

std::int64_t SqliteDatabase::lastInsertRowId() const { return db_ != nullptr ? sqlite3_last_insert_rowid(db_) : 0; }

int SqliteDatabase::changes() const { return db_ != nullptr ? sqlite3_changes(db_) : 0; }

bool SqliteDatabase::beginTransaction() { return executeStatements(QStringLiteral("BEGIN IMMEDIATE")); }
bool SqliteDatabase::commit() { return executeStatements(QStringLiteral("COMMIT")); }

bool SqliteDatabase::rollback() {
  // Keep the error that caused the rollback visible to the caller.
  const SqliteErrorState before = *errors_;
  const bool ok = executeStatements(QStringLiteral("ROLLBACK"));
  if (ok && before.code != 0) {
    *errors_ = before;
  }
  return ok;
}

bool SqliteDatabase::inTransaction() const { return db_ != nullptr && sqlite3_get_autocommit(db_) == 0; }

bool SqliteDatabase::enableWriteAheadLog() {
  auto rs = executeQuery(QStringLiteral("PRAGMA journal_mode=WAL"));
  if (!rs || !rs->next()) {
    return false;
  }
  return rs->stringValue(0).compare(QLatin1String("wal"), Qt::CaseInsensitive) == 0;
}

void SqliteDatabase::handOffCheckpoints(std::function<void()> due) {
  checkpointDue_ = std::move(due);
  if (db_ == nullptr) {
    return;
  }
  // Replaces SQLite's own hook, which would checkpoint here at the same size.
  sqlite3_wal_hook(
      db_,
      [](void* self, sqlite3*, const char*, int pages) {
        if (pages >= kCheckpointPages) {
          static_cast<SqliteDatabase*>(self)->checkpointDue_();
        }
        return SQLITE_OK;
      },
      this);
}

bool SqliteDatabase::checkpointPassive() {
  if (db_ == nullptr) {
    return false;
  }
  const int rc = sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
  if (rc != SQLITE_OK) {
    errors_->setFromConnection(db_, rc);
    return false;
  }
  return true;
}

void SqliteDatabase::setBusyTimeoutMs(int ms) {
  if (db_ != nullptr) {
    sqlite3_busy_timeout(db_, ms);
  }
}

}  // namespace fnd
