// The stand-ins' SQLite connection on a file that others open too: a transaction whose keeping fails leaves
// nothing of itself (outer and nested parts alike) and the connection starts the next one afresh; a read that
// fails midway is an error, not a short answer.
#include "standin/common/Database.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <string>

namespace {

// Another connection on the same file.
class Other final {
 public:
  explicit Other(const std::string& path) { EXPECT_EQ(sqlite3_open(path.c_str(), &db_), SQLITE_OK); }
  ~Other() { sqlite3_close(db_); }
  Other(const Other&) = delete;
  Other& operator=(const Other&) = delete;

  void run(const char* sql) { EXPECT_EQ(sqlite3_exec(db_, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql; }
  [[nodiscard]] int count(const char* table) {
    const std::string sql = std::string("SELECT COUNT(*) FROM ") + table;
    sqlite3_stmt* statement = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr), SQLITE_OK);
    const int n = sqlite3_step(statement) == SQLITE_ROW ? sqlite3_column_int(statement, 0) : -1;
    sqlite3_finalize(statement);
    return n;
  }

 private:
  sqlite3* db_ = nullptr;
};

class DatabaseOnAFile : public ::testing::Test {
 protected:
  [[nodiscard]] std::string path() const { return folder_.filePath(QStringLiteral("records.db")).toStdString(); }
  QTemporaryDir folder_;
};

TEST_F(DatabaseOnAFile, AKeepingThatFailsRollsEverythingBackAndTheNextTransactionIsKept) {
  struct Case {
    const char* what;
    // Set up on the service's connection before the transaction.
    const char* setUp;
    // Held on another connection while the transaction runs (nothing: none).
    const char* hold;
    // Written inside the transaction, outside and inside a nested one.
    const char* outerWrite;
    const char* innerWrite;
  };
  const Case cases[] = {
      {"a reader holds a rollback journal", "PRAGMA journal_mode=DELETE", "BEGIN; SELECT COUNT(*) FROM items;",
       "INSERT INTO items(name) VALUES('outer')", "INSERT INTO items(name) VALUES('inner')"},
      {"a deferred constraint is broken", "PRAGMA foreign_keys=ON", nullptr,
       "INSERT INTO items(name) VALUES('outer')", "INSERT INTO parts(item_id) VALUES(999)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string file = path();
    std::remove(file.c_str());
    standin::Database db(file);
    db.setBusyWait(std::chrono::milliseconds(100));
    db.exec(
        "CREATE TABLE items(id INTEGER PRIMARY KEY, name TEXT);"
        "CREATE TABLE parts(id INTEGER PRIMARY KEY, item_id INTEGER REFERENCES items(id) DEFERRABLE INITIALLY "
        "DEFERRED);");
    db.exec(c.setUp);
    {
      Other other(file);
      if (c.hold) other.run(c.hold);
      EXPECT_THROW(db.transaction([&] {
        db.change(c.outerWrite);
        db.transaction([&] {
          db.change(c.innerWrite);
          return true;
        });
        return true;
      }),
                   std::runtime_error);
      if (c.hold) other.run("COMMIT");
    }
    Other after(file);
    EXPECT_EQ(after.count("items"), 0);
    EXPECT_EQ(after.count("parts"), 0);
    // The next transaction begins anew and is kept: another connection sees it.
    db.transaction([&] {
      db.change("INSERT INTO items(name) VALUES('next')");
      return true;
    });
    EXPECT_EQ(after.count("items"), 1);
    EXPECT_EQ(db.query("SELECT name FROM items").size(), 1U);
  }
}

TEST_F(DatabaseOnAFile, AReadThatFailsMidwayIsAnErrorNotAShortAnswer) {
  standin::Database db(path());
  db.exec(
      "CREATE TABLE bodies(id INTEGER PRIMARY KEY, body TEXT);"
      "INSERT INTO bodies(body) VALUES('{\"a\": 1}'), ('not json'), ('{\"a\": 3}');");
  EXPECT_THROW((void)db.query("SELECT json_extract(body, '$.a') AS a FROM bodies ORDER BY id"), std::runtime_error);
  // The connection answers the next read whole.
  EXPECT_EQ(db.query("SELECT id FROM bodies").size(), 3U);
}

}  // namespace
