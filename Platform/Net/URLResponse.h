#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

namespace net {

// What came back for a request, before its body is interpreted.
struct URLResponse final {
  QUrl url;
  int statusCode = 0;
  QList<QPair<QByteArray, QByteArray>> headers;

  [[nodiscard]] QString valueForHeader(const QByteArray& name) const {
    for (const auto& [key, value] : headers) {
      if (key.compare(name, Qt::CaseInsensitive) == 0) {
        return QString::fromUtf8(value);
      }
    }
    return {};
  }
  // The content type without its parameters, lower-cased ("application/json").
  [[nodiscard]] QString MIMEType() const {
    return valueForHeader("Content-Type").section(QLatin1Char(';'), 0, 0).trimmed().toLower();
  }
};

}  // namespace net
