#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace standin {

// One request as a route sees it. Parameters from the query string and from a JSON or form body are
// merged in `params` (the body wins).
struct Call {
  QString method;
  QString path;
  QStringList captures;  // the route pattern's groups, still percent-decoded by the server
  QJsonObject query;
  QJsonObject body;
  QJsonObject params;
  std::multimap<std::string, std::string> headers;
  // Multipart parts that carry a file name: name, file name, content type, bytes.
  struct File {
    QString name;
    QString fileName;
    QString contentType;
    QByteArray content;
  };
  std::vector<File> files;

  [[nodiscard]] QString param(const QString& key) const;
};

// A whole number as a request gives it: optional sign and decimal digits only, within 64 bits. Nothing for
// anything else, so an out-of-range value never wraps into a plausible one.
[[nodiscard]] std::optional<qint64> parseInteger(const QString& text);

// What a route answers: a status, a body and its content type, and an optional pause before it is sent.
struct Reply {
  int status = 200;
  QByteArray body;
  std::string contentType = "application/json";

  // The service envelope {"ret", "msg", "data"}.
  [[nodiscard]] static Reply envelope(const QJsonValue& data, int ret = 0, const QString& msg = QStringLiteral("ok"),
                                      int status = 200);
  [[nodiscard]] static Reply ok(const QJsonValue& data = QJsonValue::Null) { return envelope(data); }
  [[nodiscard]] static Reply error(int status, int ret, const QString& msg) {
    return envelope(QJsonValue::Null, ret, msg, status);
  }
};

// Thrown by a route (or a helper deep inside one) to answer with `reply` at once; the request's changes are
// rolled back.
struct Refused {
  Reply reply;
};

// Requests the service refuses before any route sees them. Each service words these in its own reply shape.
enum class Refusal {
  MalformedBody,     // 400: a JSON body that does not parse, is not an object, is not UTF-8 or nests too deep
  BadFraming,        // 400: conflicting or unreadable Content-Length
  PayloadTooLarge,   // 413: a body over the route's cap
  NotFound,          // 404
  MethodNotAllowed,  // 405
  Internal           // 500: a route failed
};

}  // namespace standin
