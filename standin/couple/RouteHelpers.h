#pragma once

#include "standin/couple/CoupleService.h"

#include <QHash>
#include <QJsonObject>

#include <functional>
#include <limits>
#include <optional>

namespace standin::couple_routes {

using UserHandler = std::function<Reply(const Call& call, qint64 userId)>;

// Routes that need a signed-in user: refused with the service's 401 codes otherwise.
inline Service::Handler withUser(CoupleService& couple, UserHandler handler) {
  return [&couple, handler = std::move(handler)](const Call& call) {
    Reply refusal;
    const auto user = couple.authenticate(call, refusal);
    return user ? handler(call, *user) : refusal;
  };
}

// Routes that only the program's own client may call.
inline Service::Handler withClient(CoupleService& couple, Service::Handler handler) {
  return [&couple, handler = std::move(handler)](const Call& call) {
    if (!couple.checkClient(call)) {
      return Reply::error(400, CoupleService::kRetBadClient, QStringLiteral("客户端认证失败"));
    }
    return handler(call);
  };
}

// The caller's own fields, without what the transport adds.
inline QJsonObject payload(const Call& call) {
  QJsonObject out = call.params;
  for (const char* key : {"access_token", "udid", "client_id", "client_secret", "grant_type"}) {
    out.remove(QLatin1String(key));
  }
  return out;
}

// A city's weather ("province:city"), stable per city so that the cover, the companion page and the weather
// page show the same sky on every refresh. The phone reads the real service's keys.
inline QJsonObject weatherFor(const QString& city) {
  const uint seed = qHash(city);
  return QJsonObject{{QStringLiteral("city"), city},
                     {QStringLiteral("citynamecn"), city.section(QLatin1Char(':'), -1)},
                     {QStringLiteral("temperature"), static_cast<int>(seed % 30)},
                     {QStringLiteral("temp"), static_cast<int>(seed % 30)},
                     {QStringLiteral("condition"), seed % 2 == 0 ? QStringLiteral("晴") : QStringLiteral("多云")},
                     {QStringLiteral("icon"), QString::number(seed % 10)}};
}

inline Reply missing(const char* key) {
  return Reply::error(400, CoupleService::kRetMissingParameter, QStringLiteral("缺少参数 ") + QLatin1String(key));
}

inline Reply forbidden() { return Reply::error(403, CoupleService::kRetForbidden, QStringLiteral("无权访问")); }

inline Reply notFound() { return Reply::error(404, CoupleService::kRetNotFound, QStringLiteral("内容不存在")); }

// A row the request relies on; one that is gone answers 404.
inline QJsonObject present(const std::optional<QJsonObject>& row) {
  if (!row) {
    throw Refused{notFound()};
  }
  return *row;
}

inline Reply outOfRange(const QString& key) {
  return Reply::error(400, CoupleService::kRetBadParameter, QStringLiteral("参数 %1 超出范围").arg(key));
}

// A whole-number parameter: `fallback` when absent or empty; anything that is not a 64-bit integer within
// [min, max] refuses the request.
inline qint64 number(const Call& call, const char* key, qint64 fallback,
                     qint64 min = std::numeric_limits<qint64>::min(), qint64 max = std::numeric_limits<qint64>::max()) {
  const QString text = call.param(QLatin1String(key));
  if (text.isEmpty()) {
    return fallback;
  }
  const auto value = parseInteger(text);
  if (!value || *value < min || *value > max) {
    throw Refused{outOfRange(QLatin1String(key))};
  }
  return *value;
}

// An id from the path (the patterns take digits only); one beyond 64 bits refuses the request.
inline qint64 pathId(const Call& call, int index) {
  const auto value = parseInteger(call.captures.value(index));
  if (!value) {
    throw Refused{outOfRange(QStringLiteral("id"))};
  }
  return *value;
}

// `page` (from 1) and `limit` (from 1) as an SQL window; a window that starts beyond 64 bits is refused.
struct Window {
  qint64 limit = 10;
  qint64 offset = 0;
};
inline Window window(const Call& call, const char* limitKey = "limit", qint64 defaultLimit = 10) {
  Window w;
  w.limit = number(call, limitKey, defaultLimit, 1);
  const qint64 page = number(call, "page", 1, 1);
  if (__builtin_mul_overflow(page - 1, w.limit, &w.offset)) {
    throw Refused{outOfRange(QStringLiteral("page"))};
  }
  return w;
}

// A record as the feed and the note detail read it: the stored body with the service's ids, times and owner,
// a note's media gathered under "resource". (FeedRoutes.cpp)
QJsonObject contentJSON(const QJsonObject& row);
// A note's body in the service's shape (the synchronisation sends it so too). (FeedRoutes.cpp)
QJsonObject gatheredNote(QJsonObject body);
// A note as posted, with what the service keeps on every note: its owner, a live status, its kind of time
// ("note_type"; 10 when absent), its event time (`now` when absent) and its mood and place under "extra".
// (FeedRoutes.cpp)
QJsonObject keptNote(QJsonObject posted, qint64 owner, qint64 now);

}  // namespace standin::couple_routes
