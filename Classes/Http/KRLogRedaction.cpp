/*
 * Masks credentials in JSON values, free text and URLs before they are logged. redactJSON and
 * redactText call each other: a string inside JSON is treated as text, and text that parses as
 * JSON goes back to redactJSON, so a document carried as a string inside another one is masked as
 * well. redactURL masks query values by key first, then sends the whole address through
 * redactText.
 */
#include "Classes/Http/KRLogRedaction.h"

#include "Classes/shell/helpers/KRLogger.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>

namespace {

const QString kMask = QStringLiteral("***");

}  // namespace

// One list of credential names for the whole program: the logger's.
bool KRLogRedaction::isSecretKey(const QString& key) { return KRLogger::isSecretKey(key); }

QJsonValue KRLogRedaction::redactJSON(const QJsonValue& value) {
  if (value.isObject()) {
    QJsonObject object = value.toObject();
    for (auto it = object.begin(); it != object.end(); ++it) {
      // A secret key hides its whole value, even an object or a number. Null stays null, so the
      // log still shows that no value was given.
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
  // Text that parses is written out again in compact form, so its spacing may differ from the
  // input.
  const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
  if (doc.isObject()) {
    return QString::fromUtf8(QJsonDocument(redactJSON(doc.object()).toObject()).toJson(QJsonDocument::Compact));
  }
  if (doc.isArray()) {
    return QString::fromUtf8(QJsonDocument(redactJSON(doc.array()).toArray()).toJson(QJsonDocument::Compact));
  }
  // Fragments in free text: "key":"value", key=value (queries, form bodies) and key: value.
  return KRLogger::redactSecrets(text);
}

QString KRLogRedaction::redactURL(const QUrl& url) {
  QUrl copy = url;
  if (!copy.userInfo().isEmpty()) {
    copy.setUserInfo(kMask);
  }
  if (!url.hasQuery()) {
    return redactText(copy.toString());
  }
  QUrlQuery query(url);
  QList<QPair<QString, QString>> items = query.queryItems(QUrl::FullyEncoded);
  for (auto& [key, value] : items) {
    // The key is decoded only for the comparison: "a%5Fb" is tested as "a_b" but stays encoded in
    // the address.
    if (isSecretKey(QUrl::fromPercentEncoding(key.toUtf8()))) {
      value = kMask;
    }
  }
  QUrlQuery cleaned;
  cleaned.setQueryItems(items);
  copy.setQuery(cleaned.query(QUrl::FullyEncoded), QUrl::StrictMode);
  return redactText(copy.toString());
}
