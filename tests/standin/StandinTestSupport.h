#pragma once

// Shared by the test programs of the service road: a loopback couple service per test program, the
// application's configuration pointed at it, and a wait that turns the main loop.
#include "Classes/shell/helpers/KRAppConfiguration.h"
#include "Platform/Foundation/Sandbox.h"
#include "standin/couple/CoupleService.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <memory>

namespace standin_test {

// A loopback port that refuses connections: bound, never listening, and held for the object's life so no
// other test can take it meanwhile.
class RefusingPort final {
 public:
  RefusingPort() : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof(address);
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      std::abort();
    }
    port_ = ntohs(address.sin_port);
  }
  ~RefusingPort() { ::close(fd_); }
  RefusingPort(const RefusingPort&) = delete;
  RefusingPort& operator=(const RefusingPort&) = delete;

  [[nodiscard]] QString hostAndPort() const { return QStringLiteral("127.0.0.1:%1").arg(port_); }

 private:
  int fd_;
  int port_ = 0;
};

// Turns the main loop until the condition holds or the time is up; answers the condition.
inline bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 10000) {
  QDeadlineTimer deadline(timeoutMs);
  while (!condition()) {
    if (deadline.hasExpired()) {
      return false;
    }
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

// Turns the main loop for a while (for "nothing more happens" checks).
inline void spin(int ms) {
  QDeadlineTimer deadline(ms);
  while (!deadline.hasExpired()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
}

// A text note of the couple written straight into the stand-in's records (the change log's triggers see it),
// happening at 1500000000 + number; answers the record's id.
inline qint64 insertTextNote(standin::CoupleService& service, const standin::CoupleService::Couple& couple,
                             qint64 number, const QString& text, int status = 1) {
  const QJsonObject body{{"event_happen_datetime", 1500000000 + number},
                         {"type", 10},
                         {"resource_type", 1},
                         {"status", status},
                         {"emotion", 2},
                         {"resource", QJsonObject{{"content", text}}}};
  return service.database().insert(
      "INSERT INTO records(kind, lovers_id, user_id, body, create_timestamp, last_update_timestamp) "
      "VALUES('note', ?, ?, ?, 1, 1)",
      {couple.loversId, couple.maleId, QString::fromUtf8(QJsonDocument(body).toJson(QJsonDocument::Compact))});
}

// `count` such notes in one transaction, numbered on from `*number`; `text` has "%1" for the number.
inline void insertTextNotes(standin::CoupleService& service, const standin::CoupleService::Couple& couple, int count,
                            qint64* number, const QString& text) {
  service.database().exec("BEGIN");
  for (int i = 0; i < count; ++i) {
    ++*number;
    insertTextNote(service, couple, *number, text.arg(*number));
  }
  service.database().exec("COMMIT");
}

inline QString md5(const QString& text) {
  return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
}

// One stand-in for the whole test program; the configuration points the couple service's hosts at it
// before any client is made.
inline standin::CoupleService& coupleStandin() {
  static std::unique_ptr<standin::CoupleService> service = [] {
    standin::CoupleService::Options options;
    options.clientId = KRAppConfiguration::clientId();
    options.clientSecret = KRAppConfiguration::clientSecret();
    auto s = std::make_unique<standin::CoupleService>(options);
    if (!s->start()) {
      std::abort();
    }
    KRAppConfiguration::overrideSection(
        QStringLiteral("couple_service"),
        QJsonObject{{QStringLiteral("hosts"), QJsonArray{s->hostAndPort(), QStringLiteral("lab.korrin.test"),
                                                         QStringLiteral("dev.korrin.test")}}});
    return s;
  }();
  return *service;
}

}  // namespace standin_test
