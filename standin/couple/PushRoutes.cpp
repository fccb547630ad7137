// What the service pushes on its own rather than for a partner's request: the day's birthday and anniversary
// reminders, and what its operators send (a prompt to write, the companion page, the mall, a system notice).
// The routes stand where the service's scheduler and operators stand:
//   POST /__standin/push/daily/  {"date": "yyyy-MM-dd"}  runs that day's reminders (today when absent)
//                                -> {"sent": n}
//   POST /__standin/push/        {"user_id", "t": 6 | 7 | 8 | 10, "c"?, "url"?}  pushes to that user; a notice
//                                (10) is also kept among the user's messages for the next fetch -> {}
#include "standin/couple/CoupleService.h"
#include "standin/couple/RouteHelpers.h"

#include <QJsonDocument>

namespace standin {

using namespace couple_routes;

namespace {

constexpr int kPushBirthday = 4;
constexpr int kPushAnniversary = 5;
constexpr int kPushCreateNote = 6;
constexpr int kPushSunshine = 7;
constexpr int kPushBook = 8;
constexpr int kPushSystemNotice = 10;
constexpr int kMessageNotice = 0;
// How long a notice stays among the messages.
constexpr qint64 kNoticeLifetime = 7 * 86400;

// The day of the month, a later month's shorter end standing in (the 31st falls on the 30th in April).
bool sameDayOfMonth(const QDate& first, const QDate& day) {
  return first.day() == day.day() || (first.day() > day.daysInMonth() && day.day() == day.daysInMonth());
}

bool sameDayOfYear(const QDate& first, const QDate& day) {
  return first.month() == day.month() && sameDayOfMonth(first, day);
}

// Repeat kinds: 50 weekly, 51 monthly, 52 every 100 days, 53 yearly; any other has its first day only.
bool anniversaryFalls(const QDate& first, int type, const QDate& day) {
  if (!first.isValid() || day < first) {
    return false;
  }
  const qint64 days = first.daysTo(day);
  switch (type) {
    case 50:
      return days % 7 == 0;
    case 51:
      return sameDayOfMonth(first, day);
    case 52:
      return days % 100 == 0;
    case 53:
      return sameDayOfYear(first, day);
    default:
      return days == 0;
  }
}

QDate dateOf(const QJsonValue& text) { return QDate::fromString(text.toString().left(10), Qt::ISODate); }

}  // namespace

int CoupleService::runDailyReminders(const QDate& day) {
  int sent = 0;
  const QString dayText = day.toString(Qt::ISODate);
  pushingTransaction(db_, [&] {
    const auto remind = [&](const char* kind, qint64 objectId, qint64 userId, const QJsonObject& payload) {
      if (userId <= 0) {
        return;
      }
      if (db_.change("INSERT OR IGNORE INTO reminders_sent(kind, object_id, user_id, day) VALUES(?, ?, ?, ?)",
                     {QLatin1String(kind), objectId, userId, dayText}) == 1) {
        pushToUser(userId, payload);
        ++sent;
      }
    };
    for (const auto& user : db_.query("SELECT id, birthday FROM users WHERE birthday != ''")) {
      const QDate birthday = dateOf(user.value(QStringLiteral("birthday")));
      if (birthday.isValid() && sameDayOfYear(birthday, day)) {
        const qint64 id = user.value(QStringLiteral("id")).toInteger();
        remind("birthday", id, partnerOf(id), {{QStringLiteral("t"), kPushBirthday}});
      }
    }
    for (const auto& row : db_.query(
             "SELECT r.id, r.body, l.male_id, l.female_id FROM records r JOIN lovers l ON l.id = r.lovers_id "
             "WHERE r.kind = 'favorite' AND r.deleted = 0")) {
      const QJsonObject body = QJsonDocument::fromJson(row.value(QStringLiteral("body")).toString().toUtf8()).object();
      const int type = body.value(QStringLiteral("type")).toVariant().toInt();
      if (!anniversaryFalls(dateOf(body.value(QStringLiteral("date"))), type, day)) {
        continue;
      }
      const qint64 id = row.value(QStringLiteral("id")).toInteger();
      const QJsonObject payload{{QStringLiteral("t"), kPushAnniversary},
                                {QStringLiteral("id"), QString::number(id)},
                                {QStringLiteral("c"), body.value(QStringLiteral("description")).toString()}};
      remind("anniversary", id, row.value(QStringLiteral("male_id")).toInteger(), payload);
      remind("anniversary", id, row.value(QStringLiteral("female_id")).toInteger(), payload);
    }
    return true;
  });
  return sent;
}

void registerPushRoutes(CoupleService& couple) {
  auto& s = couple.service();
  auto& db = couple.database();

  s.addRoute("POST", "/__standin/push/daily/", [&couple](const Call& call) {
    const QString text = call.param(QStringLiteral("date"));
    const QDate day = text.isEmpty() ? QDate::currentDate() : QDate::fromString(text, Qt::ISODate);
    if (!day.isValid()) {
      return outOfRange(QStringLiteral("date"));
    }
    return Reply::ok(QJsonObject{{QStringLiteral("sent"), couple.runDailyReminders(day)}});
  });

  s.addRoute("POST", "/__standin/push/", [&couple, &db](const Call& call) {
    const qint64 user = number(call, "user_id", 0, 1);
    if (user == 0) {
      return missing("user_id");
    }
    if (!couple.userRow(user)) {
      return notFound();
    }
    const qint64 kind = number(call, "t", 0);
    if (kind != kPushCreateNote && kind != kPushSunshine && kind != kPushBook && kind != kPushSystemNotice) {
      return outOfRange(QStringLiteral("t"));
    }
    QJsonObject payload{{QStringLiteral("t"), kind}};
    for (const char* key : {"c", "url"}) {
      if (const QString value = call.param(QLatin1String(key)); !value.isEmpty()) {
        payload.insert(QLatin1String(key), value);
      }
    }
    if (kind == kPushSystemNotice) {
      const qint64 now = CoupleService::nowSeconds();
      const QJsonObject notice{{QStringLiteral("type"), kMessageNotice},
                               {QStringLiteral("content"), call.param(QStringLiteral("c"))},
                               {QStringLiteral("url"), call.param(QStringLiteral("url"))},
                               {QStringLiteral("expires"), now + kNoticeLifetime}};
      db.insert(
          "INSERT INTO records(kind, lovers_id, user_id, parent_id, body, create_timestamp, last_update_timestamp) "
          "VALUES('message', ?, ?, 0, ?, ?, ?)",
          {couple.loversOf(user), user, QString::fromUtf8(QJsonDocument(notice).toJson(QJsonDocument::Compact)), now,
           now});
    }
    couple.pushToUser(user, payload);
    return Reply::ok();
  });
}

}  // namespace standin
