#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QVariantMap>

namespace net {

// One HTTP request as a value: address, method, headers, body and time-out, plus free values that callers
// attach to it and that travel with it (the client layer keeps its parameter text and build time there).
class URLRequest final {
 public:
  static constexpr double kDefaultTimeoutInterval = 10.0;

  URLRequest() = default;
  explicit URLRequest(QUrl url) : url_(std::move(url)) {}

  [[nodiscard]] const QUrl& url() const { return url_; }
  void setURL(const QUrl& url) { url_ = url; }

  [[nodiscard]] const QString& httpMethod() const { return method_; }
  void setHTTPMethod(const QString& method) { method_ = method.toUpper(); }

  [[nodiscard]] const QByteArray& httpBody() const { return body_; }
  void setHTTPBody(const QByteArray& body) { body_ = body; }

  // Seconds; a non-positive value means the default.
  [[nodiscard]] double timeoutInterval() const { return timeout_; }
  void setTimeoutInterval(double seconds) { timeout_ = seconds > 0 ? seconds : kDefaultTimeoutInterval; }

  // Header names compare without regard to case, as HTTP says.
  [[nodiscard]] QString valueForHTTPHeaderField(const QString& field) const;
  void setValueForHTTPHeaderField(const QString& value, const QString& field);
  [[nodiscard]] const QList<QPair<QString, QString>>& allHTTPHeaderFields() const { return headers_; }

  [[nodiscard]] QVariant attachedValue(const QString& key) const { return attached_.value(key); }
  void setAttachedValue(const QString& key, const QVariant& value);

 private:
  QUrl url_;
  QString method_ = QStringLiteral("GET");
  QByteArray body_;
  double timeout_ = kDefaultTimeoutInterval;
  QList<QPair<QString, QString>> headers_;
  QVariantMap attached_;
};

}  // namespace net
