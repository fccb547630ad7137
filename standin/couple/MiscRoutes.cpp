// Service pages around the couple's data: tips, quotes, plug-ins, start-up image, weather, devices and
// push, QR notes and the chat account.
#include "standin/couple/CoupleService.h"
#include "standin/couple/RouteHelpers.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>

namespace standin {

using namespace couple_routes;

void registerMiscRoutes(CoupleService& couple) {
  auto& s = couple.service();
  auto& db = couple.database();

  s.addRoute(
      "GET", "/api/v2/note/tips/", withUser(couple, [](const Call&, qint64) {
        return Reply::ok(QJsonArray{QStringLiteral("今天想对TA说点什么？"), QStringLiteral("记录一下此刻的心情吧")});
      }));

  s.addRoute(
      "GET", "/api/v2/quote", withUser(couple, [&db](const Call& call, qint64) {
        const QString date = call.param(QStringLiteral("date"));
        const qint64 count = number(call, "count", 1, 1);
        QJsonArray list;
        for (const auto& row : db.query("SELECT * FROM quotes WHERE date >= ? ORDER BY date LIMIT ?", {date, count})) {
          list.append(row);
        }
        // The client reads the list under "quotes".
        return Reply::ok(QJsonObject{{QStringLiteral("quotes"), list}});
      }));

  s.addRoute("GET", "/api/v2/marketing/apps/", withClient(couple, [](const Call&) {
               return Reply::ok(QJsonArray{QJsonObject{{QStringLiteral("name"), QStringLiteral("Korrin")},
                                                       {QStringLiteral("url"), QStringLiteral("http://127.0.0.1/")}}});
             }));

  // Every plug-in under "plugins"; one the phone did not list in "ids" is marked "new".
  s.addRoute("GET", "/api/v2/plugin/", withUser(couple, [&couple, &db](const Call& call, qint64) {
               const QStringList ids = call.param(QStringLiteral("ids")).split(QLatin1Char(','), Qt::SkipEmptyParts);
               QJsonArray list;
               // Pages and icons of the service itself are stored as paths: its port changes from run to run.
               const auto address = [&couple](const QJsonValue& stored) -> QJsonValue {
                 const QString text = stored.toString();
                 return text.startsWith(QLatin1Char('/')) ? QJsonValue(QStringLiteral("http://%1%2").arg(couple.hostAndPort(), text))
                                                          : stored;
               };
               for (const auto& row : db.query("SELECT * FROM plugins ORDER BY id")) {
                 const QString id = QString::number(row.value(QStringLiteral("id")).toInteger());
                 QJsonObject plugin{{QStringLiteral("id"), row.value(QStringLiteral("id"))},
                                    {QStringLiteral("title"), row.value(QStringLiteral("name"))},
                                    {QStringLiteral("icon"), address(row.value(QStringLiteral("icon")))},
                                    {QStringLiteral("url"), address(row.value(QStringLiteral("url")))}};
                 if (!ids.contains(id)) plugin.insert(QStringLiteral("new"), 1);
                 list.append(plugin);
               }
               return Reply::ok(QJsonObject{{QStringLiteral("plugins"), list}});
             }));

  s.addRoute("GET", "/api/v2/startup/", withUser(couple, [](const Call&, qint64) {
               return Reply::ok(QJsonObject{{QStringLiteral("host"), QStringLiteral("127.0.0.1")},
                                            {QStringLiteral("path"), QStringLiteral("startup/default.jpg")},
                                            {QStringLiteral("start_time"), 0},
                                            {QStringLiteral("end_time"), 0}});
             }));

  const auto weather = [](const Call& call) {
    QJsonArray list;
    for (const auto& city : call.param(QStringLiteral("cities")).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
      list.append(weatherFor(city));
    }
    return Reply::ok(list);
  };
  s.addRoute("GET", "/api/v2/weather/cities/", withClient(couple, weather));
  s.addRoute("GET", "/api/v2/weather/moji/cities/", withClient(couple, weather));

  // A device is registered for the signed-in user only: pushes for one account must never reach another's phone.
  const auto device = [&db](const Call& call, qint64 me) {
    if (call.param(QStringLiteral("device_token")).isEmpty() && call.param(QStringLiteral("CID")).isEmpty()) {
      return missing("device_token");
    }
    if (number(call, "user_id", me) != me) {
      return forbidden();
    }
    db.insert("INSERT INTO devices(user_id, device_token, cid, platform, device_info) VALUES(?, ?, ?, ?, ?)",
              {me, call.param(QStringLiteral("device_token")), call.param(QStringLiteral("CID")),
               call.param(QStringLiteral("platform")), call.param(QStringLiteral("device_info"))});
    return Reply::ok();
  };
  s.addRoute("POST", "/api/v2/device/", withClient(couple, withUser(couple, device)));
  s.addRoute("PUT", "/api/v2/device/", withClient(couple, withUser(couple, device)));

  // A QR note is a note someone left behind a code; saving it copies it into the couple's notes once, kept as every
  // note is. A note one of the couple wrote stays the writer's, at the time it was written; one a stranger or the
  // service wrote becomes the saver's, as nobody else of the couple could own it.
  s.addRoute(
      "POST", "/api/v2/qrcode/qrnote/([^/]+)/save/", withUser(couple, [&couple, &db](const Call& call, qint64 me) {
        const QString code = call.captures.value(0);
        const auto row = db.queryOne(
            "SELECT n.body AS body, c.created AS created, COALESCE(c.level, 0) AS level, "
            "COALESCE(c.lovers_id, 0) AS lovers_id, COALESCE(c.user_id, 0) AS writer FROM qrnotes n "
            "LEFT JOIN qrnote_codes c ON c.code = n.code WHERE n.code = ?",
            {code});
        if (!row) {
          return notFound();
        }
        const qint64 lovers = couple.loversOf(me);
        const bool ours = row->value(QStringLiteral("lovers_id")).toInteger() == lovers;
        // Another couple's private note is no more saved than it is read.
        if (row->value(QStringLiteral("level")).toInteger() != 0 && !ours) {
          return Reply::error(200, 20110, QStringLiteral("这是别人的私密双鲤签"));
        }
        if (db.queryOne("SELECT id FROM records WHERE kind = 'note' AND lovers_id = ? AND deleted = 0 "
                        "AND json_extract(body, '$.code') = ?",
                        {lovers, code})) {
          return Reply::error(400, CoupleService::kRetBadParameter, QStringLiteral("这个双鲤签已经保存过了"));
        }
        const qint64 now = CoupleService::nowSeconds();
        const qint64 written = row->value(QStringLiteral("created")).toInteger();
        const qint64 writer = row->value(QStringLiteral("writer")).toInteger();
        const qint64 owner = ours && writer > 0 ? writer : me;
        QJsonObject body = QJsonDocument::fromJson(row->value(QStringLiteral("body")).toString().toUtf8()).object();
        body.remove(QStringLiteral("user_id"));
        body = keptNote(body, owner, written > 0 ? written : now);
        body.insert(QStringLiteral("code"), code);
        // Made when it was written, changed now: the feed shows it on top.
        const qint64 id = db.insert(
            "INSERT INTO records(kind, lovers_id, user_id, body, create_timestamp, last_update_timestamp) "
            "VALUES('note', ?, ?, ?, ?, ?)",
            {lovers, owner, QString::fromUtf8(QJsonDocument(body).toJson(QJsonDocument::Compact)),
             written > 0 ? written : now, now});
        // A saved note is a note posted: the partner hears of it as of any other.
        couple.pushToPartnerOf(me, {{QStringLiteral("t"), 1}, {QStringLiteral("id"), QString::number(id)}});
        // The phone puts the answer at the top of its feed: the note as the feed reads it.
        return Reply::ok(contentJSON(present(db.queryOne("SELECT * FROM records WHERE id = ?", {id}))));
      }));

  s.addRoute("POST", "/api/v2/user/(\\d+)/im/account/retry/", withUser(couple, [&couple](const Call& call, qint64 me) {
               if (pathId(call, 0) != me) {
                 return forbidden();
               }
               const auto row = couple.userRow(me).value_or(QJsonObject());
               if (!couple.createChatAccount(me)) {
                 return Reply::error(500, CoupleService::kRetInternal, QStringLiteral("聊天账号创建失败"));
               }
               return Reply::ok(QJsonObject{{QStringLiteral("username"), QString::number(me)},
                                            {QStringLiteral("pwd"), row.value(QStringLiteral("im_pwd"))}});
             }));

  s.addRoute("POST", "/api/v2/device/notify/", withUser(couple, [&couple](const Call& call, qint64 me) {
               if (call.param(QStringLiteral("content")).isEmpty()) {
                 return missing("content");
               }
               couple.pushToPartnerOf(me, {{QStringLiteral("t"), 9},
                                           {QStringLiteral("c"), call.param(QStringLiteral("content"))}});
               return Reply::ok();
             }));
}

}  // namespace standin
