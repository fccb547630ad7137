#include "Classes/Http/KRLogRedaction.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUrlQuery>

namespace {

const QString kMask = QStringLiteral("***");

const QStringList& secretKeys() {
  static const QStringList keys{
      QStringLiteral("access_token"), QStringLiteral("refresh_token"), QStringLiteral("password"),
      QStringLiteral("old_password"), QStringLiteral("new_password"),  QStringLiteral("client_secret"),
      QStringLiteral("ukey"),         QStringLiteral("third_token"),   QStringLiteral("udkey"),
      QStringLiteral("im_pwd"),       QStringLiteral("pwd"),           QStringLiteral("passcode")};
  return keys;
}

}  // namespace

bool KRLogRedaction::isSecretKey(const QString& key) { return secretKeys().contains(key, Qt::CaseInsensitive); }

QJsonValue KRLogRedaction::redactJSON(const QJsonValue& value) {
  if (value.isObject()) {
    QJsonObject object = value.toObject();
    for (auto it = object.begin(); it != object.end(); ++it) {
      if (isSecretKey(it.key()) && !it.value().isNull()) {
        it.value() = kMask;
      } else if (it.value().isObject() || it.value().isArray()) {
        it.value() = redactJSON(it.value());
      } else if (it.value().isString()) {
        it.value() = redactText(it.value().toString());
      }
    }
    return object;
  }
  if (value.isArray()) {
    QJsonArray array = value.toArray();
    for (auto it = array.begin(); it != array.end(); ++it) {
      *it = redactJSON(*it);
    }
    return array;
  }
  if (value.isString()) {
    return redactText(value.toString());
  }
  return value;
}

QString KRLogRedaction::redactText(const QString& text) {
  if (text.isEmpty()) {
    return text;
  }
  const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
  if (doc.isObject()) {
    return QString::fromUtf8(QJsonDocument(redactJSON(doc.object()).toObject()).toJson(QJsonDocument::Compact));
  }
  if (doc.isArray()) {
    return QString::fromUtf8(QJsonDocument(redactJSON(doc.array()).toArray()).toJson(QJsonDocument::Compact));
  }
  // Fragments in free text: "key":"value", key=value (queries, form bodies) and key: value.
  static const QRegularExpression pattern = [] {
    const QString names = secretKeys().join(QLatin1Char('|'));
    return QRegularExpression(QStringLiteral("(\"?(?:%1)\"?\\s*[:=]\\s*\"?)([^\"&\\s,;}]+)").arg(names),
                              QRegularExpression::CaseInsensitiveOption);
  }();
  QString out = text;
  out.replace(pattern, QStringLiteral("\\1") + kMask);
  return out;
}

QString KRLogRedaction::redactURL(const QUrl& url) {
  if (!url.hasQuery()) {
    return url.toString();
  }
  QUrlQuery query(url);
  QList<QPair<QString, QString>> items = query.queryItems(QUrl::FullyEncoded);
  for (auto& [key, value] : items) {
    if (isSecretKey(QUrl::fromPercentEncoding(key.toUtf8()))) {
      value = kMask;
    }
  }
  QUrlQuery cleaned;
  cleaned.setQueryItems(items);
  QUrl copy = url;
  copy.setQuery(cleaned.query(QUrl::FullyEncoded), QUrl::StrictMode);
  return redactText(copy.toString());
}
