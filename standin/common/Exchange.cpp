#include "standin/common/Exchange.h"

#include <QJsonDocument>

#include <cmath>

namespace standin {

QString Call::param(const QString& key) const {
  const QJsonValue v = params.value(key);
  if (v.isString()) {
    return v.toString();
  }
  if (v.isDouble()) {
    const double d = v.toDouble();
    return std::floor(d) == d ? QString::number(static_cast<qint64>(d)) : QString::number(d);
  }
  if (v.isBool()) {
    return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
  }
  return {};
}

Reply Reply::envelope(const QJsonValue& data, int ret, const QString& msg, int status) {
  Reply reply;
  reply.status = status;
  QJsonObject object{{QStringLiteral("ret"), ret}, {QStringLiteral("msg"), msg}, {QStringLiteral("data"), data}};
  reply.body = QJsonDocument(object).toJson(QJsonDocument::Compact);
  return reply;
}

}  // namespace standin
