/*
 * Reads request parameters as text or strict 64-bit integers and builds the JSON envelope that
 * replies carry. Text from param() can go straight into parseInteger(), which tells a sound number
 * from anything else.
 */
#include "standin/common/Exchange.h"

#include <QJsonDocument>
#include <QLocale>
#include <QVariant>

namespace standin {

QString Call::param(const QString& key) const {
  const QJsonValue v = params.value(key);
  if (v.isString()) {
    return v.toString();
  }
  if (v.isDouble()) {
    // Integers stay exact; any other number keeps a form that the integer reading refuses.
    const QVariant exact = v.toVariant();
    if (exact.typeId() == QMetaType::LongLong) {
      return QString::number(exact.toLongLong());
    }
    return QString::number(v.toDouble(), 'g', QLocale::FloatingPointShortest);
  }
  if (v.isBool()) {
    return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
  }
  // Null, arrays, objects and absent keys read as empty text, just as an empty string does.
  return {};
}

std::optional<qint64> parseInteger(const QString& text) {
  qsizetype i = 0;
  if (i < text.size() && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+'))) {
    ++i;
  }
  if (i == text.size()) {
    return std::nullopt;
  }
  for (qsizetype j = i; j < text.size(); ++j) {
    if (text[j] < QLatin1Char('0') || text[j] > QLatin1Char('9')) {
      return std::nullopt;
    }
  }
  // Only digits and a sign are left here, so the conversion can fail only on range:
  // 9223372036854775808 gives nothing.
  bool ok = false;
  const qint64 value = text.toLongLong(&ok);
  return ok ? std::optional<qint64>(value) : std::nullopt;
}

Reply Reply::envelope(const QJsonValue& data, int ret, const QString& msg, int status) {
  Reply reply;
  reply.status = status;
  QJsonObject object{{QStringLiteral("ret"), ret}, {QStringLiteral("msg"), msg}, {QStringLiteral("data"), data}};
  reply.body = QJsonDocument(object).toJson(QJsonDocument::Compact);
  return reply;
}

}  // namespace standin
