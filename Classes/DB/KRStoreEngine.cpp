/*
 * Keeps one SQLite store open for the signed-in account and moves row objects in and out of it
 * through a database queue. The path is worked out from the account, a missing or empty store is
 * seeded from the initial one, and the engine is then shared until it is closed. Writes turn a
 * row's set columns into bound values and a statement text; reads match result columns to fields
 * by name. Methods that take a database run inside a block already on the queue, while their
 * namesakes without one enter the queue themselves.
 */
#include "Classes/DB/KRStoreEngine.h"

#include "Classes/DB/KRStoreCatalogue.h"
#include "Classes/DB/KRStoreMigration.h"
#include "Classes/DB/KRStoreQuotes.h"
#include "Classes/DB/KRStoreUpgradeNotice.h"
#include "Classes/DB/rows/KRDraft.h"
#include "Classes/DB/rows/KRFavorite.h"
#include "Classes/DB/rows/KRInfo.h"
#include "Classes/DB/rows/KRNote.h"
#include "Classes/DB/rows/KRQuote.h"
#include "Classes/Model/KRRestUser.h"
#include "Classes/Model/KRUserInfo.h"
#include "Classes/shell/helpers/KRLogger.h"
#include "Classes/shell/helpers/NSDate+Extension.h"

#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Crypto.h"
#include "Platform/Foundation/DispatchQueue.h"
#include "Platform/Foundation/FileManager.h"
#include "Platform/Foundation/Sandbox.h"
#include "Platform/Foundation/SqliteDatabase.h"
#include "Platform/Foundation/SqliteTransaction.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <map>
#include <mutex>
#include <tuple>

namespace {

// Guards the shared engine pointer below, which shareInstance, closeDB and
// draftResourcesOfOtherStores use from whatever thread calls them.
std::mutex& singletonMutex() {
  static std::mutex m;
  return m;
}

std::shared_ptr<KRStoreEngine>& singleton() {
  static std::shared_ptr<KRStoreEngine> engine;
  return engine;
}

QString sha1(const QString& text) { return fnd::Crypto::sha1Hex(text.toUtf8()); }
QString md5(const QString& text) { return fnd::Crypto::md5Hex(text.toUtf8()); }

// Row text for the failure logs, in the form Class{id=5, resource=<null>}, so that a null column
// can be told from an empty text.
QString describe(const KRDBModel* row) {
  if (row == nullptr) {
    return QStringLiteral("(null)");
  }
  QStringList parts;
  for (const auto& [key, value] : row->attributes()) {
    parts << key + QLatin1Char('=') + (value.isNull() ? QStringLiteral("<null>") : value.toVariant().toString());
  }
  return row->className() + QLatin1Char('{') + parts.join(QStringLiteral(", ")) + QLatin1Char('}');
}

// Call it before another statement runs on the connection: SQLite keeps only the latest error.
QString errorText(const fnd::SqliteDatabase& db) {
  return QStringLiteral("%1 (%2)").arg(db.lastErrorMessage()).arg(db.lastErrorCode());
}

// The signed-in account as the store's file name needs it.
struct StoreAccount {
  QString userId;  // me's id as decimal text
  QString email;
  unsigned gender = 0;  // 1 male, 2 female
};

// Empty while nobody is validly signed in.
std::optional<StoreAccount> currentAccount() {
  const auto info = KRUserInfo::shareInfo();
  if (!info->isValidity() || !info->me()) {
    return std::nullopt;
  }
  const QJsonValue id = info->me()->id();
  // The id may be a JSON number or a string. Going through an integer prints 1234567 as it stands;
  // as a double it would become 1.23457e+06 and hash to another file name.
  return StoreAccount{id.isDouble() ? QString::number(id.toInteger()) : id.toString(), info->email(),
                        static_cast<unsigned>(info->gender())};
}

}  // namespace

KRStoreEngine::KRStoreEngine(QString path, std::shared_ptr<fnd::SqliteDatabaseQueue> queue)
    : dbFilePath_(std::move(path)), dbQueue_(std::move(queue)) {}

KRStoreEngine::~KRStoreEngine() {
  if (dbQueue_) {
    dbQueue_->close();
  }
}

QString KRStoreEngine::appVersion() { return fnd::Bundle::shortVersionString(); }

std::shared_ptr<KRInfo> KRStoreEngine::freshInfo(qint64 updateCount) {
  return KRInfo::initial(appVersion(), updateCount);
}

// Returns the engine already shared, or opens the current account's store. Null means that nobody
// is signed in or the file did not open; nothing is kept then, so the next call tries again. The
// account is looked at only while no engine is shared, so a change of account takes effect after
// closeDB. The lock covers the opening too, which keeps two threads from opening two queues on one
// file.
std::shared_ptr<KRStoreEngine> KRStoreEngine::shareInstance() {
  std::lock_guard lock(singletonMutex());
  if (singleton()) {
    return singleton();
  }
  const QString path = dbFilePath();
  if (path.isEmpty()) {
    return nullptr;
  }
  auto queue = fnd::SqliteDatabaseQueue::open(path);
  if (!queue) {
    KRLOG(4, "DB", QStringLiteral("%1"), QStringLiteral("cannot open %1").arg(path));
    return nullptr;
  }
  singleton().reset(new KRStoreEngine(path, std::move(queue)));
  return singleton();
}

// The bundled store comes first, then the one in the build's resources directory where that is
// compiled in; the path is empty when neither is found.
QString KRStoreEngine::originDatabasePath() {
  if (const auto bundled =
          fnd::Bundle::mainBundle().pathForResource(QStringLiteral("origin"), QStringLiteral("sqlite"))) {
    return *bundled;
  }
#ifdef KORRIN_BUILD_RESOURCES_DIR
  const QString built = QStringLiteral(KORRIN_BUILD_RESOURCES_DIR "/origin.sqlite");
  if (QFileInfo::exists(built)) {
    return built;
  }
#endif
  return {};
}

// Not a plain getter: besides working out the path it may rename, seed or create the file. The
// name is a hash of the user id and a fixed text, so it stays the same when the email or gender
// changes, which the former name did not. Empty when nobody is signed in.
QString KRStoreEngine::dbFilePath() {
  const std::optional<StoreAccount> account = currentAccount();
  if (!account) {
    KRLOG(4, "DB", QStringLiteral("%1"), QStringLiteral("userinfo is null"));
    return {};
  }
  const QString documents = fnd::Sandbox::documentsPath();
  const QString path = documents + QLatin1Char('/') + sha1(account->userId + sha1(QStringLiteral("velkrun")));
  const QString former =
      documents + QLatin1Char('/') + md5(QStringLiteral("/%1_%2").arg(account->email).arg(account->gender));

  // A store under the former name wins over one under the present name. QFile::rename does not
  // overwrite, so the target has to be removed first. Once renamed, the former name is gone and
  // later calls skip this step.
  if (QFileInfo::exists(former)) {
    QFile::remove(path);
    QFile::rename(former, path);
    // Older builds left the store readable by others; it holds the couple's data.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  }
  const QFileInfo info(path);
  if (info.exists()) {
    // A file of zero length, such as the fallback below leaves, holds no tables yet, so seeding is
    // tried again here.
    if (info.size() == 0) {
      fnd::FileManager::copyFileAtomically(originDatabasePath(), path, fnd::FileManager::Protection::OwnerOnly);
    }
    return path;
  }
  // The account's store is owner-only from its first byte; SQLite gives its -wal, -shm and -journal files the
  // same mode.
  fnd::Error error;
  if (!fnd::FileManager::copyFileAtomically(originDatabasePath(), path, fnd::FileManager::Protection::OwnerOnly,
                                            &error)) {
    KRLOG(4, "UI", QStringLiteral("%1"), error.localizedDescription());
    // Without the initial store SQLite would make the file with the process's usual rights: an empty
    // owner-only file is a new store to it, and keeps the mode.
    if (!QFileInfo::exists(path)) {
      fnd::FileManager::writeAtomically(path, QByteArray(), fnd::FileManager::Protection::OwnerOnly);
    }
  }
  return path;
}

// The file comes into being as a side effect of working out its path.
QString KRStoreEngine::createOriginDB() const { return dbFilePath(); }

// Collects the draft resources of the stores in the documents directory, leaving out the one that
// is open. It is all or nothing: one store that cannot be opened or read to its end gives nullopt,
// so a partial list is not taken for the full one. An empty list means that no drafts were found.
std::optional<QStringList> KRStoreEngine::draftResourcesOfOtherStores() {
  QString open;
  {
    std::lock_guard lock(singletonMutex());
    // Canonical paths compare equal however the directory was reached. With no shared engine this
    // stays empty and leaves out no store.
    if (singleton()) open = QFileInfo(singleton()->dbFilePath_).canonicalFilePath();
  }
  // Stores are named by a hex digest of their account (SHA-1 now, MD5 for a store an older build left).
  static const QRegularExpression kStoreName(QStringLiteral("^([0-9a-f]{40}|[0-9a-f]{32})$"));
  QStringList resources;
  const QDir documents(fnd::Sandbox::documentsPath());
  for (const QFileInfo& file : documents.entryInfoList(QDir::Files | QDir::NoSymLinks)) {
    // An empty file has no draft table, and querying it would fail the whole call.
    if (!kStoreName.match(file.fileName()).hasMatch() || file.canonicalFilePath() == open || file.size() == 0) {
      continue;
    }
    fnd::SqliteDatabase db(file.filePath());
    if (!db.open()) return std::nullopt;
    auto rows = db.executeQuery(QStringLiteral("SELECT `resource` FROM `draft`"));
    if (!rows) return std::nullopt;
    while (rows->next()) resources << rows->stringValue(0);
    // next() returns false at the end and on an error alike, so the error flag decides whether the
    // list is complete.
    const bool readAll = !rows->hasError();
    rows->close();
    if (!readAll) return std::nullopt;
  }
  return resources;
}

// The queue closes first, so holders of this engine get failed calls from then on. The shared
// pointer is dropped only if it still points here; closing an old engine must not discard a newer
// one. The reset may destroy this engine, so no member may be touched after it.
void KRStoreEngine::closeDB() {
  dbQueue_->close();
  std::lock_guard lock(singletonMutex());
  if (singleton().get() == this) {
    singleton().reset();
  }
}

// The block returns true to keep its changes and false to undo them; the queue's flag has the
// opposite sense, hence the negation.
bool KRStoreEngine::inTransaction(const std::function<bool(fnd::SqliteDatabase&)>& block) {
  return dbQueue_->inTransaction([&](fnd::SqliteDatabase& db, bool& rollback) { rollback = !block(db); });
}

// Like inTransaction, but in write-ahead log mode the commit does not wait for the disk. True only
// when the queue ran the block, the block returned true and the commit succeeded.
bool KRStoreEngine::inTransactionWithoutWaitingForDisk(const std::function<bool(fnd::SqliteDatabase&)>& block) {
  bool committed = false;
  const bool ran = dbQueue_->inDatabase([&](fnd::SqliteDatabase& db) {
    // With the write-ahead log a commit that is not synced can only be lost whole, together with every later one:
    // recovery stops at the first frame that did not reach the disk. Without it, skipping the sync could damage the
    // file, so the setting stays.
    std::optional<qint64> synchronous;
    if (auto mode = db.executeQuery(QStringLiteral("PRAGMA journal_mode"));
        mode && mode->next() && mode->stringValue(0).compare(QLatin1String("wal"), Qt::CaseInsensitive) == 0) {
      mode.reset();
      if (auto level = db.executeQuery(QStringLiteral("PRAGMA synchronous")); level && level->next()) {
        synchronous = level->int64Value(0);
      }
    }
    // Only a stricter level is lowered: 2 (FULL) or 3 (EXTRA) becomes 1 (NORMAL), while 0 and 1
    // stay as they are. SQLite refuses to change the level inside a transaction, so this comes
    // before one begins.
    const bool relaxed =
        synchronous && *synchronous > 1 && db.executeStatements(QStringLiteral("PRAGMA synchronous=1"));
    {
      fnd::SqliteTransaction transaction(db);
      if (transaction.isActive()) {
        if (block(db)) {
          committed = transaction.commit();
        } else {
          transaction.rollback();
        }
      }
    }
    if (relaxed) {
      db.executeStatements(QStringLiteral("PRAGMA synchronous=%1").arg(*synchronous));
    }
  });
  return ran && committed;
}

// ---- rows

struct KRStoreInsertShape {
  QString className;
  QString table;
  QStringList columns;
  // True only if the caller asked for an upsert and the row has a numeric id.
  bool upsert = false;
  QString sql;
  // Texts for several rows at once, by row count; under the shapes' lock.
  mutable std::map<size_t, QString> rowsSql;
};

namespace {

// Guards the cache of shapes and the texts that each shape gathers by row count; rows may be
// prepared on several threads at once.
std::mutex& shapesMutex() {
  static std::mutex m;
  return m;
}

}  // namespace

// Appends the row's set fields to the values in declaration order and returns the shape that lists
// its columns in the same order. Binding goes by position, so the two must stay in step and the
// buffer must come in empty. An undefined field is left out of the statement, while a null one is
// written. The id comes back undefined when the row has none.
const KRStoreInsertShape& KRStoreEngine::insertValues(const KRDBModel& row, bool upsert, bool utf8,
                                                      KRStoreValues& values, QJsonValue* id) {
  // Which columns are set picks the statement; its text is made once per shape and kept, so bulk writes
  // only bind values.
  const fnd::ClassInfo& cls = row.classInfo();
  const std::vector<fnd::FieldInfo>& fields = cls.fields();
  // Bit i stands for fields[i]: a row with fields 0 and 2 set gives 1 + 4 = 5, and rows with the
  // same mask share a statement.
  quint64 present = 0;
  values.reserve(fields.size());
  QJsonValue rowId(QJsonValue::Undefined);
  const auto take = [&](size_t i, const QJsonValue& value) {
    if (value.isUndefined()) {
      return;
    }
    present |= quint64{1} << i;
    values.push_back(utf8 ? fnd::SqliteValue::fromJsonAsUtf8(value) : fnd::SqliteValue::fromJson(value));
    if (fields[i].name == QLatin1StringView("id")) {
      rowId = value;
    }
  };
  // The bound of 64 matches the width of the mask; a shift by 64 or more would be undefined.
  for (size_t i = 0; i < fields.size() && i < 64; ++i) {
    // A field with a direct JSON accessor is read in place; the others go through get and count
    // only if they hold a JSON value.
    if (fields[i].json != nullptr) {
      take(i, *fields[i].json(row));
    } else if (const fnd::FieldValue v = fields[i].get(row); const auto* json = std::get_if<QJsonValue>(&v)) {
      take(i, *json);
    }
  }
  // Without a numeric id the row gets a plain insert, even when the caller asked for an upsert.
  const bool withUpsert = upsert && rowId.isDouble();
  if (id != nullptr) {
    *id = rowId;
  }

  using Key = std::tuple<const fnd::ClassInfo*, quint64, bool>;
  // Map nodes stay put: a shape outlives later insertions.
  static std::map<Key, KRStoreInsertShape> shapes;
  // Taken only after the values are gathered, so that threads wait for each other just for the
  // lookup and, once per shape, the making of its text.
  std::lock_guard lock(shapesMutex());
  const Key key{&cls, present, withUpsert};
  if (const auto it = shapes.find(key); it != shapes.end()) {
    return it->second;
  }
  KRStoreInsertShape shape;
  shape.className = cls.name();
  shape.table = KRDBStatements::tableOf(cls);
  for (size_t i = 0; i < fields.size() && i < 64; ++i) {
    if ((present & (quint64{1} << i)) != 0) {
      shape.columns << QString(fields[i].name);
    }
  }
  shape.upsert = withUpsert;
  shape.sql = KRDBStatements::insert(shape.table, shape.columns, withUpsert);
  return shapes.emplace(key, std::move(shape)).first->second;
}

bool KRStoreEngine::runInsert(fnd::SqliteDatabase& db, const QString& sql, const KRStoreValues& values,
                              const KRDBModel& row) {
  if (!db.executeUpdate(sql, values)) {
    KRLOG(4, "DB", QStringLiteral("%1"),
          QStringLiteral("%1 select failed %2 \n %3").arg(sql, describe(&row), errorText(db)));
    return false;
  }
  return true;
}

// Writes one row on a connection the caller already holds. newId is set only when the row came
// without an id; callers pass in an undefined value and read one still undefined as "the row had
// its own id".
bool KRStoreEngine::insertModel(fnd::SqliteDatabase& db, const KRDBModel& row, bool upsert, QJsonValue* newId) {
  // One buffer per writing thread: bulk writes would otherwise allocate it for every row.
  thread_local KRStoreValues values;
  values.clear();
  QJsonValue id;
  const bool ran = runInsert(db, insertValues(row, upsert, false, values, &id).sql, values, row);
  // The row's texts are not kept past the statement.
  values.clear();
  if (!ran) {
    return false;
  }
  // Must be read on this connection before the next insert, which would replace it.
  if (newId != nullptr && (id.isUndefined() || id.isNull())) {
    *newId = QJsonValue(static_cast<qint64>(db.lastInsertRowId()));
  }
  return true;
}

// Does the conversion, texts to UTF-8 included, ahead of the write, so that it need not take up
// time on the queue. The shape pointer stays valid because shapes are never erased from the cache.
KRStoreInsert KRStoreEngine::prepareInsert(const KRDBModel& row, bool upsert) {
  KRStoreInsert insert;
  insert.shape = &insertValues(row, upsert, true, insert.values, nullptr);
  return insert;
}

bool KRStoreEngine::insertModel(fnd::SqliteDatabase& db, const KRStoreInsert& insert) {
  if (insert.shape == nullptr) {
    return false;
  }
  if (!db.executeUpdate(insert.shape->sql, insert.values)) {
    // Named as a row is: its class and its set columns with their values.
    QStringList parts;
    for (qsizetype i = 0; i < insert.shape->columns.size() && i < static_cast<qsizetype>(insert.values.size()); ++i) {
      const fnd::SqliteValue& value = insert.values[static_cast<size_t>(i)];
      parts << insert.shape->columns[i] + QLatin1Char('=') +
                   (value.isNull() ? QStringLiteral("<null>") : value.toString());
    }
    KRLOG(4, "DB", QStringLiteral("%1"),
          QStringLiteral("%1 select failed %2{%3} \n %4")
              .arg(insert.shape->sql, insert.shape->className, parts.join(QStringLiteral(", ")), errorText(db)));
    return false;
  }
  return true;
}

// Writes up to kRowsPerStatement prepared rows of one shape with a single statement, their values
// laid row after row: 3 rows of 4 columns bind 12 values. No rows counts as success. Too many
// rows, no columns or mixed shapes give false before anything is written. Failures are not logged
// here, so the caller has to act on the result.
bool KRStoreEngine::insertModels(fnd::SqliteDatabase& db, const KRStoreInsert* const* inserts, size_t count) {
  if (count == 0) {
    return true;
  }
  const KRStoreInsertShape* shape = inserts[0]->shape;
  const size_t columns = inserts[0]->values.size();
  if (shape == nullptr || columns == 0 || count > kRowsPerStatement) {
    return false;
  }
  const QString* sql = nullptr;
  {
    std::lock_guard lock(shapesMutex());
    auto it = shape->rowsSql.find(count);
    if (it == shape->rowsSql.end()) {
      it = shape->rowsSql
               .emplace(count, KRDBStatements::insertRows(shape->table, shape->columns, shape->upsert,
                                                          static_cast<int>(count)))
               .first;
    }
    // The pointer outlives the lock: map nodes do not move, and a text is not changed once made.
    sql = &it->second;
  }
  // One buffer per writing thread; the values are shared copies (texts are not copied).
  thread_local KRStoreValues values;
  values.clear();
  values.reserve(columns * count);
  for (size_t i = 0; i < count; ++i) {
    // Each combination of class, set columns and upsert has one cached shape, so comparing
    // pointers is enough to know that the columns match in number and order.
    if (inserts[i]->shape != shape) {
      values.clear();
      return false;
    }
    values.insert(values.end(), inserts[i]->values.begin(), inserts[i]->values.end());
  }
  const bool ran = db.executeUpdate(*sql, values);
  values.clear();
  return ran;
}

bool KRStoreEngine::updateModel(fnd::SqliteDatabase& db, const KRDBModel& row) {
  QStringList columns;
  KRStoreValues values;
  QJsonValue id;
  for (const auto& [key, value] : row.attributes()) {
    // Held back so that it can be bound last, wherever it stands among the attributes.
    if (key == QLatin1String("id")) {
      id = value;
      continue;
    }
    columns << key;
    values.emplace_back(value);
  }
  // The id's placeholder comes last in the text.
  values.emplace_back(id);
  const QString sql = KRDBStatements::updateById(row.tableName(), columns);
  if (!db.executeUpdate(sql, values)) {
    KRLOG(4, "DB", QStringLiteral("%1"),
          QStringLiteral("%1 select failed %2 \n %3").arg(sql, describe(&row), errorText(db)));
    return false;
  }
  return true;
}

// Upserts a row that has a numeric id and inserts any other, then gives a row that had no id the
// one SQLite chose. False for a null row, a closed store or a failed statement.
bool KRStoreEngine::insertModel(const std::shared_ptr<KRDBModel>& row) {
  if (!row) {
    return false;
  }
  bool ok = false;
  QJsonValue newId(QJsonValue::Undefined);
  // Two results: ran tells whether the queue was open to run the block, ok whether the statement
  // worked.
  const bool ran = dbQueue_->inDatabase([&](fnd::SqliteDatabase& db) { ok = insertModel(db, *row, true, &newId); });
  if (!ran) {
    KRLOG(4, "DB", QStringLiteral("%1"),
          QStringLiteral("%1 select failed %2 \n store is closed").arg(row->getInsertSql(), describe(row.get())));
    return false;
  }
  if (ok && !newId.isUndefined()) {
    row->setRowId(newId);
  }
  return ok;
}

// Inserts the rows in one transaction, without the upsert of the single-row call. The rollback
// flag is left alone, so a row that fails is logged and the others are still kept. Null rows are
// skipped.
void KRStoreEngine::insertModels(const KRStoreRows& rows) {
  if (rows.empty()) {
    return;
  }
  dbQueue_->inTransaction([&](fnd::SqliteDatabase& db, bool&) {
    for (const auto& row : rows) {
      QJsonValue newId(QJsonValue::Undefined);
      if (row && insertModel(db, *row, false, &newId) && !newId.isUndefined()) {
        row->setRowId(newId);
      }
    }
  });
}

// A closed store also gives false, since the block that sets ok does not run.
bool KRStoreEngine::updateModel(const std::shared_ptr<KRDBModel>& row) {
  if (!row) {
    return false;
  }
  bool ok = false;
  dbQueue_->inDatabase([&](fnd::SqliteDatabase& db) { ok = updateModel(db, *row); });
  return ok;
}

void KRStoreEngine::updateModels(const KRStoreRows& rows) {
  if (rows.empty()) {
    return;
  }
  // As in insertModels, one failed row does not undo the others, because nothing asks for a
  // rollback.
  dbQueue_->inTransaction([&](fnd::SqliteDatabase& db, bool&) {
    for (const auto& row : rows) {
      if (row) {
        updateModel(db, *row);
      }
    }
  });
}

// Enters the queue for the overload below. When the store is closed that overload never runs, so
// the failure has to be flagged here; the flag is what tells a failed read from an empty result.
KRStoreRows KRStoreEngine::selectRows(const fnd::ClassInfo& cls, const KRStoreConstraint& c, bool onlyFirst,
                                      bool* failed) {
  KRStoreRows out;
  const bool ran =
      dbQueue_->inDatabase([&](fnd::SqliteDatabase& db) { out = selectRows(db, cls, c, onlyFirst, failed); });
  if (!ran) {
    KRLOG(4, "DB", QStringLiteral("%1 select failed \n store is closed"),
          KRDBStatements::constrained(KRDBStatements::Verb::Select, KRDBStatements::tableOf(cls), c.text));
    if (failed != nullptr) {
      *failed = true;
    }
  }
  return out;
}

// Builds one object per result row, or just the first. An error partway drops the rows already
// read and returns none with the flag set, so a partial list is not passed off as whole. Reading
// notes can also delete some, so this is not a pure read.
KRStoreRows KRStoreEngine::selectRows(fnd::SqliteDatabase& db, const fnd::ClassInfo& cls, const KRStoreConstraint& c,
                                      bool onlyFirst, bool* failed) {
  KRStoreRows out;
  const QString sql = KRDBStatements::constrained(KRDBStatements::Verb::Select, KRDBStatements::tableOf(cls), c.text);
  const auto fail = [&] {
    KRLOG(4, "DB", QStringLiteral("%1 select failed \n %2"), sql, errorText(db));
    if (failed != nullptr) {
      *failed = true;
    }
    return KRStoreRows();
  };
  if (failed != nullptr) {
    *failed = false;
  }
  auto rs = db.executeQuery(sql, c.values);
  if (!rs) {
    return fail();
  }
  // Each declared column read from the result column of its name; one the table lacks stays nil.
  const std::vector<fnd::FieldInfo>& fields = cls.fields();
  std::vector<int> columns;
  columns.reserve(fields.size());
  for (const fnd::FieldInfo& field : fields) {
    columns.push_back(rs->columnIndex(QString(field.name)));
  }
  while (rs->next()) {
    auto row = std::static_pointer_cast<KRDBModel>(cls.make());
    for (size_t i = 0; i < fields.size(); ++i) {
      if (columns[i] >= 0) {
        fields[i].set(*row, fnd::FieldValue(rs->value(columns[i]).toJson()));
      }
    }
    out.push_back(std::move(row));
    if (onlyFirst) {
      break;
    }
  }
  if (rs->hasError()) {
    return fail();
  }
  // Ends the read before the deletions below write on the same connection.
  rs.reset();
  // Comparing the class info's address settles the type, which makes the static cast in the loop
  // valid.
  if (&cls == &KRNote::staticClassInfo()) {
    // A note whose resource the service took away is still read (as an empty note) but not kept.
    for (const auto& row : out) {
      const auto& note = static_cast<const KRNote&>(*row);
      if (note.resource().isNull()) {
        deleteModel<KRNote>(db, KRStoreCatalogue::noteById(note.id()));
      }
    }
  }
  return out;
}

bool KRStoreEngine::runLogged(fnd::SqliteDatabase& db, const QString& sql, const KRStoreValues& values,
                              const char* what) {
  if (!db.executeUpdate(sql, values)) {
    KRLOG(4, "DB", QStringLiteral("%1 %2 failed \n %3"), sql, QLatin1String(what), errorText(db));
    return false;
  }
  return true;
}

bool KRStoreEngine::runUpdate(const QString& sql, const KRStoreValues& values, const char* what) {
  bool ok = false;
  const bool ran = dbQueue_->inDatabase([&](fnd::SqliteDatabase& db) { ok = runLogged(db, sql, values, what); });
  if (!ran) {
    KRLOG(4, "DB", QStringLiteral("%1 %2 failed \n store is closed"), sql, QLatin1String(what));
  }
  return ok;
}

// Nullopt keeps a failed count apart from a true zero, for callers that must not mistake one for
// the other.
std::optional<int> KRStoreEngine::selectCount(fnd::SqliteDatabase& db, const QString& sql,
                                              const KRStoreValues& values) {
  auto rs = db.executeQuery(sql, values);
  if (!rs || !rs->next()) {
    KRLOG(4, "DB", QStringLiteral("%1 select failed \n %2"), sql, errorText(db));
    return std::nullopt;
  }
  return static_cast<int>(rs->int64Value(0));
}

// Here a failed query or a closed store also counts as 0; the log is the only place that tells
// them apart.
int KRStoreEngine::selectCount(const QString& sql, const KRStoreValues& values) {
  std::optional<int> count;
  const bool ran = dbQueue_->inDatabase([&](fnd::SqliteDatabase& db) { count = selectCount(db, sql, values); });
  if (!ran) {
    KRLOG(4, "DB", QStringLiteral("%1 select failed \n store is closed"), sql);
  }
  return count.value_or(0);
}

// Removes notes and favorites together or not at all: if the notes cannot be deleted the favorites
// are not tried, and false rolls back. The other tables are left as they are.
bool KRStoreEngine::clearData() {
  QString error = QStringLiteral("store is closed");
  const bool ok = inTransaction([&](fnd::SqliteDatabase& db) {
    const bool cleared = deleteModel<KRNote>(db, {}) && deleteModel<KRFavorite>(db, {});
    // Taken inside the block, while the connection still has the message. The text set at the
    // start remains if the block never runs.
    error = errorText(db);
    return cleared;
  });
  if (!ok) {
    KRLOG(4, "DB", QStringLiteral("%1"), QStringLiteral("clear data failed \n %1").arg(error));
  }
  return ok;
}

// ---- typed queries

int KRStoreEngine::countOfNoteByDate(int day) {
  // The bounds are the timestamps of this day and of the next.
  return selectCountModel<KRNote>(KRStoreCatalogue::notesOfDay(NSDate_Extension::dateNumberToTimestamp(day),
                                                               NSDate_Extension::dateNumberToTimestamp(day + 1)));
}

int KRStoreEngine::indexOfNoteById(qint64 noteId) {
  // With ids 3, 7 and 9 stored, 7 gives 2 and 8 gives 0. A failed count gives 0 too.
  return selectCountModel<KRNote>(KRStoreCatalogue::notesUpToStoredId(noteId));
}

std::shared_ptr<KRQuote> KRStoreEngine::quoteWithDate(int day) { return KRStoreQuotes::quoteWithDate(*this, day); }

// ---- versions

void KRStoreEngine::migrationWithComplete(std::function<void()> complete) {
  // Three cases follow. With no info row the store is stamped with the running version; with an
  // equal or newer version only the draft columns are checked; an older store is upgraded in the
  // background. In the first two, complete runs on the calling thread before this returns; in the
  // third it runs later on the main queue.
  const auto info = selectOneModel<KRInfo>(KRStoreCatalogue::infoRow());
  if (!info) {
    insertModel(freshInfo());
    // The initial store's draft table may lack columns this program writes.
    (void)KRStoreMigration(*this, appVersion()).addMissingDraftColumns();
    if (complete) {
      complete();
    }
    return;
  }
  if (KRStoreMigration::compareVersions(info->version(), appVersion()) >= 0) {
    // A current version does not prove a current draft table: earlier builds stamped the same versions.
    (void)KRStoreMigration(*this, appVersion()).addMissingDraftColumns();
    if (complete) {
      complete();
    }
    return;
  }
  auto notice = KRStoreUpgradeNotice::begin();
  // The queued block holds this reference, so the engine outlives the upgrade even if closeDB
  // drops the shared pointer meanwhile. It needs an engine owned by a shared_ptr, as shareInstance
  // makes it.
  auto self = shared_from_this();
  fnd::DispatchQueue::globalQueue(fnd::DispatchQueue::Priority::High)
      ->async([self, notice, complete = std::move(complete)] {
        self->update();
        fnd::DispatchQueue::mainQueue()->async([notice, complete] {
          // Finished before complete runs, so the caller's next step starts with the notice
          // already ended.
          notice->finish();
          if (complete) {
            complete();
          }
        });
      });
}

void KRStoreEngine::update() { KRStoreMigration(*this, appVersion()).run(); }

// Replaces the store with a fresh one and carries over only the drafts. The order matters: drafts
// are read while the queue is open, files are deleted once it is closed, and missing draft columns
// are added before the drafts are written back.
void KRStoreEngine::rebuild() {
  const auto drafts = selectModel<KRDraft>();
  // Copied because closeDB may release the last reference to this engine, and dbFilePath_ with it.
  const QString path = dbFilePath_;
  closeDB();
  // The write-ahead log and its index belong to the old file and must not be left beside a new one
  // of the same name.
  for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")}) {
    if (QFileInfo::exists(path + suffix) && !QFile::remove(path + suffix)) {
      KRLOG(4, "DB", QStringLiteral("%1"), QStringLiteral("cannot delete %1").arg(path + suffix));
      return;
    }
  }
  // With the shared pointer cleared by closeDB, this works out the path again, finds no file there
  // and seeds a new store before opening it.
  const auto engine = shareInstance();
  if (!engine) {
    return;
  }
  (void)engine->createOriginDB();
  engine->insertModel(freshInfo());
  // The drafts come back with every column they had.
  (void)KRStoreMigration(*engine, appVersion()).addMissingDraftColumns();
  if (drafts) {
    // Drafts that were read with an id are inserted with that same id.
    engine->insertModels(KRStoreRows(drafts->begin(), drafts->end()));
  }
}
