#pragma once

#include "Platform/Net/URLRequest.h"

#include <QString>

// Two values that travel with a request: the JSON text of its parameters (for the log) and the moment it
// was built (for the authentication-failure rule).
namespace NSURLRequest_Extension {

[[nodiscard]] inline QString params(const net::URLRequest& request) {
  return request.attachedValue(QStringLiteral("params")).toString();
}
inline void setParams(net::URLRequest& request, const QString& params) {
  request.setAttachedValue(QStringLiteral("params"), params.isNull() ? QVariant() : QVariant(params));
}
[[nodiscard]] inline double requestTime(const net::URLRequest& request) {
  return request.attachedValue(QStringLiteral("requestTime")).toDouble();
}
inline void setRequestTime(net::URLRequest& request, double seconds) {
  request.setAttachedValue(QStringLiteral("requestTime"), seconds);
}

}  // namespace NSURLRequest_Extension
