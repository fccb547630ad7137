// Date plans as the phone uses them: a plan is made when an invitation is accepted, the list is read one
// month at a time with the nearest earlier and later months that hold plans, the memory (text and pictures)
// is saved with the pictures added and removed, and plans are deleted. Plans carry their comments' count; the
// partner is told of a new plan or memory by a feed-activity push.
#include "standin/couple/CoupleService.h"
#include "standin/couple/RouteHelpers.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTimeZone>

namespace standin {

using namespace couple_routes;

namespace {

// A new activity for the partner's feed.
constexpr int kPushFeedActivity = 3;
constexpr int kMaxPictures = 20;
constexpr int kMaxMemoryLength = 150;
constexpr int kMaxPlaceLength = 15;
constexpr int kMaxRemarkLength = 30;

// Months are the service's own calendar months (China Standard Time).
QTimeZone serviceZone() { return QTimeZone(8 * 3600); }

QJsonObject bodyOf(const QJsonObject& row) {
  return QJsonDocument::fromJson(row.value(QStringLiteral("body")).toString().toUtf8()).object();
}

QJsonObject datingJSON(Database& db, const QJsonObject& row) {
  QJsonObject out = bodyOf(row);
  out.insert(QStringLiteral("id"), row.value(QStringLiteral("id")));
  out.insert(QStringLiteral("owner_user_id"), row.value(QStringLiteral("user_id")));
  out.insert(QStringLiteral("owner_lover_id"), row.value(QStringLiteral("lovers_id")));
  out.insert(QStringLiteral("create_timestamp"), row.value(QStringLiteral("create_timestamp")));
  out.insert(QStringLiteral("last_update_timestamp"), row.value(QStringLiteral("last_update_timestamp")));
  const QJsonArray images = out.value(QStringLiteral("images")).toArray();
  out.insert(QStringLiteral("images"), images);
  out.insert(QStringLiteral("image_count"), images.size());
  const auto comments = db.queryOne(
      "SELECT COUNT(*) AS n FROM records WHERE kind = 'dating_comment' AND parent_id = ? AND deleted = 0",
      {row.value(QStringLiteral("id"))});
  out.insert(QStringLiteral("comments_count"), comments ? comments->value(QStringLiteral("n")) : QJsonValue(0));
  return out;
}

Reply badParameter(const QString& key) {
  return Reply::error(400, CoupleService::kRetBadParameter, QStringLiteral("参数 %1 无效").arg(key));
}

// The first instant of the month holding `day`, and of the month after it.
std::pair<qint64, qint64> monthBounds(const QDate& day) {
  const QDate first(day.year(), day.month(), 1);
  return {QDateTime(first, QTime(0, 0), serviceZone()).toSecsSinceEpoch(),
          QDateTime(first.addMonths(1), QTime(0, 0), serviceZone()).toSecsSinceEpoch()};
}

QJsonValue monthText(const std::optional<QJsonObject>& row) {
  if (!row || row->value(QStringLiteral("t")).isNull() || row->value(QStringLiteral("t")).isUndefined()) {
    return QJsonValue(QJsonValue::Null);
  }
  const QDate day = QDateTime::fromSecsSinceEpoch(row->value(QStringLiteral("t")).toInteger(), serviceZone()).date();
  return QDate(day.year(), day.month(), 1).toString(QStringLiteral("yyyy-MM-dd"));
}

// A list parameter: the JSON text of an array (absent or empty: no entries).
QJsonArray arrayParam(const Call& call, const char* key) {
  const QString text = call.param(QLatin1String(key));
  if (text.isEmpty()) return {};
  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
  if (error.error != QJsonParseError::NoError || !doc.isArray()) throw Refused{badParameter(QLatin1String(key))};
  return doc.array();
}

bool isThemeText(const QString& theme) {
  if (theme.isEmpty()) return false;
  for (const QString& part : theme.split(QLatin1Char(','))) {
    bool ok = false;
    const int code = part.toInt(&ok);
    if (!ok || code < 0 || code > 11) return false;
  }
  return true;
}

}  // namespace

void registerDatingRoutes(CoupleService& couple) {
  auto& s = couple.service();
  auto& db = couple.database();

  const auto owned = [&couple, &db](const Call& call, qint64 me) {
    const auto row = present(
        db.queryOne("SELECT * FROM records WHERE kind = 'dating' AND id = ? AND deleted = 0", {pathId(call, 0)}));
    if (row.value(QStringLiteral("lovers_id")).toInteger() != couple.loversOf(me)) throw Refused{forbidden()};
    return row;
  };

  // One month of plans, newest date first, with the nearest months before and after that hold plans.
  s.addRoute("GET", "/api/v2/lover/(\\d+)/dating/", withUser(couple, [&couple, &db](const Call& call, qint64 me) {
               const qint64 lovers = couple.loversOf(me);
               if (pathId(call, 0) != lovers) return forbidden();
               const QString dateText = call.param(QStringLiteral("date"));
               QDate day = QDateTime::fromSecsSinceEpoch(CoupleService::nowSeconds(), serviceZone()).date();
               if (!dateText.isEmpty()) {
                 day = QDate::fromString(dateText, QStringLiteral("yyyy-MM-dd"));
                 if (!day.isValid()) return badParameter(QStringLiteral("date"));
               }
               const auto [start, end] = monthBounds(day);
               QJsonArray datings;
               for (const auto& row : db.query(
                        "SELECT * FROM records WHERE kind = 'dating' AND lovers_id = ? AND deleted = 0 AND "
                        "json_extract(body, '$.dating_time') >= ? AND json_extract(body, '$.dating_time') < ? "
                        "ORDER BY json_extract(body, '$.dating_time') DESC, id DESC",
                        {lovers, start, end})) {
                 datings.append(datingJSON(db, row));
               }
               const auto next = db.queryOne(
                   "SELECT MIN(json_extract(body, '$.dating_time')) AS t FROM records WHERE kind = 'dating' AND "
                   "lovers_id = ? AND deleted = 0 AND json_extract(body, '$.dating_time') >= ?",
                   {lovers, end});
               const auto pre = db.queryOne(
                   "SELECT MAX(json_extract(body, '$.dating_time')) AS t FROM records WHERE kind = 'dating' AND "
                   "lovers_id = ? AND deleted = 0 AND json_extract(body, '$.dating_time') < ?",
                   {lovers, start});
               return Reply::ok(QJsonObject{{QStringLiteral("datings"), datings},
                                            {QStringLiteral("next"), monthText(next)},
                                            {QStringLiteral("pre"), monthText(pre)}});
             }));

  // A plan, made by the partner who accepts an invitation.
  s.addRoute("POST", "/api/v2/user/(\\d+)/dating/", withUser(couple, [&couple, &db](const Call& call, qint64 me) {
               if (pathId(call, 0) != me) return forbidden();
               const QString theme = call.param(QStringLiteral("theme"));
               if (theme.isEmpty()) return missing("theme");
               if (!isThemeText(theme)) return badParameter(QStringLiteral("theme"));
               if (call.param(QStringLiteral("dating_time")).isEmpty()) return missing("dating_time");
               const qint64 time = number(call, "dating_time", 0, 0, std::numeric_limits<qint32>::max() * 4LL);
               const QString address = call.param(QStringLiteral("address"));
               if (address.isEmpty()) return missing("address");
               const QString remark = call.param(QStringLiteral("remark"));
               if (address.size() > kMaxPlaceLength) return badParameter(QStringLiteral("address"));
               if (remark.size() > kMaxRemarkLength) return badParameter(QStringLiteral("remark"));
               const qint64 now = CoupleService::nowSeconds();
               const QJsonObject body{{QStringLiteral("theme"), theme},
                                      {QStringLiteral("dating_time"), time},
                                      {QStringLiteral("address"), address},
                                      {QStringLiteral("remark"), remark},
                                      {QStringLiteral("content"), QString()},
                                      {QStringLiteral("images"), QJsonArray()}};
               const qint64 id = db.insert(
                   "INSERT INTO records(kind, lovers_id, user_id, parent_id, body, create_timestamp, "
                   "last_update_timestamp) VALUES('dating', ?, ?, 0, ?, ?, ?)",
                   {couple.loversOf(me), me, body, now, now});
               couple.pushToPartnerOf(me, {{QStringLiteral("t"), kPushFeedActivity}});
               return Reply::ok(datingJSON(db, present(db.queryOne("SELECT * FROM records WHERE id = ?", {id}))));
             }));

  s.addRoute("GET", "/api/v2/dating/(\\d+)/", withUser(couple, [&db, owned](const Call& call, qint64 me) {
               return Reply::ok(datingJSON(db, owned(call, me)));
             }));

  // The memory: its text, the pictures uploaded for it (hosts, paths, heights and widths side by side) and
  // the stored pictures removed (del_paths). A picture already stored is not added again.
  s.addRoute("PUT", "/api/v2/dating/(\\d+)/", withUser(couple, [&couple, &db, owned](const Call& call, qint64 me) {
               const QJsonObject row = owned(call, me);
               QJsonObject body = bodyOf(row);
               if (call.params.contains(QStringLiteral("content"))) {
                 const QString content = call.param(QStringLiteral("content"));
                 if (content.size() > kMaxMemoryLength) return badParameter(QStringLiteral("content"));
                 body.insert(QStringLiteral("content"), content);
               }
               const QJsonArray hosts = arrayParam(call, "hosts");
               const QJsonArray paths = arrayParam(call, "paths");
               const QJsonArray heights = arrayParam(call, "heights");
               const QJsonArray widths = arrayParam(call, "widths");
               const QJsonArray removed = arrayParam(call, "del_paths");
               if (hosts.size() != paths.size() || heights.size() != paths.size() || widths.size() != paths.size()) {
                 return badParameter(QStringLiteral("paths"));
               }
               QJsonArray images;
               QStringList kept;
               for (const auto& entry : body.value(QStringLiteral("images")).toArray()) {
                 const QString path = entry.toObject().value(QStringLiteral("path")).toString();
                 if (removed.contains(QJsonValue(path))) continue;
                 images.append(entry);
                 kept.append(path);
               }
               for (qsizetype i = 0; i < paths.size(); ++i) {
                 const QString path = paths.at(i).toString();
                 if (path.isEmpty() || !hosts.at(i).isString() || !heights.at(i).isDouble() || !widths.at(i).isDouble()) {
                   return badParameter(QStringLiteral("paths"));
                 }
                 if (kept.contains(path)) continue;
                 kept.append(path);
                 images.append(QJsonObject{{QStringLiteral("host"), hosts.at(i)},
                                           {QStringLiteral("path"), path},
                                           {QStringLiteral("height"), heights.at(i).toInteger()},
                                           {QStringLiteral("width"), widths.at(i).toInteger()}});
               }
               if (images.size() > kMaxPictures) return badParameter(QStringLiteral("paths"));
               body.insert(QStringLiteral("images"), images);
               const qint64 id = row.value(QStringLiteral("id")).toInteger();
               db.change("UPDATE records SET body = ?, last_update_timestamp = ? WHERE id = ? AND deleted = 0",
                         {body, CoupleService::nowSeconds(), id});
               couple.pushToPartnerOf(me, {{QStringLiteral("t"), kPushFeedActivity}});
               return Reply::ok(datingJSON(db, present(db.queryOne("SELECT * FROM records WHERE id = ?", {id}))));
             }));

  s.addRoute("DELETE", "/api/v2/dating/(\\d+)/", withUser(couple, [&db, owned](const Call& call, qint64 me) {
               const QJsonObject row = owned(call, me);
               if (db.change("UPDATE records SET deleted = 1, last_update_timestamp = ? WHERE id = ? AND deleted = 0",
                             {CoupleService::nowSeconds(), row.value(QStringLiteral("id"))}) != 1) {
                 return notFound();
               }
               return Reply::ok(QJsonObject{{QStringLiteral("id"), row.value(QStringLiteral("id"))}});
             }));

  // A plan's comments, oldest first; a new one counts in the plan's comments_count.
  s.addRoute("GET", "/api/v2/dating/(\\d+)/comment/", withUser(couple, [&db, owned](const Call& call, qint64 me) {
               const QJsonObject row = owned(call, me);
               const Window w = window(call);
               QJsonArray comments;
               for (const auto& c : db.query("SELECT * FROM records WHERE kind = 'dating_comment' AND parent_id = ? "
                                             "AND deleted = 0 ORDER BY create_timestamp, id LIMIT ? OFFSET ?",
                                             {row.value(QStringLiteral("id")), w.limit, w.offset})) {
                 comments.append(QJsonObject{{QStringLiteral("id"), c.value(QStringLiteral("id"))},
                                             {QStringLiteral("content"), bodyOf(c).value(QStringLiteral("content"))},
                                             {QStringLiteral("owner_user_id"), c.value(QStringLiteral("user_id"))},
                                             {QStringLiteral("create_timestamp"),
                                              c.value(QStringLiteral("create_timestamp"))}});
               }
               return Reply::ok(QJsonObject{{QStringLiteral("comments"), comments}});
             }));
  s.addRoute("POST", "/api/v2/dating/(\\d+)/comment/",
             withUser(couple, [&couple, &db, owned](const Call& call, qint64 me) {
               const QJsonObject row = owned(call, me);
               const QString content = call.param(QStringLiteral("content"));
               if (content.isEmpty()) return missing("content");
               const qint64 now = CoupleService::nowSeconds();
               const qint64 id = db.insert(
                   "INSERT INTO records(kind, lovers_id, user_id, parent_id, body, create_timestamp, "
                   "last_update_timestamp) VALUES('dating_comment', ?, ?, ?, ?, ?, ?)",
                   {couple.loversOf(me), me, row.value(QStringLiteral("id")),
                    QJsonObject{{QStringLiteral("content"), content}}, now, now});
               return Reply::ok(QJsonObject{{QStringLiteral("id"), id},
                                            {QStringLiteral("content"), content},
                                            {QStringLiteral("owner_user_id"), me},
                                            {QStringLiteral("create_timestamp"), now}});
             }));
}

}  // namespace standin
