#pragma once

// Shared by the test programs of the service road: a loopback couple service per test program, the
// application's configuration pointed at it, and a wait that turns the main loop.
#include "Classes/shell/KRAppConfiguration.h"
#include "Platform/Foundation/Sandbox.h"
#include "standin/couple/CoupleService.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QJsonArray>

#include <functional>
#include <memory>

namespace standin_test {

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
