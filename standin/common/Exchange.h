#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <map>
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

}  // namespace standin
