#pragma once

#include <QJsonArray>
#include <QJsonObject>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace standin {

// The stand-ins' data in SQLite. Values always travel as bound parameters; rows come back as JSON objects
// keyed by column name. One connection, serialised by its own lock. A file is kept with a write-ahead log, so
// someone reading it meanwhile (a person or a check looking at the run's records) never holds up a write; a
// moment the file is busy otherwise is waited out for a while and then fails as any other database error does,
// leaving the connection ready for the next use.
class Database final {
 public:
  static constexpr std::chrono::milliseconds kBusyWait{5000};

  explicit Database(const std::string& path = ":memory:");
  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  void exec(const std::string& sql);
  [[nodiscard]] std::vector<QJsonObject> query(const std::string& sql, const QJsonArray& binds = {});
  [[nodiscard]] std::optional<QJsonObject> queryOne(const std::string& sql, const QJsonArray& binds = {});
  // Answers the new row id.
  qint64 insert(const std::string& sql, const QJsonArray& binds = {});
  // Answers the number of rows changed.
  int change(const std::string& sql, const QJsonArray& binds = {});

  // Runs `body` as one transaction that holds the connection throughout: kept when it answers true, rolled
  // back when it answers false or throws (the exception goes on). Nests: an inner one is a savepoint. When the
  // keeping itself fails, everything is rolled back and the error thrown: nothing of it stays, half or whole.
  void transaction(const std::function<bool()>& body);

  // How long a statement waits for the file to be free before it fails.
  void setBusyWait(std::chrono::milliseconds wait);

  [[nodiscard]] std::recursive_mutex& mutex() { return mutex_; }

 private:
  // Statements are prepared once per SQL text and kept; one in use is reset when its user is done.
  struct Release {
    void operator()(sqlite3_stmt* statement) const;
  };
  using Statement = std::unique_ptr<sqlite3_stmt, Release>;
  Statement prepare(const std::string& sql, const QJsonArray& binds);
  // Undoes the innermost transaction, whatever state a failure left it in; never throws.
  void undo(bool outer) noexcept;

  sqlite3* db_ = nullptr;
  std::unordered_map<std::string, sqlite3_stmt*> statements_;
  std::recursive_mutex mutex_;
  int depth_ = 0;
};

}  // namespace standin
