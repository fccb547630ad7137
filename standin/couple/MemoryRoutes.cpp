// Anniversaries as the phone saves them: one per day and couple, so a save for a day that has one changes it.
// Each is kept as the service keeps it, with a live status (an edited one says so, as the feed words it) and the
// partner who added it as its owner, so the lists, the synchronisation and the feed agree on it.
#include "standin/couple/CoupleService.h"
#include "standin/couple/RouteHelpers.h"

#include <QJsonDocument>

namespace standin {

using namespace couple_routes;

namespace {

constexpr int kPushFavorite = 3;
constexpr int kStatusLive = 1;
constexpr int kStatusEdited = 31;

QJsonObject favoriteJSON(const QJsonObject& row) {
  QJsonObject out = QJsonDocument::fromJson(row.value(QStringLiteral("body")).toString().toUtf8()).object();
  for (const char* key : {"id", "user_id", "lovers_id", "create_timestamp", "last_update_timestamp"}) {
    out.insert(QLatin1String(key), row.value(QLatin1String(key)));
  }
  return out;
}

}  // namespace

void registerMemoryRoutes(CoupleService& couple) {
  auto& s = couple.service();
  auto& db = couple.database();
  s.addRoute("POST", "/api/v2/user/(\\d+)/favorite/", withUser(couple, [&couple, &db](const Call& call, qint64 me) {
               if (pathId(call, 0) != me) {
                 return forbidden();
               }
               const QString date = call.param(QStringLiteral("date"));
               if (date.isEmpty()) {
                 return missing("date");
               }
               QJsonObject changes = payload(call);
               changes.remove(QStringLiteral("id"));
               // The phone reads the kind as "type".
               if (changes.contains(QStringLiteral("favorite_type"))) {
                 changes.insert(QStringLiteral("type"), changes.value(QStringLiteral("favorite_type")).toVariant().toLongLong());
               }
               const qint64 lovers = couple.loversOf(me);
               const qint64 now = CoupleService::nowSeconds();
               const auto existing = db.queryOne(
                   "SELECT * FROM records WHERE kind = 'favorite' AND lovers_id = ? AND deleted = 0 AND "
                   "json_extract(body, '$.date') = ? ORDER BY id LIMIT 1",
                   {lovers, date});
               changes.remove(QStringLiteral("owner_user_id"));
               qint64 id = 0;
               if (existing) {
                 // An edit keeps the partner who added it as its owner.
                 QJsonObject body =
                     QJsonDocument::fromJson(existing->value(QStringLiteral("body")).toString().toUtf8()).object();
                 for (auto it = changes.begin(); it != changes.end(); ++it) body.insert(it.key(), it.value());
                 body.insert(QStringLiteral("status"), kStatusEdited);
                 id = existing->value(QStringLiteral("id")).toInteger();
                 db.change("UPDATE records SET body = ?, last_update_timestamp = ? WHERE id = ?", {body, now, id});
               } else {
                 changes.insert(QStringLiteral("owner_user_id"), me);
                 changes.insert(QStringLiteral("status"), kStatusLive);
                 id = db.insert(
                     "INSERT INTO records(kind, lovers_id, user_id, parent_id, body, create_timestamp, "
                     "last_update_timestamp) VALUES('favorite', ?, ?, 0, ?, ?, ?)",
                     {lovers, me, changes, now, now});
               }
               const auto row = db.queryOne("SELECT * FROM records WHERE id = ?", {id});
               couple.pushToPartnerOf(me, {{QStringLiteral("t"), kPushFavorite}});
               return Reply::ok(favoriteJSON(present(row)));
             }));
}

}  // namespace standin
