// QR notes ("双鲤签"): a printed code is an address on this service, /qr/<code>/. Looking it up answers what was
// written onto it; a couple stores a note onto an unwritten code, open (level 0) or private (level 200, read only
// by the writing couple). The note's body lives in `qrnotes` beside the service's own, so saving it into a feed
// (MiscRoutes) works for written codes too; who wrote it and how open it is live in `qrnote_codes`.
#include "standin/couple/RouteHelpers.h"

#include <QJsonDocument>

namespace standin {

using namespace couple_routes;

namespace {

constexpr int kRetUnwritten = 40001;
constexpr int kRetOthersPrivate = 20110;
constexpr qint64 kPrivate = 200;

QJsonObject noteOf(const QJsonObject& row) {
  return QJsonDocument::fromJson(row.value(QStringLiteral("body")).toString().toUtf8()).object();
}

QString compact(const QJsonObject& object) {
  return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// A note a couple wrote onto a code is also one of the couple's records (kind "qrnote": in no feed and no
// synchronisation), so that it has an id under which its comments are written and read as any note's. Codes
// written before that was so get theirs at their next lookup. Answers the note with its id.
QJsonObject withRecordId(Database& db, const QString& code, QJsonObject note, qint64 lovers, qint64 writer,
                         qint64 written) {
  if (lovers <= 0 || note.value(QStringLiteral("id")).toInteger() > 0) return note;
  note.remove(QStringLiteral("id"));
  const qint64 id = db.insert(
      "INSERT INTO records(kind, lovers_id, user_id, parent_id, body, create_timestamp, last_update_timestamp) "
      "VALUES('qrnote', ?, ?, 0, ?, ?, ?)",
      {lovers, writer, compact(note), written, written});
  note.insert(QStringLiteral("id"), id);
  db.change("UPDATE qrnotes SET body = ? WHERE code = ?", {compact(note), code});
  return note;
}

}  // namespace

void registerQRNoteRoutes(CoupleService& couple) {
  auto& s = couple.service();
  auto& db = couple.database();
  db.exec(
      "CREATE TABLE IF NOT EXISTS qrnote_codes (code TEXT PRIMARY KEY NOT NULL, lovers_id INTEGER NOT NULL, "
      "user_id INTEGER NOT NULL, level INTEGER NOT NULL, created INTEGER NOT NULL)");
  // Codes that hold a medium ("resource", res_type 3 voice or 4 video) or a link ("redirect") rather than a note.
  db.exec(
      "CREATE TABLE IF NOT EXISTS qrcode_targets (code TEXT PRIMARY KEY NOT NULL, kind TEXT NOT NULL, "
      "res_type INTEGER NOT NULL DEFAULT 0, href TEXT NOT NULL)");
  // The service's own printed video code; its clip is not served, so a phone shows the tile without a still.
  db.exec(
      "INSERT OR IGNORE INTO qrcode_targets (code, kind, res_type, href) "
      "VALUES ('demovideo', 'resource', 4, 'http://127.0.0.1:9/demo.mp4')");

  // Phones ask at the code's path as their URL parser gives it, without its last "/".
  // Whoever scans may ask; a private note answers only its own couple, whose phone sends its token.
  s.addRoute("GET", "/qr/([0-9A-Za-z]{1,64})/?", [&couple, &db](const Call& call) {
    const QString code = call.captures.value(0);
    // A code printed for a voice clip, a video or a link answers with it.
    if (const auto target = db.queryOne("SELECT kind, res_type, href FROM qrcode_targets WHERE code = ?", {code})) {
      const QString kind = target->value(QStringLiteral("kind")).toString();
      const QString href = target->value(QStringLiteral("href")).toString();
      if (kind == QLatin1String("redirect")) {
        return Reply::ok(QJsonObject{{QStringLiteral("t"), kind}, {QStringLiteral("redirect"), href}});
      }
      return Reply::ok(QJsonObject{{QStringLiteral("t"), kind},
                                   {QStringLiteral("res_type"), target->value(QStringLiteral("res_type")).toInteger()},
                                   {QStringLiteral("href"), href}});
    }
    // A code the service wrote itself has no writer and is open.
    const auto row = db.queryOne(
        "SELECT n.body AS body, COALESCE(c.level, 0) AS level, COALESCE(c.lovers_id, 0) AS lovers_id, "
        "COALESCE(c.user_id, 0) AS writer, COALESCE(c.created, 0) AS created FROM qrnotes n "
        "LEFT JOIN qrnote_codes c ON c.code = n.code WHERE n.code = ?",
        {code});
    if (!row) return Reply::error(200, kRetUnwritten, QStringLiteral("这个双鲤签还没有人录入"));
    const qint64 level = row->value(QStringLiteral("level")).toInteger();
    if (level == kPrivate) {
      Reply refusal;
      const auto me = couple.authenticate(call, refusal);
      if (!me || couple.loversOf(*me) != row->value(QStringLiteral("lovers_id")).toInteger()) {
        return Reply::error(200, kRetOthersPrivate, QStringLiteral("这是别人的私密双鲤签"));
      }
    }
    // A note as the service sends notes: its media under "resource", its writer as owner.
    const qint64 writer = row->value(QStringLiteral("writer")).toInteger();
    QJsonObject data =
        gatheredNote(withRecordId(db, code, noteOf(*row), row->value(QStringLiteral("lovers_id")).toInteger(), writer,
                                  row->value(QStringLiteral("created")).toInteger()));
    if (writer > 0 && !data.contains(QStringLiteral("owner_user_id"))) {
      data.insert(QStringLiteral("owner_user_id"), writer);
    }
    data.insert(QStringLiteral("t"), QStringLiteral("qrnote"));
    data.insert(QStringLiteral("level"), level);
    data.insert(QStringLiteral("code"), code);
    return Reply::ok(data);
  });

  // Writing onto an unwritten code; a written code stays as it is.
  s.addRoute("POST", "/qr/([0-9A-Za-z]{1,64})/?", withUser(couple, [&couple, &db](const Call& call, qint64 me) {
               const QString code = call.captures.value(0);
               if (db.queryOne("SELECT code FROM qrnotes WHERE code = ?", {code})) {
                 return Reply::error(409, CoupleService::kRetBadParameter, QStringLiteral("这个双鲤签已经录入过了"));
               }
               const qint64 level = number(call, "level", 0, 0, kPrivate);
               if (level != 0 && level != kPrivate) throw Refused{outOfRange(QStringLiteral("level"))};
               QJsonObject note = payload(call);
               note.remove(QStringLiteral("level"));
               note.remove(QStringLiteral("via_platform_type"));
               const qint64 now = CoupleService::nowSeconds();
               note = keptNote(note, me, now);
               note.insert(QStringLiteral("user_id"), me);
               note.insert(QStringLiteral("code"), code);
               db.insert("INSERT INTO qrnotes (code, body) VALUES (?, ?)", {code, compact(note)});
               db.insert("INSERT INTO qrnote_codes (code, lovers_id, user_id, level, created) VALUES (?, ?, ?, ?, ?)",
                         {code, couple.loversOf(me), me, level, now});
               note = withRecordId(db, code, note, couple.loversOf(me), me, now);
               QJsonObject reply = gatheredNote(note);
               reply.insert(QStringLiteral("level"), level);
               return Reply::ok(reply);
             }));
}

}  // namespace standin
