#pragma once

#include <QJsonArray>
#include <QJsonObject>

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
// keyed by column name. One connection, serialised by its own lock.
class Database final {
 public:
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
  // back when it answers false or throws (the exception goes on). Nests: an inner one is a savepoint.
  void transaction(const std::function<bool()>& body);

  [[nodiscard]] std::recursive_mutex& mutex() { return mutex_; }

 private:
  // Statements are prepared once per SQL text and kept; one in use is reset when its user is done.
  struct Release {
    void operator()(sqlite3_stmt* statement) const;
  };
  using Statement = std::unique_ptr<sqlite3_stmt, Release>;
  Statement prepare(const std::string& sql, const QJsonArray& binds);

  sqlite3* db_ = nullptr;
  std::unordered_map<std::string, sqlite3_stmt*> statements_;
  std::recursive_mutex mutex_;
  int depth_ = 0;
};

}  // namespace standin
