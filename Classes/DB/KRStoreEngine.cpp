#include "Classes/DB/KRStoreEngine.h"

#include "Classes/DB/KRDraft.h"
#include "Classes/DB/KRInfo.h"
#include "Classes/DB/KRNote.h"
#include "Classes/DB/KRQuote.h"
#include "Classes/DB/KRStoreMigration.h"
#include "Classes/Http/KRHttpApi.h"
#include "Classes/Model/KRRestNote.h"
#include "Classes/Model/KRRestUser.h"
#include "Classes/Model/KRUserInfo.h"
#include "Classes/shell/KRLogger.h"
#include "Classes/shell/KRToast.h"
#include "Classes/shell/NSDate+Extension.h"

#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/DispatchQueue.h"
#include "Platform/Foundation/FileManager.h"
#include "Platform/Foundation/PropertyList.h"
#include "Platform/Foundation/Sandbox.h"
#include "Platform/Foundation/SqliteTransaction.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QMetaObject>
#include <QRandomGenerator>

#include <mutex>

namespace {

std::mutex& singletonMutex() {
  static std::mutex m;
  return m;
}

std::shared_ptr<KRStoreEngine>& singleton() {
  static std::shared_ptr<KRStoreEngine> engine;
  return engine;
}

std::mutex& hooksMutex() {
  static std::mutex m;
  return m;
}

KRStoreHooks& hooksStorage() {
  static KRStoreHooks h;
  return h;
}

QString hexDigest(const QString& text, QCryptographicHash::Algorithm algorithm) {
  return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), algorithm).toHex());
}

// The statement head, one blank and the constraint; an empty constraint leaves the trailing blank.
QString withConstraint(const QString& head, const QString& constraint) { return head + QLatin1Char(' ') + constraint; }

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

QString errorText(const fnd::SqliteDatabase& db) {
  return QStringLiteral("%1 (%2)").arg(db.lastErrorMessage()).arg(db.lastErrorCode());
}

// The fallback quotes: the resource "quotes" of type "plist", an array of texts, read anew on each call.
QStringList resourceQuotes() {
  const auto path = fnd::Bundle::mainBundle().pathForResource(QStringLiteral("quotes"), QStringLiteral("plist"));
  if (!path) {
    return {};
  }
  QStringList out;
  for (const QVariant& v : fnd::PropertyList::readFile(*path).value_or(QVariant()).toList()) {
    if (v.typeId() == QMetaType::QString) {
      out << v.toString();
    }
  }
  return out;
}

// The signed-in account, from the session unless a test put its own in.
std::optional<KRStoreAccount> currentAccount(const KRStoreHooks& h) {
  if (h.account) {
    return h.account();
  }
  const auto info = KRUserInfo::shareInfo();
  if (!info->isValidity() || !info->me()) {
    return std::nullopt;
  }
  const QJsonValue id = info->me()->id();
  return KRStoreAccount{id.isDouble() ? QString::number(id.toInteger()) : id.toString(), info->email(),
                        static_cast<unsigned>(info->gender())};
}

void statusToast(const KRStoreHooks& h, const QString& text) {
  h.showStatusToast ? h.showStatusToast(text) : KRToast::showStatusWithString(text);
}

void successToast(const KRStoreHooks& h, const QString& text) {
  h.showSuccessToast ? h.showSuccessToast(text) : KRToast::showSuccessWithString(text);
}

void fetchQuotes(const KRStoreHooks& h, const QString& date, int count, std::function<void(const QJsonArray&)> done) {
  if (h.fetchQuotes) {
    h.fetchQuotes(date, count, std::move(done));
    return;
  }
  // A failed request leaves the store as it is; the next call for the day asks again.
  KRHttpApi::apiQuoteCollectionWithData(QJsonObject{{"date", date}, {"count", QString::number(count)}})
      ->requestWithSuccess(
          [done](const QJsonValue& data) { done(data.toObject().value(QStringLiteral("quotes")).toArray()); },
          [](const fnd::Error&, const std::optional<QJsonValue>&, bool*) {});
}

QString appVersion(const KRStoreHooks& h) { return h.appVersion ? h.appVersion() : fnd::Bundle::shortVersionString(); }

QString trimLineBreaks(const QString& text) {
  qsizetype begin = 0;
  qsizetype end = text.size();
  const auto isBreak = [](QChar c) { return c == QLatin1Char('\n') || c == QLatin1Char('\r'); };
  while (begin < end && isBreak(text[begin])) {
    ++begin;
  }
  while (end > begin && isBreak(text[end - 1])) {
    --end;
  }
  return text.mid(begin, end - begin);
}

}  // namespace

KRStoreEngine::KRStoreEngine(QString path, std::shared_ptr<fnd::SqliteDatabaseQueue> queue)
    : dbFilePath_(std::move(path)), dbQueue_(std::move(queue)) {}

KRStoreEngine::~KRStoreEngine() {
  if (dbQueue_) {
    dbQueue_->close();
  }
}

void KRStoreEngine::setHooks(KRStoreHooks hooks) {
  std::lock_guard lock(hooksMutex());
  hooksStorage() = std::move(hooks);
}

KRStoreHooks KRStoreEngine::hooks() {
  std::lock_guard lock(hooksMutex());
  return hooksStorage();
}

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
  // A note row found with a null resource is dropped when the note model reads it.
  static std::once_flag handlerInstalled;
  std::call_once(handlerInstalled, [] {
    KRRestNote::setNullResourceRowHandler([](const QJsonValue& rowId) {
      if (auto engine = shareInstance()) {
        engine->deleteModel<KRNote>(QStringLiteral("where id = ?"), {rowId.toInteger()});
      }
    });
  });
  return singleton();
}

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

QString KRStoreEngine::dbFilePath() {
  const KRStoreHooks h = hooks();
  const std::optional<KRStoreAccount> account = currentAccount(h);
  if (!account) {
    KRLOG(4, "DB", QStringLiteral("%1"), QStringLiteral("userinfo is null"));
    return {};
  }
  const QString documents = fnd::Sandbox::documentsPath();
  const QString salt = hexDigest(QStringLiteral("velkrun"), QCryptographicHash::Sha1);
  const QString path = documents + QLatin1Char('/') + hexDigest(account->userId + salt, QCryptographicHash::Sha1);
  const QString former =
      documents + QLatin1Char('/') +
      hexDigest(QStringLiteral("/%1_%2").arg(account->email).arg(account->gender), QCryptographicHash::Md5);

  if (QFileInfo::exists(former)) {
    QFile::remove(path);
    QFile::rename(former, path);
  }
  const QFileInfo info(path);
  if (info.exists()) {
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
  }
  return path;
}

QString KRStoreEngine::createOriginDB() const { return dbFilePath(); }

void KRStoreEngine::closeDB() {
  dbQueue_->close();
  std::lock_guard lock(singletonMutex());
  if (singleton().get() == this) {
    singleton().reset();
  }
}

bool KRStoreEngine::inTransaction(const std::function<bool(fnd::SqliteDatabase&)>& block) {
  return dbQueue_->inTransaction([&](fnd::SqliteDatabase& db, bool& rollback) { rollback = !block(db); });
}

// ---- rows

bool KRStoreEngine::insertModel(fnd::SqliteDatabase& db, const KRDBModel& row, bool upsert, QJsonValue* newId) {
  // Which columns are set picks the statement; its text is made once per shape and kept, so bulk writes
  // only bind values.
  const fnd::ClassInfo& cls = row.classInfo();
  const std::vector<fnd::FieldInfo>& fields = cls.fields();
  quint64 present = 0;
  KRStoreValues values;
  values.reserve(fields.size());
  QJsonValue id(QJsonValue::Undefined);
  for (size_t i = 0; i < fields.size() && i < 64; ++i) {
    const fnd::FieldValue v = fields[i].get(row);
    const auto* json = std::get_if<QJsonValue>(&v);
    if (json == nullptr || json->isUndefined()) {
      continue;
    }
    present |= quint64{1} << i;
    values.emplace_back(*json);
    if (fields[i].name == QLatin1StringView("id")) {
      id = *json;
    }
  }
  const bool withUpsert = upsert && id.isDouble();
  const QString& sql = insertStatement(cls, present, withUpsert);
  if (!db.executeUpdate(sql, values)) {
    KRLOG(4, "DB", QStringLiteral("%1"),
          QStringLiteral("%1 select failed %2 \n %3").arg(sql, describe(&row), errorText(db)));
    return false;
  }
  if (newId != nullptr && (id.isUndefined() || id.isNull())) {
    *newId = QJsonValue(static_cast<qint64>(db.lastInsertRowId()));
  }
  return true;
}

const QString& KRStoreEngine::insertStatement(const fnd::ClassInfo& cls, quint64 present, bool upsert) {
  std::lock_guard lock(statementsMutex_);
  const StatementKey key{&cls, present, upsert};
  if (const auto it = insertStatements_.find(key); it != insertStatements_.end()) {
    return it->second;
  }
  QStringList keys;
  QStringList params;
  QStringList updates;
  const std::vector<fnd::FieldInfo>& fields = cls.fields();
  for (size_t i = 0; i < fields.size() && i < 64; ++i) {
    if ((present & (quint64{1} << i)) == 0) {
      continue;
    }
    const QString name(fields[i].name);
    keys << name;
    params << QLatin1Char(':') + name;
    if (name != QLatin1String("id")) {
      updates << name + QStringLiteral("=excluded.") + name;
    }
  }
  const QString table = tableOf(cls);
  // A row with nothing set still makes a row (and learns its id).
  QString sql = keys.isEmpty() ? QStringLiteral("insert into %1 default values").arg(table)
                               : QStringLiteral("insert into %1 (%2) values(%3)")
                                     .arg(table, keys.join(QStringLiteral(", ")), params.join(QStringLiteral(", ")));
  if (upsert) {
    sql += updates.isEmpty() ? QStringLiteral(" on conflict(id) do nothing")
                             : QStringLiteral(" on conflict(id) do update set ") + updates.join(QStringLiteral(", "));
  }
  return insertStatements_.emplace(key, std::move(sql)).first->second;
}

namespace {

bool updateRow(fnd::SqliteDatabase& db, const KRDBModel& row) {
  QString sets;
  KRStoreValues values;
  QJsonValue id;
  for (const auto& [key, value] : row.attributes()) {
    if (key == QLatin1String("id")) {
      id = value;
      continue;
    }
    sets += (sets.isEmpty() ? QString() : QStringLiteral(", ")) + key + QStringLiteral("=:") + key;
    values.emplace_back(value);
  }
  values.emplace_back(id);
  const QString sql = QStringLiteral("update %1 set %2 where id=:id").arg(row.tableName(), sets);
  if (!db.executeUpdate(sql, values)) {
    KRLOG(4, "DB", QStringLiteral("%1"),
          QStringLiteral("%1 select failed %2 \n %3").arg(sql, describe(&row), errorText(db)));
    return false;
  }
  return true;
}

}  // namespace

bool KRStoreEngine::insertModel(const std::shared_ptr<KRDBModel>& row) {
  if (!row) {
    return false;
  }
  bool ok = false;
  QJsonValue newId(QJsonValue::Undefined);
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

bool KRStoreEngine::updateModel(const std::shared_ptr<KRDBModel>& row) {
  if (!row) {
    return false;
  }
  bool ok = false;
  dbQueue_->inDatabase([&](fnd::SqliteDatabase& db) { ok = updateRow(db, *row); });
  return ok;
}

void KRStoreEngine::updateModels(const KRStoreRows& rows) {
  if (rows.empty()) {
    return;
  }
  dbQueue_->inTransaction([&](fnd::SqliteDatabase& db, bool&) {
    for (const auto& row : rows) {
      if (row) {
        updateRow(db, *row);
      }
    }
  });
}

KRStoreRows KRStoreEngine::selectRows(const fnd::ClassInfo& cls, const QString& constraint, const KRStoreValues& values,
                                      bool onlyFirst) {
  KRStoreRows out;
  const QString sql = withConstraint(QStringLiteral("select * from ") + tableOf(cls), constraint);
  bool failed = false;
  QString error = QStringLiteral("store is closed");
  const bool ran = dbQueue_->inDatabase([&](fnd::SqliteDatabase& db) {
    auto rs = db.executeQuery(sql, values);
    if (!rs) {
      failed = true;
      error = errorText(db);
      return;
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
      failed = true;
      error = errorText(db);
      out.clear();
    }
  });
  if (!ran || failed) {
    KRLOG(4, "DB", QStringLiteral("%1 select failed \n %2"), sql, error);
  }
  return out;
}

bool KRStoreEngine::updateTable(const QString& table, const QString& constraint, const KRStoreValues& values) {
  const QString sql = withConstraint(QStringLiteral("update ") + table, constraint);
  bool ok = false;
  QString error = QStringLiteral("store is closed");
  dbQueue_->inDatabase([&](fnd::SqliteDatabase& db) {
    ok = db.executeUpdate(sql, values);
    error = errorText(db);
  });
  if (!ok) {
    KRLOG(4, "DB", QStringLiteral("%1"), QStringLiteral("%1 update failed \n %2").arg(sql, error));
  }
  return ok;
}

int KRStoreEngine::selectCount(const QString& sql, const KRStoreValues& values) {
  int count = 0;
  bool ok = false;
  QString error = QStringLiteral("store is closed");
  dbQueue_->inDatabase([&](fnd::SqliteDatabase& db) {
    auto rs = db.executeQuery(sql, values);
    if (rs && rs->next()) {
      count = static_cast<int>(rs->int64Value(0));
      ok = true;
    }
    error = errorText(db);
  });
  if (!ok) {
    KRLOG(4, "DB", QStringLiteral("%1"), QStringLiteral("%1 select failed \n %2").arg(sql, error));
  }
  return count;
}

int KRStoreEngine::countTable(const QString& table, const QString& constraint, const KRStoreValues& values) {
  const QString sql = withConstraint(QStringLiteral("select count(*) from ") + table, constraint);
  return selectCount(sql, values);
}

bool KRStoreEngine::deleteFromTable(fnd::SqliteDatabase& db, const QString& table, const QString& constraint,
                                    const KRStoreValues& values) {
  const QString sql = withConstraint(QStringLiteral("delete from ") + table, constraint);
  if (!db.executeUpdate(sql, values)) {
    KRLOG(4, "DB", QStringLiteral("%1"), QStringLiteral("%1 delete failed \n %2").arg(sql, errorText(db)));
    return false;
  }
  return true;
}

bool KRStoreEngine::deleteFromTable(const QString& table, const QString& constraint, const KRStoreValues& values) {
  bool ok = false;
  const bool ran =
      dbQueue_->inDatabase([&](fnd::SqliteDatabase& db) { ok = deleteFromTable(db, table, constraint, values); });
  if (!ran) {
    KRLOG(4, "DB", QStringLiteral("%1"), QStringLiteral("delete from %1 failed \n store is closed").arg(table));
  }
  return ok;
}

bool KRStoreEngine::clearData() {
  QString error = QStringLiteral("store is closed");
  const bool ok = dbQueue_->inTransaction([&](fnd::SqliteDatabase& db, bool& rollback) {
    rollback = !db.executeUpdate(QStringLiteral("delete from note")) ||
               !db.executeUpdate(QStringLiteral("delete from favorite"));
    error = errorText(db);
  });
  if (!ok) {
    KRLOG(4, "DB", QStringLiteral("%1"), QStringLiteral("clear data failed \n %1").arg(error));
  }
  return ok;
}

// ---- typed queries

int KRStoreEngine::countOfNoteByDate(int day) {
  const qint64 start = NSDate_Extension::dateNumberToTimestamp(day);
  const qint64 end = NSDate_Extension::dateNumberToTimestamp(day + 1);
  const QString sql =
      QStringLiteral("select count(*) from note where event_happen_datetime >= ? and event_happen_datetime < ?");
  return selectCount(sql, {start, end});
}

int KRStoreEngine::indexOfNoteById(qint64 noteId) {
  // The 1-based position among ascending ids: the number of ids up to it, when it is stored at all.
  const QString sql = QStringLiteral(
      "select case when exists(select 1 from note where id = ?1) then (select count(*) from note where id <= ?1) "
      "else 0 end");
  return selectCount(sql, {noteId});
}

std::shared_ptr<KRQuote> KRStoreEngine::quoteWithDate(int day) {
  if (auto stored = selectOneModel<KRQuote>(QStringLiteral("where date = ?"), {day})) {
    stored->setContent(trimLineBreaks(stored->content().toString()));
    return stored;
  }
  std::weak_ptr<KRStoreEngine> weak = weak_from_this();
  fetchQuotes(hooks(), NSDate_Extension::getDateString(NSDate_Extension::dateFromNumber(day)), 5,
              [weak, day](const QJsonArray& quotes) {
                fnd::DispatchQueue::globalQueue(fnd::DispatchQueue::Priority::Background)->async([weak, day, quotes] {
                  if (auto self = weak.lock()) {
                    self->fillQuoteGaps(day, quotes);
                  }
                });
              });
  auto quote = std::make_shared<KRQuote>();
  quote->setDate(day);
  const QStringList texts = resourceQuotes();
  if (texts.isEmpty()) {
    quote->setContent(
        QStringLiteral("我颠覆了我的世界，只是为了适应你，如果你知道以前的我，你就知道我为你改变了多少。"));
  } else {
    const quint32 pick = QRandomGenerator::global()->generate() % static_cast<quint32>(texts.size());
    quote->setContent(trimLineBreaks(texts[static_cast<qsizetype>(pick)]));
  }
  return quote;
}

void KRStoreEngine::fillQuoteGaps(int day, const QJsonArray& quotes) {
  for (qsizetype k = 0; k < quotes.size(); ++k) {
    const KRQuote quote(quotes[k].toObject());
    // The check and the insert go together, so two passes over the same day cannot both store a quote.
    inTransaction([&](fnd::SqliteDatabase& db) {
      auto rs =
          db.executeQuery(QStringLiteral("select count(*) from quote where date = ?"), {static_cast<qint64>(day + k)});
      const bool exists = rs && rs->next() && rs->int64Value(0) > 0;
      rs.reset();
      return exists || insertModel(db, quote, false);
    });
  }
}

// ---- versions

void KRStoreEngine::migrationWithComplete(std::function<void()> complete) {
  const KRStoreHooks h = hooks();
  const QString version = appVersion(h);
  const auto info = selectOneModel<KRInfo>(QStringLiteral("where id = ?"), {1});
  if (!info) {
    auto fresh = std::make_shared<KRInfo>();
    fresh->setVersion(version);
    fresh->setId(1);
    fresh->setLast_sync_time(0);
    fresh->setLast_update_count(0);
    insertModel(fresh);
    if (complete) {
      complete();
    }
    return;
  }
  if (KRStoreMigration::compareVersions(info->version(), version) >= 0) {
    if (complete) {
      complete();
    }
    return;
  }
  fnd::DispatchQueue::mainQueue()->after(1.0, [h] { statusToast(h, QStringLiteral("数据升级中...")); });
  auto self = shared_from_this();
  fnd::DispatchQueue::globalQueue(fnd::DispatchQueue::Priority::High)->async([self, h, complete = std::move(complete)] {
    self->update();
    fnd::DispatchQueue::mainQueue()->async([h, complete] {
      successToast(h, QStringLiteral("数据升级完成"));
      if (complete) {
        complete();
      }
    });
  });
}

void KRStoreEngine::update() {
  const KRStoreHooks h = hooks();
  KRStoreMigration migration(*dbQueue_, appVersion(h));
  migration.run();
}

void KRStoreEngine::rebuild() {
  const auto drafts = selectModel<KRDraft>();
  const QString path = dbFilePath_;
  closeDB();
  for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")}) {
    if (QFileInfo::exists(path + suffix) && !QFile::remove(path + suffix)) {
      KRLOG(4, "DB", QStringLiteral("%1"), QStringLiteral("cannot delete %1").arg(path + suffix));
      return;
    }
  }
  const auto engine = shareInstance();
  if (!engine) {
    return;
  }
  (void)engine->createOriginDB();
  const KRStoreHooks h = hooks();
  auto info = std::make_shared<KRInfo>();
  info->setVersion(appVersion(h));
  info->setId(1);
  info->setLast_sync_time(0);
  info->setLast_update_count(0);
  engine->insertModel(info);
  if (drafts) {
    engine->insertModels(KRStoreRows(drafts->begin(), drafts->end()));
  }
}
