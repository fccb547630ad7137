#pragma once

#include "Classes/DB/KRStoreConstraint.h"
#include "Classes/DB/KRStoreHooks.h"
#include "Classes/Model/KRDBModel.h"

#include "Platform/Foundation/SqliteDatabase.h"
#include "Platform/Foundation/SqliteDatabaseQueue.h"

#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <tuple>
#include <vector>

class KRQuote;

// Values for the "?" placeholders of a constraint, in order. Outside values only ever travel this way.
using KRStoreValues = fnd::SqlitePositionalParameters;
using KRStoreRows = std::vector<std::shared_ptr<KRDBModel>>;

// The couple's local database: one SQLite file per signed-in account. Every statement runs on the file's
// serial queue, on the caller's thread. Failures are logged and answered with false, empty or 0.
//
// A constraint is the text that follows the table name ("where id = ?", "order by id asc limit ?"); it
// carries "?" placeholders only, and its values come separately.
class KRStoreEngine final : public std::enable_shared_from_this<KRStoreEngine> {
 public:
  // Empty while nobody is validly signed in; otherwise the engine of the signed-in account's file.
  [[nodiscard]] static std::shared_ptr<KRStoreEngine> shareInstance();
  // The account's database path after moving a file under the former name and copying the initial
  // database when needed; empty while nobody is validly signed in.
  [[nodiscard]] static QString dbFilePath();
  [[nodiscard]] QString createOriginDB() const;
  // Where the initial database resource ("origin", "sqlite") lies; empty when there is none.
  [[nodiscard]] static QString originDatabasePath();

  static void setHooks(KRStoreHooks hooks);
  [[nodiscard]] static KRStoreHooks hooks();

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
  bool updateModel(const QString& constraint, const KRStoreValues& values = {}) {
    return updateTable(tableOf(Row::staticClassInfo()), constraint, values);
  }
  template <typename Row>
  [[nodiscard]] std::shared_ptr<Row> selectOneModel(const QString& constraint, const KRStoreValues& values = {}) {
    const auto rows = selectRows(Row::staticClassInfo(), constraint, values, true);
    return rows.empty() ? nullptr : std::static_pointer_cast<Row>(rows.front());
  }
  // Empty (not an empty list) when nothing matched or the query failed.
  template <typename Row>
  [[nodiscard]] std::optional<std::vector<std::shared_ptr<Row>>> selectModel(const QString& constraint = {},
                                                                             const KRStoreValues& values = {}) {
    const auto rows = selectRows(Row::staticClassInfo(), constraint, values, false);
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
  template <typename Row>
  [[nodiscard]] int selectCountModel(const QString& constraint = {}, const KRStoreValues& values = {}) {
    return countTable(tableOf(Row::staticClassInfo()), constraint, values);
  }
  // An empty constraint deletes every row of the table.
  template <typename Row>
  bool deleteModel(const QString& constraint = {}, const KRStoreValues& values = {}) {
    return deleteFromTable(tableOf(Row::staticClassInfo()), constraint, values);
  }

  // The same operations with a constraint of the catalogue.
  template <typename Row>
  bool updateModel(const KRStoreConstraint& c) {
    return updateModel<Row>(c.text, c.values);
  }
  template <typename Row>
  [[nodiscard]] std::shared_ptr<Row> selectOneModel(const KRStoreConstraint& c) {
    return selectOneModel<Row>(c.text, c.values);
  }
  template <typename Row>
  [[nodiscard]] std::optional<std::vector<std::shared_ptr<Row>>> selectModel(const KRStoreConstraint& c) {
    return selectModel<Row>(c.text, c.values);
  }
  template <typename Row>
  [[nodiscard]] int selectCountModel(const KRStoreConstraint& c) {
    return selectCountModel<Row>(c.text, c.values);
  }
  template <typename Row>
  bool deleteModel(const KRStoreConstraint& c) {
    return deleteModel<Row>(c.text, c.values);
  }

  // Deletes every note and anniversary, both or neither.
  bool clearData();
  // Closes the queue and drops the singleton; an engine still held answers nothing afterwards.
  void closeDB();

  [[nodiscard]] int countOfNoteByDate(int day);
  [[nodiscard]] int indexOfNoteById(qint64 noteId);
  // The stored quote of the day, or at once a quote from the resource while the service is asked.
  [[nodiscard]] std::shared_ptr<KRQuote> quoteWithDate(int day);
  // Stores quotes[k] for day + k where that day has none yet.
  void fillQuoteGaps(int day, const QJsonArray& quotes);

  // Several statements on the store's queue as one transaction, for callers that must write together
  // (the synchronisation). The block returns false to roll everything back.
  bool inTransaction(const std::function<bool(fnd::SqliteDatabase&)>& block);
  bool insertModel(fnd::SqliteDatabase& db, const KRDBModel& row, bool upsert, QJsonValue* newId = nullptr);
  bool deleteFromTable(fnd::SqliteDatabase& db, const QString& table, const QString& constraint,
                       const KRStoreValues& values);

  [[nodiscard]] const QString& filePath() const { return dbFilePath_; }
  // The table of a row class: its name without the two-letter prefix, lower-cased.
  [[nodiscard]] static QString tableOf(const fnd::ClassInfo& cls) { return cls.name().mid(2).toLower(); }
  ~KRStoreEngine();

 private:
  explicit KRStoreEngine(QString path, std::shared_ptr<fnd::SqliteDatabaseQueue> queue);

  KRStoreRows selectRows(const fnd::ClassInfo& cls, const QString& constraint, const KRStoreValues& values,
                         bool onlyFirst);
  bool updateTable(const QString& table, const QString& constraint, const KRStoreValues& values);
  int countTable(const QString& table, const QString& constraint, const KRStoreValues& values);
  // The first column of a one-row query as a number; 0 (logged) when the query fails.
  int selectCount(const QString& sql, const KRStoreValues& values);
  bool deleteFromTable(const QString& table, const QString& constraint, const KRStoreValues& values);
  bool runMigrationStep(const QString& version, const std::function<bool(fnd::SqliteDatabase&)>& step);

  // Insert texts by row class, set columns and upsert; kept for the engine's life.
  const QString& insertStatement(const fnd::ClassInfo& cls, quint64 present, bool upsert);
  using StatementKey = std::tuple<const fnd::ClassInfo*, quint64, bool>;

  QString dbFilePath_;
  std::shared_ptr<fnd::SqliteDatabaseQueue> dbQueue_;
  std::mutex statementsMutex_;
  std::map<StatementKey, QString> insertStatements_;
};
