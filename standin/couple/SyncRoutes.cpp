// "/api/v2/sync/state/", "/api/v3/sync/full/" and "/api/v3/sync/delta/" over the couple's change log.
#include "standin/couple/SyncRoutes.h"

#include "standin/common/Database.h"
#include "standin/common/RouteExtension.h"
#include "standin/common/Service.h"
#include "standin/couple/CoupleService.h"
#include "standin/couple/RouteHelpers.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <map>
#include <memory>
#include <mutex>
#include <tuple>

namespace standin {
namespace {

constexpr int kChunkNote = 1;
constexpr int kCreate = 1;
constexpr int kDelete = 4;

// Dates are numbered as notes and anniversaries are (a phone whose count moved fetches its feed again, where
// dates show) but never sent as chunks: the phones keep no dates of their own to bring level.
constexpr int kChunkDate = 3;

void createLog(Database& db) {
  // Logs kept by an earlier run numbered notes and anniversaries only.
  db.exec(R"sql(
    DROP TRIGGER IF EXISTS sync_record_created;
    DROP TRIGGER IF EXISTS sync_record_changed;
    DROP TRIGGER IF EXISTS sync_record_deleted;
  )sql");
  db.exec(R"sql(
    CREATE TABLE IF NOT EXISTS sync_changes(update_count INTEGER PRIMARY KEY AUTOINCREMENT, lovers_id INTEGER,
      chunk_type INTEGER, operation INTEGER, record_id INTEGER);
    CREATE INDEX IF NOT EXISTS sync_changes_lovers ON sync_changes(lovers_id, update_count);
    CREATE INDEX IF NOT EXISTS sync_changes_records ON sync_changes(lovers_id, record_id, update_count);
    CREATE TABLE IF NOT EXISTS sync_settings(lovers_id INTEGER PRIMARY KEY, full_sync_before INTEGER DEFAULT 0,
      sync_state INTEGER);
    CREATE TRIGGER sync_record_created AFTER INSERT ON records
      WHEN NEW.kind IN ('note', 'favorite', 'dating') BEGIN
        INSERT INTO sync_changes(lovers_id, chunk_type, operation, record_id)
          VALUES(NEW.lovers_id, CASE NEW.kind WHEN 'note' THEN 1 WHEN 'favorite' THEN 2 ELSE 3 END, 1, NEW.id);
      END;
    CREATE TRIGGER sync_record_changed AFTER UPDATE ON records
      WHEN NEW.kind IN ('note', 'favorite', 'dating') AND NEW.deleted = 0 BEGIN
        INSERT INTO sync_changes(lovers_id, chunk_type, operation, record_id)
          VALUES(NEW.lovers_id, CASE NEW.kind WHEN 'note' THEN 1 WHEN 'favorite' THEN 2 ELSE 3 END, 3, NEW.id);
      END;
    CREATE TRIGGER sync_record_deleted AFTER UPDATE ON records
      WHEN NEW.kind IN ('note', 'favorite', 'dating') AND NEW.deleted = 1 AND OLD.deleted = 0 BEGIN
        INSERT INTO sync_changes(lovers_id, chunk_type, operation, record_id)
          VALUES(NEW.lovers_id, CASE NEW.kind WHEN 'note' THEN 1 WHEN 'favorite' THEN 2 ELSE 3 END, 4, NEW.id);
      END;
  )sql");
}

// The signed-in user's couple from the access token, or the 401 the other routes give.
std::optional<qint64> coupleOf(Database& db, const Call& call, Reply& refusal) {
  const QString token = call.param(QStringLiteral("access_token"));
  const auto row = token.isEmpty() ? std::nullopt
                                   : db.queryOne(
                                         "SELECT t.expires_at, t.revoked, u.lovers_id FROM tokens t JOIN users u ON "
                                         "u.id = t.user_id WHERE t.access_token = ?",
                                         {token});
  if (!row || row->value(QStringLiteral("revoked")).toInteger() != 0) {
    refusal = Reply::error(401, CoupleService::kRetTokenInvalid, QStringLiteral("access_token无效"));
    return std::nullopt;
  }
  if (row->value(QStringLiteral("expires_at")).toDouble() <= static_cast<double>(CoupleService::nowSeconds())) {
    refusal = Reply::error(401, CoupleService::kRetTokenExpired, QStringLiteral("access_token过期"));
    return std::nullopt;
  }
  return row->value(QStringLiteral("lovers_id")).toInteger();
}

std::optional<qint64> countParam(const Call& call, const char* key) {
  bool ok = false;
  const qint64 n = call.param(QLatin1String(key)).toLongLong(&ok);
  return ok && n >= 0 ? std::optional<qint64>(n) : std::nullopt;
}

// A note or an anniversary as the synchronisation sends it.
QJsonObject content(const QJsonObject& row) {
  QJsonObject out = QJsonDocument::fromJson(row.value(QStringLiteral("body")).toString().toUtf8()).object();
  out.insert(QStringLiteral("id"), row.value(QStringLiteral("id")));
  out.insert(QStringLiteral("owner_user_id"), row.value(QStringLiteral("user_id")));
  out.insert(QStringLiteral("create_timestamp"), row.value(QStringLiteral("create_timestamp")));
  out.insert(QStringLiteral("last_update_timestamp"), row.value(QStringLiteral("last_update_timestamp")));
  return row.value(QStringLiteral("kind")).toString() == QLatin1String("note") ? couple_routes::gatheredNote(out)
                                                                               : out;
}

QJsonObject chunk(const QJsonObject& row, int operation) {
  const int type = static_cast<int>(row.value(QStringLiteral("chunk_type")).toInteger());
  QJsonObject body;
  if (operation == kDelete) {
    // The service names deleted notes by text and deleted anniversaries by number.
    const qint64 id = row.value(QStringLiteral("id")).toInteger();
    body.insert(QStringLiteral("id"), type == kChunkNote ? QJsonValue(QString::number(id)) : QJsonValue(id));
  } else {
    body = content(row);
  }
  return QJsonObject{{"chunk_type", type}, {"operation", operation}, {"chunk_content", body}};
}

Reply state(Database& db, const Call& call) {
  Reply refusal;
  const auto lovers = coupleOf(db, call, refusal);
  if (!lovers) {
    return refusal;
  }
  const auto stored = countParam(call, "update_count");
  if (!stored) {
    return Reply::error(400, CoupleService::kRetMissingParameter, QStringLiteral("缺少参数 update_count"));
  }
  const qint64 current = SyncRoutes::currentUpdateCount(db, *lovers);
  const auto settings =
      db.queryOne("SELECT full_sync_before, sync_state FROM sync_settings WHERE lovers_id = ?", {*lovers});
  const qint64 fullBefore = settings ? settings->value(QStringLiteral("full_sync_before")).toInteger() : 0;
  const QJsonValue forced = settings ? settings->value(QStringLiteral("sync_state")) : QJsonValue();
  const auto count = [&](const char* kind) {
    return db
        .queryOne("SELECT COUNT(*) AS n FROM records WHERE kind = ? AND lovers_id = ? AND deleted = 0",
                  {QString::fromLatin1(kind), *lovers})
        ->value(QStringLiteral("n"));
  };
  const int syncState = forced.isDouble()                      ? static_cast<int>(forced.toInteger())
                        : *stored == 0 || *stored < fullBefore ? 0
                                                               : 2;
  return Reply::ok(QJsonObject{{"sync_state", syncState},
                               {"update_count", current},
                               {"note_count", count("note")},
                               {"favorite_count", count("favorite")},
                               {"full_sync_before", fullBefore}});
}

// Pages as sent, by couple, range and kind. Every change of a note, an anniversary or a date adds to the log,
// so a page stays right for as long as the log's last update count stays the same.
struct PageCache {
  static constexpr std::size_t kMaxPages = 512;
  qint64 stamp = -1;
  std::map<std::tuple<qint64, qint64, qint64, bool>, QByteArray> bodies;
};

// full: each record whose latest change lies in the range, as it stands now (deleted ones as deletions);
// delta: every change in the range, in order.
QByteArray buildPage(Database& db, qint64 lovers, qint64 start, qint64 end, bool full) {
  QJsonArray chunks;
  if (full) {
    // A change is a record's latest when no later change of the same record exists; the records index makes
    // that one lookup per change, so a page costs its own rows, not the whole log.
    for (const QJsonObject& row :
         db.query("SELECT r.*, c.chunk_type FROM sync_changes c JOIN records r ON r.id = c.record_id WHERE "
                  "c.lovers_id = ? AND c.update_count BETWEEN ? AND ? AND c.chunk_type != ? AND NOT EXISTS "
                  "(SELECT 1 FROM sync_changes l WHERE l.lovers_id = c.lovers_id AND l.record_id = c.record_id AND "
                  "l.update_count > c.update_count) ORDER BY c.update_count",
                  {lovers, start, end, kChunkDate})) {
      chunks.append(chunk(row, row.value(QStringLiteral("deleted")).toInteger() != 0 ? kDelete : kCreate));
    }
  } else {
    for (const QJsonObject& row :
         db.query("SELECT r.*, c.chunk_type, c.operation FROM sync_changes c JOIN records r ON r.id = c.record_id "
                  "WHERE c.lovers_id = ? AND c.update_count BETWEEN ? AND ? AND c.chunk_type != ? ORDER BY "
                  "c.update_count",
                  {lovers, start, end, kChunkDate})) {
      chunks.append(chunk(row, static_cast<int>(row.value(QStringLiteral("operation")).toInteger())));
    }
  }
  return Reply::ok(QJsonObject{{"chunks", chunks}}).body;
}

Reply page(Database& db, PageCache& cache, const Call& call, bool full) {
  Reply refusal;
  const auto lovers = coupleOf(db, call, refusal);
  if (!lovers) {
    return refusal;
  }
  const auto start = countParam(call, "start_update_count");
  const auto end = countParam(call, "end_update_count");
  if (!start || !end) {
    return Reply::error(400, CoupleService::kRetMissingParameter, QStringLiteral("缺少参数 update_count"));
  }
  Reply reply;
  {
    // The log cannot move between reading its last count and building the page.
    std::lock_guard lock(db.mutex());
    const qint64 stamp =
        db.queryOne("SELECT COALESCE(MAX(update_count), 0) AS n FROM sync_changes")->value(QStringLiteral("n")).toInteger();
    if (stamp != cache.stamp || cache.bodies.size() >= PageCache::kMaxPages) {
      cache.bodies.clear();
      cache.stamp = stamp;
    }
    const auto key = std::make_tuple(*lovers, *start, *end, full);
    auto it = cache.bodies.find(key);
    if (it == cache.bodies.end()) {
      it = cache.bodies.emplace(key, buildPage(db, *lovers, *start, *end, full)).first;
    }
    reply.body = it->second;
  }
  // Pages go out uncompressed (the server compresses only the bare "application/json"): on loopback,
  // compressing them would cost more than sending them.
  reply.contentType = "application/json; charset=utf-8";
  return reply;
}

const RouteExtension kSyncRoutes("couple", [](Service& service, Database& db) {
  createLog(db);
  Database* database = &db;
  auto cache = std::make_shared<PageCache>();
  service.addRoute("GET", "/api/v2/sync/state/", [database](const Call& call) { return state(*database, call); });
  service.addRoute("GET", "/api/v3/sync/full/",
                   [database, cache](const Call& call) { return page(*database, *cache, call, true); });
  service.addRoute("GET", "/api/v3/sync/delta/",
                   [database, cache](const Call& call) { return page(*database, *cache, call, false); });
});

}  // namespace

void SyncRoutes::setFullSyncBefore(Database& db, qint64 loversId, qint64 updateCount) {
  db.change(
      "INSERT INTO sync_settings(lovers_id, full_sync_before) VALUES(?, ?) ON CONFLICT(lovers_id) DO UPDATE "
      "SET full_sync_before = excluded.full_sync_before",
      {loversId, updateCount});
}

void SyncRoutes::setSyncState(Database& db, qint64 loversId, std::optional<int> syncState) {
  db.change(
      "INSERT INTO sync_settings(lovers_id, sync_state) VALUES(?, ?) ON CONFLICT(lovers_id) DO UPDATE "
      "SET sync_state = excluded.sync_state",
      {loversId, syncState ? QJsonValue(*syncState) : QJsonValue(QJsonValue::Null)});
}

qint64 SyncRoutes::currentUpdateCount(Database& db, qint64 loversId) {
  const auto row = db.queryOne("SELECT MAX(update_count) AS n FROM sync_changes WHERE lovers_id = ?", {loversId});
  return row ? row->value(QStringLiteral("n")).toInteger() : 0;
}

}  // namespace standin
