#pragma once

#include "standin/couple/CoupleService.h"

#include <QJsonObject>

#include <functional>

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

inline Reply missing(const char* key) {
  return Reply::error(400, CoupleService::kRetMissingParameter, QStringLiteral("缺少参数 ") + QLatin1String(key));
}

inline Reply forbidden() { return Reply::error(403, CoupleService::kRetForbidden, QStringLiteral("无权访问")); }

inline Reply notFound() { return Reply::error(404, CoupleService::kRetNotFound, QStringLiteral("内容不存在")); }

}  // namespace standin::couple_routes
