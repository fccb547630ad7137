#pragma once

#include "Classes/DB/KRStoreConstraint.h"
#include "Classes/Model/KRDBModel.h"
#include "Classes/Model/KRDBStatements.h"

#include "Platform/Foundation/SqliteDatabase.h"
#include "Platform/Foundation/SqliteDatabaseQueue.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class KRInfo;
class KRQuote;

// Values for the "?" placeholders of a constraint, in order. Outside values only ever travel this way.
using KRStoreValues = fnd::SqlitePositionalParameters;
using KRStoreRows = std::vector<std::shared_ptr<KRDBModel>>;

// Which columns an insert sets, of which row class, and whether it upserts: inserts of one shape share their
// statements. Made once per shape and kept for the program's life.
struct KRStoreInsertShape;

// A row's insert made ahead of the store's queue (on any thread): its shape and its values, texts already in the
// UTF-8 form the statement binds, so the writer only binds and steps. It stands on its own: the row it was made
// from may be gone.
struct KRStoreInsert {
  const KRStoreInsertShape* shape = nullptr;
  KRStoreValues values;
};

// The couple's local database: one SQLite file per signed-in account. Every statement runs on the file's
// serial queue, on the caller's thread. Failures are logged and answered with false, empty or 0.
//
// Operations on a table take a constraint of KRStoreCatalogue: the text that follows the table name, with "?"
// placeholders, and the values that fill them. An empty constraint means every row.
class KRStoreEngine final : public std::enable_shared_from_this<KRStoreEngine> {
 public:
  // Empty while nobody is validly signed in; otherwise the engine of the signed-in account's file.
  [[nodiscard]] static std::shared_ptr<KRStoreEngine> shareInstance();
  // The account's database path after moving a file under the former name and copying the initial
  // database when needed; empty while nobody is validly signed in.
  [[nodiscard]] static QString dbFilePath();
  [[nodiscard]] QString createOriginDB() const;
  // The "resource" texts of the drafts of every account's store on this phone other than the open one (drafts
  // of different accounts may share a media file); empty when one of those stores cannot be read.
  [[nodiscard]] static std::optional<QStringList> draftResourcesOfOtherStores();
  // Where the initial database resource ("origin", "sqlite") lies; empty when there is none.
  [[nodiscard]] static QString originDatabasePath();

  // The running program's version, which the data version is compared with.
  [[nodiscard]] static QString appVersion();
  // The information row of a store that holds the running program's layout.
  [[nodiscard]] static std::shared_ptr<KRInfo> freshInfo(qint64 updateCount = 0);

  // Creates or upgrades the data version, then calls complete (at once, or on the main thread after an
  // upgrade on a background thread).
  void migrationWithComplete(std::function<void()> complete);
  // The versioned migrations, run where the caller is.
  void update();
  // Closes the store, makes the file again from the initial database and writes a fresh information row.
  // Drafts are carried over: they exist nowhere else.
  void rebuild();

  // Plain inserts in one transaction; a failing row is logged and skipped.
  void insertModels(const KRStoreRows& rows);
  void updateModels(const KRStoreRows& rows);
  // Upsert by id, atomic; a row without id learns the new row id.
  bool insertModel(const std::shared_ptr<KRDBModel>& row);
  bool updateModel(const std::shared_ptr<KRDBModel>& row);

  template <typename Row>
  bool updateModel(const KRStoreConstraint& c) {
    return runUpdate(KRDBStatements::constrained(KRDBStatements::Verb::Update, tableOf<Row>(), c.text), c.values,
                     "update");
  }
  template <typename Row>
  [[nodiscard]] std::shared_ptr<Row> selectOneModel(const KRStoreConstraint& c) {
    const auto rows = selectRows(Row::staticClassInfo(), c, true, nullptr);
    return rows.empty() ? nullptr : std::static_pointer_cast<Row>(rows.front());
  }
  // Empty (not an empty list) when nothing matched or the query failed; failed, when given, tells which.
  template <typename Row>
  [[nodiscard]] std::optional<std::vector<std::shared_ptr<Row>>> selectModel(const KRStoreConstraint& c = {},
                                                                             bool* failed = nullptr) {
    return rowsOf<Row>(selectRows(Row::staticClassInfo(), c, false, failed));
  }
  template <typename Row>
  [[nodiscard]] int selectCountModel(const KRStoreConstraint& c = {}) {
    return selectCount(KRDBStatements::constrained(KRDBStatements::Verb::Count, tableOf<Row>(), c.text), c.values);
  }
  // An empty constraint deletes every row of the table.
  template <typename Row>
  bool deleteModel(const KRStoreConstraint& c = {}) {
    return runUpdate(KRDBStatements::constrained(KRDBStatements::Verb::Delete, tableOf<Row>(), c.text), c.values,
                     "delete");
  }

  // Deletes every note and anniversary, both or neither.
  bool clearData();
  // Closes the queue and drops the singleton; an engine still held answers nothing afterwards.
  void closeDB();

  [[nodiscard]] int countOfNoteByDate(int day);
  [[nodiscard]] int indexOfNoteById(qint64 noteId);
  // The stored quote of the day, or at once a quote from the resource while the service is asked.
  [[nodiscard]] std::shared_ptr<KRQuote> quoteWithDate(int day);

  // Several statements on the store's queue as one transaction, for callers that must write together (the
  // synchronisation, the migrations). The block returns false to roll everything back. Inside the block only
  // the operations below that take the connection may be used: the queue is not re-entrant.
  bool inTransaction(const std::function<bool(fnd::SqliteDatabase&)>& block);
  // The same, but the commit does not wait for the disk (with the write-ahead log only; otherwise it waits as
  // above). After a power cut the store may come back without this transaction and those after it, never with
  // part of one; the next transaction that waits for the disk makes it durable too. For bulk writes of what can be
  // fetched again, whose last transaction waits.
  bool inTransactionWithoutWaitingForDisk(const std::function<bool(fnd::SqliteDatabase&)>& block);
  bool insertModel(fnd::SqliteDatabase& db, const KRDBModel& row, bool upsert, QJsonValue* newId = nullptr);
  // The same insert in two steps: made anywhere, run inside the block (a failure is logged with its values).
  [[nodiscard]] static KRStoreInsert prepareInsert(const KRDBModel& row, bool upsert);
  bool insertModel(fnd::SqliteDatabase& db, const KRStoreInsert& insert);
  // Up to kRowsPerStatement inserts of one shape as one statement, for bulk writes: a statement costs more than
  // a row. All of them or, when the store refuses one, none; the failure is left to the caller (it is not logged).
  static constexpr size_t kRowsPerStatement = 32;
  bool insertModels(fnd::SqliteDatabase& db, const KRStoreInsert* const* inserts, size_t count);
  bool updateModel(fnd::SqliteDatabase& db, const KRDBModel& row);
  template <typename Row>
  [[nodiscard]] std::optional<std::vector<std::shared_ptr<Row>>> selectModel(fnd::SqliteDatabase& db,
                                                                             const KRStoreConstraint& c,
                                                                             bool* failed = nullptr) {
    return rowsOf<Row>(selectRows(db, Row::staticClassInfo(), c, false, failed));
  }
  template <typename Row>
  [[nodiscard]] std::optional<int> selectCountModel(fnd::SqliteDatabase& db, const KRStoreConstraint& c) {
    return selectCount(db, KRDBStatements::constrained(KRDBStatements::Verb::Count, tableOf<Row>(), c.text), c.values);
  }
  template <typename Row>
  bool deleteModel(fnd::SqliteDatabase& db, const KRStoreConstraint& c) {
    return runLogged(db, KRDBStatements::constrained(KRDBStatements::Verb::Delete, tableOf<Row>(), c.text), c.values,
                     "delete");
  }

  [[nodiscard]] const QString& filePath() const { return dbFilePath_; }
  ~KRStoreEngine();

 private:
  explicit KRStoreEngine(QString path, std::shared_ptr<fnd::SqliteDatabaseQueue> queue);

  template <typename Row>
  static const QString& tableOf() {
    static const QString table = KRDBStatements::tableOf(Row::staticClassInfo());
    return table;
  }
  template <typename Row>
  static std::optional<std::vector<std::shared_ptr<Row>>> rowsOf(const KRStoreRows& rows) {
    if (rows.empty()) {
      return std::nullopt;
    }
    std::vector<std::shared_ptr<Row>> out;
    out.reserve(rows.size());
    for (const auto& r : rows) {
      out.push_back(std::static_pointer_cast<Row>(r));
    }
    return out;
  }

  KRStoreRows selectRows(const fnd::ClassInfo& cls, const KRStoreConstraint& c, bool onlyFirst, bool* failed);
  KRStoreRows selectRows(fnd::SqliteDatabase& db, const fnd::ClassInfo& cls, const KRStoreConstraint& c, bool onlyFirst,
                         bool* failed);
  // An update or delete statement on the queue; what names it in the log.
  bool runUpdate(const QString& sql, const KRStoreValues& values, const char* what);
  // The first column of a one-row query as a number; 0 (logged) when the query fails.
  int selectCount(const QString& sql, const KRStoreValues& values);
  static std::optional<int> selectCount(fnd::SqliteDatabase& db, const QString& sql, const KRStoreValues& values);
  // Runs one statement; a failure is logged as "<sql> <what> failed".
  static bool runLogged(fnd::SqliteDatabase& db, const QString& sql, const KRStoreValues& values, const char* what);

  // The row's set columns into `values` (texts as UTF-8 when asked) and the shape of its insert.
  static const KRStoreInsertShape& insertValues(const KRDBModel& row, bool upsert, bool utf8, KRStoreValues& values,
                                                QJsonValue* id);
  static bool runInsert(fnd::SqliteDatabase& db, const QString& sql, const KRStoreValues& values, const KRDBModel& row);

  QString dbFilePath_;
  std::shared_ptr<fnd::SqliteDatabaseQueue> dbQueue_;
};
