#pragma once

#include "Platform/Foundation/SqliteResultSet.h"
#include "Platform/Foundation/SqliteStatement.h"
#include "Platform/Foundation/SqliteValue.h"

#include <QHash>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

struct sqlite3;

namespace fnd {

struct SqliteErrorState;

// One connection to one database file. Not thread-safe by itself: the database queue serialises its use.
// Values always travel as bound parameters; statement texts are compiled once and kept for reuse.
class SqliteDatabase final {
 public:
  explicit SqliteDatabase(QString path);
  ~SqliteDatabase();
  SqliteDatabase(const SqliteDatabase&) = delete;
  SqliteDatabase& operator=(const SqliteDatabase&) = delete;

  [[nodiscard]] const QString& path() const { return path_; }
  // Creates the file when missing. False (with the last error set) when it cannot be opened.
  bool open();
  void close();
  [[nodiscard]] bool isOpen() const { return db_ != nullptr; }

  // Runs one or more statements that take no parameters (schema scripts, pragmas).
  bool executeStatements(const QString& sql);
  // Runs one statement, binding its parameters; false on any failure, with the last error set.
  bool executeUpdate(const QString& sql, const SqliteNamedParameters& params);
  bool executeUpdate(const QString& sql, const SqlitePositionalParameters& params = {});
  // Empty when the statement could not be compiled or bound.
  std::optional<SqliteResultSet> executeQuery(const QString& sql, const SqliteNamedParameters& params);
  std::optional<SqliteResultSet> executeQuery(const QString& sql, const SqlitePositionalParameters& params = {});

  [[nodiscard]] int lastErrorCode() const;
  [[nodiscard]] QString lastErrorMessage() const;
  [[nodiscard]] bool hadError() const { return lastErrorCode() > 0; }
  [[nodiscard]] std::int64_t lastInsertRowId() const;
  [[nodiscard]] int changes() const;

  bool beginTransaction();
  bool commit();
  bool rollback();
  [[nodiscard]] bool inTransaction() const;

  // Switches the file to write-ahead logging; true when the journal mode reads back as "wal".
  bool enableWriteAheadLog();
  void setBusyTimeoutMs(int ms);

  // The connection stops copying its write-ahead log into the file itself at commit once the log has grown to
  // SQLite's usual threshold; it calls `due` instead (on the committing thread, right after the commit), so that
  // another connection can do it beside the writer. Commits stay as durable as before.
  void handOffCheckpoints(std::function<void()> due);
  // Copies as much of the log into the file as it can without waiting for readers or writers.
  bool checkpointPassive();

 private:
  std::shared_ptr<SqliteStatement> prepare(const QString& sql);
  template <typename Params>
  bool runUpdate(const QString& sql, const Params& params);
  template <typename Params>
  std::optional<SqliteResultSet> runQuery(const QString& sql, const Params& params);

  QString path_;
  sqlite3* db_ = nullptr;
  std::shared_ptr<SqliteErrorState> errors_;
  QHash<QString, std::shared_ptr<SqliteStatement>> cache_;
  std::function<void()> checkpointDue_;
  // The statement handed out last: bulk writes repeat one text, often the very same string, which then needs
  // no hashing.
  std::shared_ptr<SqliteStatement> last_;
};

}  // namespace fnd
