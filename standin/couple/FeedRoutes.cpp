// The feed's own reads: the couple's activities paged by their last change, one note in full, and a note's
// comments after a time, in the shapes the phone reads ("activities" and "comments" under data). A note that
// was deleted answers the service's "content deleted" code, which closes the phone's note detail.
#include "standin/couple/CoupleService.h"
#include "standin/couple/RouteHelpers.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace standin {

using namespace couple_routes;

// A record as its own kind's JSON: the stored body with the service's ids and times, the author as owner.
QJsonObject couple_routes::contentJSON(const QJsonObject& row) {
  QJsonObject out = QJsonDocument::fromJson(row.value(QStringLiteral("body")).toString().toUtf8()).object();
  out.insert(QStringLiteral("id"), row.value(QStringLiteral("id")));
  out.insert(QStringLiteral("user_id"), row.value(QStringLiteral("user_id")));
  if (!out.contains(QStringLiteral("owner_user_id"))) {
    out.insert(QStringLiteral("owner_user_id"), row.value(QStringLiteral("user_id")));
  }
  out.insert(QStringLiteral("lovers_id"), row.value(QStringLiteral("lovers_id")));
  out.insert(QStringLiteral("create_timestamp"), row.value(QStringLiteral("create_timestamp")));
  out.insert(QStringLiteral("last_update_timestamp"), row.value(QStringLiteral("last_update_timestamp")));
  const QString kind = row.value(QStringLiteral("kind")).toString();
  if (kind == QLatin1String("note") || kind == QLatin1String("qrnote")) {
    out = gatheredNote(std::move(out));
  } else if (kind == QLatin1String("dating")) {
    // As the date routes answer a plan: the phone shows as many of its pictures as this counts.
    out.insert(QStringLiteral("image_count"), out.value(QStringLiteral("images")).toArray().size());
  }
  return out;
}

// Notes are posted flat; the service answers them with their media fields gathered under "resource", and a saved
// chat's records (posted as the JSON text "content") as its "messages" list.
QJsonObject couple_routes::gatheredNote(QJsonObject out) {
  if (out.value(QStringLiteral("resource")).isObject()) return out;
  static const QStringList kNoteKeys{
      "id", "user_id", "owner_user_id", "lovers_id", "create_timestamp", "last_update_timestamp", "resource_type",
      "type", "note_type", "status", "event_happen_datetime", "emotion", "mood", "location", "location_name", "comments_count",
      "via_platform_type", "resource", "extra", "code"};
  QJsonObject resource;
  for (auto it = out.begin(); it != out.end(); ++it) {
    if (!kNoteKeys.contains(it.key())) resource.insert(it.key(), it.value());
  }
  // Several pictures are posted as side-by-side lists (each the JSON text of an array); they are answered as
  // one "images" entry per picture.
  if (out.value(QStringLiteral("resource_type")).toVariant().toInt() == 5 &&
      resource.contains(QStringLiteral("paths"))) {
    const auto list = [&resource](const QString& key) {
      const QJsonValue v = resource.take(key);
      return v.isArray() ? v.toArray() : QJsonDocument::fromJson(v.toString().toUtf8()).array();
    };
    const QJsonArray hosts = list(QStringLiteral("hosts"));
    const QJsonArray paths = list(QStringLiteral("paths"));
    const QJsonArray widths = list(QStringLiteral("widths"));
    const QJsonArray heights = list(QStringLiteral("heights"));
    QJsonArray images;
    for (qsizetype i = 0; i < paths.size(); ++i) {
      images.append(QJsonObject{{QStringLiteral("host"), hosts.at(i)},
                                {QStringLiteral("path"), paths.at(i)},
                                {QStringLiteral("width"), widths.at(i)},
                                {QStringLiteral("height"), heights.at(i)}});
    }
    resource.insert(QStringLiteral("images"), images);
  }
  if (out.value(QStringLiteral("resource_type")).toVariant().toInt() == 6 &&
      !resource.contains(QStringLiteral("messages"))) {
    const QJsonValue records = resource.take(QStringLiteral("content"));
    resource.insert(QStringLiteral("messages"),
                    QJsonDocument::fromJson(records.toString().toUtf8()).array());
  }
  out.insert(QStringLiteral("resource"), resource);
  // The phone reads a note's place (and, lacking "emotion", its mood) from "extra", as the seeded notes carry it.
  if (!out.contains(QStringLiteral("extra"))) {
    QJsonObject extra;
    for (const char* key : {"emotion", "location", "location_name"}) {
      const QString name = QLatin1String(key);
      if (out.contains(name) && !out.value(name).isNull()) extra.insert(name, out.value(name));
    }
    out.insert(QStringLiteral("extra"), extra);
  }
  return out;
}

QJsonObject couple_routes::keptNote(QJsonObject note, qint64 owner, qint64 now) {
  constexpr qint64 kLive = 1;
  constexpr qint64 kTimeOfSaving = 10;
  const auto integer = [&note](const char* key) {
    const QJsonValue v = note.value(QLatin1String(key));
    return v.isString() ? parseInteger(v.toString()).value_or(0) : static_cast<qint64>(v.toDouble());
  };
  note.remove(QStringLiteral("id"));
  note.insert(QStringLiteral("owner_user_id"), owner);
  note.insert(QStringLiteral("status"), kLive);
  const qint64 kind = integer("note_type") > 0 ? integer("note_type") : integer("type");
  note.insert(QStringLiteral("type"), kind > 0 ? kind : kTimeOfSaving);
  if (integer("event_happen_datetime") <= 0) note.insert(QStringLiteral("event_happen_datetime"), now);
  QJsonObject extra = note.value(QStringLiteral("extra")).toObject();
  for (const char* key : {"emotion", "location", "location_name"}) {
    if (note.contains(QLatin1String(key)) && !extra.contains(QLatin1String(key))) {
      extra.insert(QLatin1String(key), note.value(QLatin1String(key)));
    }
  }
  if (!extra.contains(QStringLiteral("emotion"))) extra.insert(QStringLiteral("emotion"), 0);
  note.insert(QStringLiteral("extra"), extra);
  return note;
}

namespace {

constexpr int kRetContentDeleted = 20013;

Reply contentDeleted() { return Reply::error(404, kRetContentDeleted, QStringLiteral("该点滴已被删除")); }

// The caller's couple's note, live; else the refusal: unknown, another couple's, or deleted.
std::optional<QJsonObject> noteOfCouple(CoupleService& couple, Database& db, qint64 noteId, qint64 me, Reply& refusal) {
  // A note written onto a QR code is commented on as a note is.
  const auto row = db.queryOne("SELECT * FROM records WHERE kind IN ('note', 'qrnote') AND id = ?", {noteId});
  if (!row) {
    refusal = notFound();
    return std::nullopt;
  }
  if (row->value(QStringLiteral("lovers_id")).toInteger() != couple.loversOf(me)) {
    refusal = forbidden();
    return std::nullopt;
  }
  if (row->value(QStringLiteral("deleted")).toInteger() != 0) {
    refusal = contentDeleted();
    return std::nullopt;
  }
  return row;
}

int feedKind(const QString& kind) {
  if (kind == QLatin1String("note")) return 1;
  if (kind == QLatin1String("favorite")) return 2;
  return 4;
}

QJsonObject commentJSON(const QJsonObject& row) {
  const QJsonObject body = QJsonDocument::fromJson(row.value(QStringLiteral("body")).toString().toUtf8()).object();
  return QJsonObject{{QStringLiteral("id"), row.value(QStringLiteral("id"))},
                     {QStringLiteral("content"), body.value(QStringLiteral("content"))},
                     {QStringLiteral("comment_to_note_id"), row.value(QStringLiteral("parent_id"))},
                     {QStringLiteral("comment_to_comment_id"),
                      body.value(QStringLiteral("comment_to_comment_id")).toVariant().toLongLong()},
                     {QStringLiteral("type"), body.contains(QStringLiteral("type"))
                                                  ? body.value(QStringLiteral("type"))
                                                  : QJsonValue(1)},
                     {QStringLiteral("create_timestamp"), row.value(QStringLiteral("create_timestamp"))},
                     {QStringLiteral("owner_user_id"), row.value(QStringLiteral("user_id"))}};
}

}  // namespace

void registerFeedRoutes(CoupleService& couple) {
  auto& s = couple.service();
  auto& db = couple.database();

  s.addRoute("GET", "/api/v3/lover/(\\d+)/activity/", withUser(couple, [&couple, &db](const Call& call, qint64 me) {
               if (pathId(call, 0) != couple.loversOf(me)) {
                 return forbidden();
               }
               const qint64 before = number(call, "last_update_timestamp_lt", 0);
               const Window w = window(call);
               const auto rows = db.query(
                   "SELECT * FROM records WHERE kind IN ('note', 'favorite', 'dating') AND lovers_id = ? AND "
                   "deleted = 0 AND (? = 0 OR last_update_timestamp < ?) ORDER BY last_update_timestamp DESC, id DESC "
                   "LIMIT ? OFFSET ?",
                   {pathId(call, 0), before, before, w.limit, w.offset});
               QJsonArray activities;
               for (const auto& row : rows) {
                 activities.append(QJsonObject{
                     {QStringLiteral("id"), row.value(QStringLiteral("id"))},
                     {QStringLiteral("content_id"), row.value(QStringLiteral("id"))},
                     {QStringLiteral("content_type"), feedKind(row.value(QStringLiteral("kind")).toString())},
                     {QStringLiteral("content"), contentJSON(row)},
                     {QStringLiteral("operation"), 1},
                     {QStringLiteral("last_update_timestamp"), row.value(QStringLiteral("last_update_timestamp"))}});
               }
               return Reply::ok(QJsonObject{{QStringLiteral("activities"), activities}});
             }));

  // One note as the feed and the note detail read it: media gathered under "resource", its live comments counted.
  s.addRoute("GET", "/api/v2/note/(\\d+)/", withUser(couple, [&couple, &db](const Call& call, qint64 me) {
               Reply refusal;
               const auto row = noteOfCouple(couple, db, pathId(call, 0), me, refusal);
               if (!row) {
                 return refusal;
               }
               QJsonObject note = contentJSON(*row);
               const auto count = db.queryOne(
                   "SELECT COUNT(*) AS n FROM records WHERE kind = 'comment' AND parent_id = ? AND deleted = 0",
                   {pathId(call, 0)});
               note.insert(QStringLiteral("comments_count"), count ? count->value(QStringLiteral("n")).toInteger() : 0);
               return Reply::ok(note);
             }));

  s.addRoute("GET", "/api/v2/note/(\\d+)/comment/", withUser(couple, [&couple, &db](const Call& call, qint64 me) {
               const qint64 noteId = pathId(call, 0);
               Reply refusal;
               if (!noteOfCouple(couple, db, noteId, me, refusal)) {
                 return refusal;
               }
               const qint64 after = number(call, "create_timestamp_gt", 0);
               const Window w = window(call);
               QJsonArray comments;
               for (const auto& row : db.query("SELECT * FROM records WHERE kind = 'comment' AND parent_id = ? AND "
                                               "deleted = 0 AND create_timestamp > ? ORDER BY create_timestamp, id "
                                               "LIMIT ? OFFSET ?",
                                               {noteId, after, w.limit, w.offset})) {
                 comments.append(commentJSON(row));
               }
               return Reply::ok(QJsonObject{{QStringLiteral("comments"), comments}});
             }));
}

}  // namespace standin
