#pragma once

#include <QJsonValue>
#include <QString>
#include <QUrl>

// What the service road may write to the log: tokens, passwords and their hashes, and secrets become "***"
// wherever they appear, in parameter texts, URL queries and replies.
class KRLogRedaction final {
 public:
  [[nodiscard]] static bool isSecretKey(const QString& key);
  [[nodiscard]] static QJsonValue redactJSON(const QJsonValue& value);
  // A JSON text; text that is not JSON is matched key by key ("key":"value" and key=value forms).
  [[nodiscard]] static QString redactText(const QString& text);
  [[nodiscard]] static QString redactURL(const QUrl& url);
};
