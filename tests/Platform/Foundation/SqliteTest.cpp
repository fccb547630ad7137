/*
 * Exercises a SQLite wrapper on real database files. SqliteDatabase binds positional or named
 * SqliteValue parameters and returns an optional result set, which is moved to a row with next()
 * before its columns are read. SqliteTransaction undoes its work unless commit was called.
 * SqliteDatabaseQueue lends a connection to one caller at a time across threads, and refuses calls
 * that are nested or come after close. Several tests open the same path again to see what really
 * reached the disk.
 */
#include "Platform/Foundation/SqliteDatabase.h"
#include "Platform/Foundation/SqliteDatabaseQueue.h"
#include "Platform/Foundation/SqliteTransaction.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonValue>
#include <QTemporaryDir>

#include <chrono>
#include <limits>
#include <thread>
#include <vector>

#include <sqlite3.h>

using fnd::SqliteDatabase;
using fnd::SqliteDatabaseQueue;
using fnd::SqliteNamedParameters;
using fnd::SqlitePositionalParameters;
using fnd::SqliteTransaction;
using fnd::SqliteValue;

namespace {

// Each test gets a directory of its own, so it starts without a database file and leaves nothing
// behind.
class SqliteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    path_ = dir_.filePath(QStringLiteral("store.db"));
  }
  QTemporaryDir dir_;
  QString path_;
};

// Answers -1 when the query fails, which tells a missing table from an empty one with 0 rows. The
// table name is joined into the SQL because SQLite cannot bind identifiers, so pass fixed names
// here.
std::int64_t countRows(SqliteDatabase& db, const QString& table) {
  auto rs = db.executeQuery(QStringLiteral("select count(*) from ") + table);
  return rs && rs->next() ? rs->int64Value(0) : -1;
}

}  // namespace

TEST_F(SqliteTest, ValuesRoundTripWithTheirTypesByNameAndIndex) {
  SqliteDatabase db(path_);
  ASSERT_TRUE(db.open());
  // The columns after id have no declared type, so SQLite keeps the values in the type they were
  // bound with; a declared type could convert them and hide a binding mistake.
  ASSERT_TRUE(db.executeStatements(QStringLiteral("create table t (id integer primary key, i, r, s, b, n)")));

  // The explicit length of 4 keeps the bytes after the embedded zero.
  const QByteArray blob("a\0b\xff", 4);
  const QString text = QStringLiteral("it's 100% \"x\"; drop table t; -- 你好 🎂");
  // 2^63 - 1 has no exact double, so the comparison further down fails if the number takes that
  // way.
  const auto big = std::numeric_limits<std::int64_t>::max();
  // The names are given without the colon that the SQL puts in front of them.
  const SqliteNamedParameters params{{"i", SqliteValue(static_cast<long long>(big))},
                                     {"r", SqliteValue(2.5)},
                                     {"s", SqliteValue(text)},
                                     {"b", SqliteValue(blob)},
                                     {"n", SqliteValue()}};
  ASSERT_TRUE(db.executeUpdate(QStringLiteral("insert into t (i, r, s, b, n) values (:i, :r, :s, :b, :n)"), params));
  EXPECT_EQ(db.lastInsertRowId(), 1);
  EXPECT_EQ(db.lastErrorCode(), 0);

  auto rs = db.executeQuery(QStringLiteral("select * from t where s = ?"), SqlitePositionalParameters{text});
  ASSERT_TRUE(rs);
  ASSERT_TRUE(rs->next());
  EXPECT_EQ(rs->value(QStringLiteral("i")).type(), SqliteValue::Type::Integer);
  EXPECT_EQ(rs->int64Value(QStringLiteral("I")), big);  // names compare case-insensitively
  EXPECT_EQ(rs->value(QStringLiteral("r")).type(), SqliteValue::Type::Real);
  EXPECT_DOUBLE_EQ(rs->doubleValue(QStringLiteral("r")), 2.5);
  EXPECT_EQ(rs->stringValue(QStringLiteral("s")), text);
  EXPECT_EQ(rs->value(QStringLiteral("b")).type(), SqliteValue::Type::Blob);
  EXPECT_EQ(rs->blobValue(rs->columnIndex(QStringLiteral("b"))), blob);
  EXPECT_TRUE(rs->value(QStringLiteral("n")).isNull());
  EXPECT_TRUE(rs->isNull(rs->columnIndex(QStringLiteral("n"))));
  // An unknown column is no failure: its index is -1 and its value reads as null.
  EXPECT_EQ(rs->columnIndex(QStringLiteral("missing")), -1);
  EXPECT_TRUE(rs->value(QStringLiteral("missing")).isNull());
  EXPECT_EQ(rs->columnName(0), QStringLiteral("id"));
  EXPECT_FALSE(rs->next());
  // next() answers false both at the end and on a failed step, so hasError is what tells the two
  // apart.
  EXPECT_FALSE(rs->hasError());
}

// JSON numbers keep the kind they were given: integers (also those past a double's exact range) bind as
// integers, whole doubles within it as integers, anything else as a real.
TEST(SqliteValueTest, JsonNumbersBindAsIntegersOrReals) {
  // 2^60 + 1 lies past 2^53, where doubles skip odd numbers, so losing the trailing 1 reveals a
  // detour through double.
  const qint64 huge = (qint64{1} << 60) + 1;
  struct Case {
    QJsonValue json;
    SqliteValue expected;
  };
  const Case cases[] = {
      {QJsonValue(qint64{42}), SqliteValue(42)},
      {QJsonValue(huge), SqliteValue(static_cast<long long>(huge))},
      {QJsonValue(-huge), SqliteValue(static_cast<long long>(-huge))},
      {QJsonValue(3.0), SqliteValue(3)},
      {QJsonValue(-0.0), SqliteValue(0)},
      {QJsonValue(2.5), SqliteValue(2.5)},
      {QJsonValue(1e18), SqliteValue(1e18)},  // a whole double too large to be exact stays a real
      {QJsonValue(std::numeric_limits<double>::infinity()), SqliteValue(std::numeric_limits<double>::infinity())},
      {QJsonValue(true), SqliteValue(1)},
      {QJsonValue(QStringLiteral("7")), SqliteValue(QStringLiteral("7"))},
      {QJsonValue(QJsonValue::Null), SqliteValue()},
      {QJsonValue(QJsonValue::Undefined), SqliteValue()},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SqliteValue::fromJson(c.json), c.expected) << c.json.toVariant().toString().toStdString();
    // Values made ahead of a statement differ only in how a text is held.
    if (!c.json.isString()) {
      EXPECT_EQ(SqliteValue::fromJsonAsUtf8(c.json), c.expected) << c.json.toVariant().toString().toStdString();
    }
  }
}

// A text held as UTF-8 reads like the same text held as a QString.
TEST(SqliteValueTest, TextsHeldAsUtf8ReadAsTheirText) {
  // The numeric-looking texts are here for the number readers: whatever " 42 " gives from a
  // QString, spaces included, it must give from UTF-8.
  for (const QString& text : {QString(), QStringLiteral(" 42 "), QStringLiteral("2.5"), QStringLiteral("你好 🎂")}) {
    const SqliteValue utf8 = SqliteValue::fromJsonAsUtf8(QJsonValue(text));
    const SqliteValue plain(text);
    EXPECT_EQ(utf8.type(), SqliteValue::Type::Text);
    // The next line dereferences this pointer, so a null must end the test here.
    ASSERT_NE(utf8.utf8(), nullptr);
    EXPECT_EQ(*utf8.utf8(), text.toUtf8());
    EXPECT_EQ(utf8.toString(), text);
    EXPECT_EQ(utf8.toJson(), plain.toJson());
    EXPECT_EQ(utf8.toVariant(), plain.toVariant());
    EXPECT_EQ(utf8.toInt64(), plain.toInt64());
    EXPECT_DOUBLE_EQ(utf8.toDouble(), plain.toDouble());
    EXPECT_EQ(utf8.toBlob(), plain.toBlob());
  }
}

// Bound texts are read by SQLite when the statement steps: they must outlive the caller's values (a query's
// parameters may be temporaries) and must not leak into the next use of the same statement.
TEST_F(SqliteTest, BoundTextsLastUntilTheStatementIsReset) {
  SqliteDatabase db(path_);
  ASSERT_TRUE(db.open());
  ASSERT_TRUE(db.executeStatements(QStringLiteral("create table t (id integer primary key, a, b)")));
  // The same SQL runs for all 50 rows, so a statement kept for reuse meets new texts in each
  // round.
  const QString insert = QStringLiteral("insert into t (a, b) values (?, ?)");
  // Every third row's texts come as UTF-8 bytes made ahead, the others as QStrings.
  const auto text = [](int i, const QString& t) {
    return i % 3 == 0 ? SqliteValue::fromUtf8(t.toUtf8()) : SqliteValue(t);
  };
  for (int i = 0; i < 50; ++i) {
    // The text is repeated one to seven times, so its length changes from row to row and leftovers
    // of a longer one would show.
    const QString a = QStringLiteral("first %1 é ").arg(i).repeated(i % 7 + 1);
    // Column b gets an empty text in even rows and an integer in odd ones, so a binding carried
    // over from the row before would change the type read back below.
    ASSERT_TRUE(db.executeUpdate(
        insert, SqlitePositionalParameters{text(i, a), i % 2 == 0 ? text(i, QString()) : SqliteValue(i)}));
  }
  for (int i = 0; i < 50; ++i) {
    // Using i + 1 shifts the form of the text against the insert: row 0 was written from UTF-8
    // bytes and is looked up with a QString, row 2 the other way round. Both forms must therefore
    // be equal inside SQLite.
    auto rs = db.executeQuery(
        QStringLiteral("select a, typeof(b), b from t where a = ?"),
        SqlitePositionalParameters{text(i + 1, QStringLiteral("first %1 é ").arg(i).repeated(i % 7 + 1))});
    ASSERT_TRUE(rs && rs->next()) << i;
    EXPECT_EQ(rs->stringValue(0), QStringLiteral("first %1 é ").arg(i).repeated(i % 7 + 1));
    // An empty text stays a text, not null.
    EXPECT_EQ(rs->stringValue(1), i % 2 == 0 ? QStringLiteral("text") : QStringLiteral("integer"));
    EXPECT_FALSE(rs->next());
  }
}

TEST_F(SqliteTest, ParametersAreBoundNeverSpliced) {
  SqliteDatabase db(path_);
  ASSERT_TRUE(db.open());
  ASSERT_TRUE(db.executeStatements(QStringLiteral("create table t (id integer primary key, s text)")));
  // Spliced into the SQL, these texts would break the quoting, widen the condition, drop the table
  // or pass for a parameter name.
  const QStringList hostile{QStringLiteral("'"), QStringLiteral("1 or 1=1"), QStringLiteral("x'); drop table t; --"),
                            QStringLiteral("%"), QStringLiteral("a_b"),      QStringLiteral(":s")};
  for (const QString& s : hostile) {
    ASSERT_TRUE(db.executeUpdate(QStringLiteral("insert into t (s) values (?)"), SqlitePositionalParameters{s}));
  }
  // The full count also shows that the table is still there after the text with "drop table".
  EXPECT_EQ(countRows(db, QStringLiteral("t")), hostile.size());
  for (const QString& s : hostile) {
    auto rs = db.executeQuery(QStringLiteral("select count(*) from t where s = :s"), SqliteNamedParameters{{"s", s}});
    ASSERT_TRUE(rs && rs->next());
    // Exactly one row may match: "1 or 1=1" as SQL would match them all.
    EXPECT_EQ(rs->int64Value(0), 1) << s.toStdString();
  }
  // A named parameter that the map lacks is null, as with a dictionary that has no such key.
  ASSERT_TRUE(
      db.executeUpdate(QStringLiteral("insert into t (id, s) values (:id, :s)"), SqliteNamedParameters{{"id", 99}}));
  auto rs = db.executeQuery(QStringLiteral("select s from t where id = 99"));
  ASSERT_TRUE(rs && rs->next());
  EXPECT_TRUE(rs->value(0).isNull());
}

TEST_F(SqliteTest, FailuresSetTheLastErrorAndSuccessClearsIt) {
  SqliteDatabase db(path_);
  ASSERT_TRUE(db.open());
  ASSERT_TRUE(db.executeStatements(QStringLiteral("create table t (id integer primary key, s text not null)")));

  struct Case {
    const char* sql;
    SqlitePositionalParameters params;
    int code;
  };
  // The expected values are SQLite's primary result codes, so a null in the "not null" column
  // counts as plain SQLITE_CONSTRAINT, without the extended detail.
  const std::vector<Case> cases{
      {"insert into nowhere values (1)", {}, SQLITE_ERROR},
      {"insert into t (id, s) values (?, ?)", {1}, SQLITE_RANGE},  // too few values
      {"insert into t (id, s) values (?, ?)", {1, nullptr}, SQLITE_CONSTRAINT},
      {"insert into t (id, s) values (1, 'a'); delete from t", {}, SQLITE_MISUSE},  // second statement refused
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(db.executeUpdate(QString::fromUtf8(c.sql), c.params)) << c.sql;
    EXPECT_EQ(db.lastErrorCode(), c.code) << c.sql;
    EXPECT_FALSE(db.lastErrorMessage().isEmpty()) << c.sql;
  }
  // The count of 0 shows that the insert in front of the refused second statement was not carried
  // out by itself.
  EXPECT_EQ(countRows(db, QStringLiteral("t")), 0);
  EXPECT_FALSE(db.executeQuery(QStringLiteral("select * from nowhere")).has_value());
  EXPECT_TRUE(db.hadError());

  ASSERT_TRUE(db.executeUpdate(QStringLiteral("insert into t (id, s) values (?, ?)"), {7, "a"}));
  EXPECT_EQ(db.lastErrorCode(), 0);
  // The id comes from the bound 7, which then makes the next insert fail as a duplicate key.
  EXPECT_EQ(db.lastInsertRowId(), 7);
  EXPECT_FALSE(db.executeUpdate(QStringLiteral("insert into t (id, s) values (?, ?)"), {7, "b"}));
  EXPECT_EQ(db.lastErrorCode(), SQLITE_CONSTRAINT);
}

TEST_F(SqliteTest, TransactionGuardRollsBackUnlessCommitted) {
  SqliteDatabase db(path_);
  ASSERT_TRUE(db.open());
  ASSERT_TRUE(db.executeStatements(QStringLiteral("create table t (id integer primary key)")));
  {
    SqliteTransaction tx(db);
    ASSERT_TRUE(tx.isActive());
    ASSERT_TRUE(db.executeUpdate(QStringLiteral("insert into t values (1)")));
    // leaves scope without commit, as on an early return
  }
  EXPECT_EQ(countRows(db, QStringLiteral("t")), 0);
  // The rollback must also end the transaction, or the next guard could not begin one on this
  // connection.
  EXPECT_FALSE(db.inTransaction());
  {
    SqliteTransaction tx(db);
    ASSERT_TRUE(db.executeUpdate(QStringLiteral("insert into t values (2)")));
    // After the commit the guard's destructor must leave things alone, so row 2 is the one counted
    // below.
    EXPECT_TRUE(tx.commit());
  }
  EXPECT_EQ(countRows(db, QStringLiteral("t")), 1);
}

TEST_F(SqliteTest, QueueTransactionsCommitOrRollBack) {
  auto queue = SqliteDatabaseQueue::open(path_);
  ASSERT_TRUE(queue);
  // An ASSERT inside the lambda returns from the lambda alone; the outer one checks separately
  // that the queue ran it.
  ASSERT_TRUE(queue->inDatabase([](SqliteDatabase& db) {
    ASSERT_TRUE(db.executeStatements(QStringLiteral("create table t (id integer primary key)")));
  }));
  // The first insert succeeds and the second breaks the primary key, so the flag is set and both
  // are undone; the queue reports the rollback as false.
  EXPECT_FALSE(queue->inTransaction([](SqliteDatabase& db, bool& rollback) {
    db.executeUpdate(QStringLiteral("insert into t values (1)"));
    rollback = !db.executeUpdate(QStringLiteral("insert into t values (1)"));  // duplicate fails
  }));
  // The flag is left untouched, which means commit.
  EXPECT_TRUE(queue->inTransaction(
      [](SqliteDatabase& db, bool&) { db.executeUpdate(QStringLiteral("insert into t values (5)")); }));
  std::int64_t n = -1;
  queue->inDatabase([&](SqliteDatabase& db) { n = countRows(db, QStringLiteral("t")); });
  // Just the row with id 5 remains, as row 1 went with the rollback.
  EXPECT_EQ(n, 1);
}

TEST_F(SqliteTest, QueueSerialisesCallersOnManyThreads) {
  auto queue = SqliteDatabaseQueue::open(path_);
  ASSERT_TRUE(queue);
  queue->inDatabase([](SqliteDatabase& db) {
    db.executeStatements(
        QStringLiteral("create table c (id integer primary key, n integer); insert into c values (1, 0)"));
  });
  constexpr int kThreads = 8;
  constexpr int kRounds = 200;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&queue, t] {
      for (int i = 0; i < kRounds; ++i) {
        // A read followed by a write loses increments unless the two never interleave with another caller.
        auto step = [](SqliteDatabase& db) {
          auto rs = db.executeQuery(QStringLiteral("select n from c where id = 1"));
          const auto n = rs && rs->next() ? rs->int64Value(0) : 0;
          // The result set is released first, so the read statement is finished before the same
          // connection updates the row.
          rs.reset();
          db.executeUpdate(QStringLiteral("update c set n = ? where id = 1"), {static_cast<long long>(n + 1)});
        };
        // Even threads use plain calls and odd ones transactions, because the two kinds must
        // exclude each other and not just their own sort.
        if (t % 2 == 0) {
          queue->inDatabase(step);
        } else {
          queue->inTransaction([&](SqliteDatabase& db, bool&) { step(db); });
        }
      }
    });
  }
  for (auto& th : threads) {
    th.join();
  }
  std::int64_t n = 0;
  queue->inDatabase([&](SqliteDatabase& db) {
    auto rs = db.executeQuery(QStringLiteral("select n from c"));
    n = rs && rs->next() ? rs->int64Value(0) : 0;
  });
  // 8 threads with 200 rounds each make 1600; a smaller number means lost increments.
  EXPECT_EQ(n, kThreads * kRounds);
}

TEST_F(SqliteTest, QueueRefusesReentrantAndClosedUse) {
  auto queue = SqliteDatabaseQueue::open(path_);
  ASSERT_TRUE(queue);
  // Both flags start at the value opposite to a wrong outcome or a skipped call: the inner work
  // must leave innerRan false, and the refusal must turn innerResult to false.
  bool innerRan = false;
  bool innerResult = true;
  ASSERT_TRUE(queue->inDatabase([&](SqliteDatabase&) {
    EXPECT_TRUE(queue->isCurrentThreadInside());
    // The thread already holds the queue, so waiting for its turn here would block forever; the
    // nested call has to return false at once.
    innerResult = queue->inDatabase([&](SqliteDatabase&) { innerRan = true; });
  }));
  EXPECT_FALSE(innerResult);
  EXPECT_FALSE(innerRan);
  EXPECT_FALSE(queue->isCurrentThreadInside());

  queue->close();
  EXPECT_FALSE(queue->isOpen());
  bool ran = false;
  // After close the call is refused without running the work, and the connection is not opened
  // anew.
  EXPECT_FALSE(queue->inDatabase([&](SqliteDatabase&) { ran = true; }));
  EXPECT_FALSE(ran);
}

TEST_F(SqliteTest, WriteAheadLogAndDataSurviveReopen) {
  {
    // The inner scope destroys the first queue, and with it the connection, before the file is
    // opened again.
    auto queue = SqliteDatabaseQueue::open(path_);
    ASSERT_TRUE(queue);
    queue->inDatabase([](SqliteDatabase& db) {
      auto rs = db.executeQuery(QStringLiteral("PRAGMA journal_mode"));
      ASSERT_TRUE(rs && rs->next());
      EXPECT_EQ(rs->stringValue(0), QStringLiteral("wal"));
      // The open query is released before the tables are changed on the same connection.
      rs.reset();
      ASSERT_TRUE(db.executeStatements(QStringLiteral("create table t (s); insert into t values ('kept')")));
    });
  }
  auto queue = SqliteDatabaseQueue::open(path_);
  ASSERT_TRUE(queue);
  QString s;
  queue->inDatabase([&](SqliteDatabase& db) {
    auto rs = db.executeQuery(QStringLiteral("select s from t"));
    s = rs && rs->next() ? rs->stringValue(0) : QString();
  });
  EXPECT_EQ(s, QStringLiteral("kept"));
}

// The log is copied into the file by a connection of its own beside the writer: the file takes the data while
// the queue is open, a reader of another connection sees every commit, and closing leaves no log behind.
TEST_F(SqliteTest, TheLogReachesTheFileBesideTheWriterAndIsGoneAfterClose) {
  auto queue = SqliteDatabaseQueue::open(path_);
  ASSERT_TRUE(queue);
  ASSERT_TRUE(queue->inDatabase(
      [](SqliteDatabase& db) { ASSERT_TRUE(db.executeStatements(QStringLiteral("create table t (b blob)"))); }));
  // The size is taken after the table exists, so the growth measured below comes from the inserted
  // rows.
  const qint64 empty = QFileInfo(path_).size();
  // About 3000 pages of log in 30 commits, past SQLite's usual checkpoint size several times.
  for (int i = 0; i < 30; ++i) {
    // One commit holds 25 blobs of 16,000 bytes, about 400,000 bytes; 30 commits make 750 rows and
    // some 12 million bytes.
    ASSERT_TRUE(queue->inTransaction([](SqliteDatabase& db, bool&) {
      for (int k = 0; k < 25; ++k) {
        ASSERT_TRUE(db.executeUpdate(QStringLiteral("insert into t values (randomblob(16000))")));
      }
    }));
  }
  // The log is copied while the test goes on, so the size is polled. Asking for 8 of the roughly
  // 12 million bytes leaves room for a tail still waiting in the log.
  const QDeadlineTimer deadline(30000);
  while (QFileInfo(path_).size() < empty + 8'000'000 && !deadline.hasExpired()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // The loop also ends when the deadline passes, so the size is checked once more to turn a
  // timeout into a failure.
  EXPECT_GE(QFileInfo(path_).size(), empty + 8'000'000);
  SqliteDatabase reader(path_);
  ASSERT_TRUE(reader.open());
  // The reader must count all 750 rows, whether they are in the file already or still in the log.
  EXPECT_EQ(countRows(reader, QStringLiteral("t")), 750);
  // SQLite removes the log when the last connection closes, so a reader left open here would keep
  // the -wal file in place.
  reader.close();

  queue->close();
  EXPECT_FALSE(QFileInfo::exists(path_ + QStringLiteral("-wal")));
  SqliteDatabase again(path_);
  ASSERT_TRUE(again.open());
  // With the log gone, these rows can come only from the database file itself.
  EXPECT_EQ(countRows(again, QStringLiteral("t")), 750);
}

TEST_F(SqliteTest, FreshConnectionPerCallKeepsDataButNotConnectionState) {
  // With this option the connection does not outlast a call: tables in the file carry over to the
  // next call, and whatever belongs to the connection does not.
  auto queue = SqliteDatabaseQueue::open(path_, {.writeAheadLog = false, .freshConnectionPerCall = true});
  ASSERT_TRUE(queue);
  queue->inDatabase([](SqliteDatabase& db) {
    ASSERT_TRUE(db.executeStatements(QStringLiteral("create table t (s); create temp table scratch (x)")));
    ASSERT_TRUE(db.executeUpdate(QStringLiteral("insert into t values (?)"), {"row"}));
  });
  queue->inDatabase([](SqliteDatabase& db) {
    EXPECT_EQ(countRows(db, QStringLiteral("t")), 1);
    EXPECT_EQ(countRows(db, QStringLiteral("scratch")), -1);  // the temp table went with the old connection
  });
  // SQLite creates a missing file but not missing directories, so opening fails and the queue is
  // null.
  EXPECT_FALSE(SqliteDatabaseQueue::open(dir_.filePath(QStringLiteral("no/such/dir/x.db"))));
}
