#include "Platform/Foundation/TimeZone.h"

#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/IcuCache.h"
#include "Platform/Foundation/IcuText.h"

#include <unicode/timezone.h>

#include <cmath>
#include <memory>
#include <mutex>

namespace fnd {

namespace {

QString hostIdentifier() {
  std::unique_ptr<icu::TimeZone> host(icu::TimeZone::detectHostTimeZone());
  icu::UnicodeString id;
  if (host) {
    host->getID(id);
  }
  if (id.isEmpty() || *host == icu::TimeZone::getUnknown()) {
    return QStringLiteral("UTC");
  }
  return icutext::toQString(id);
}

struct Current {
  std::mutex mutex;
  QString identifier = hostIdentifier();
};

// Never destroyed: a launch asks for it on a work thread that may still run while the process ends.
Current& current() {
  static Current* const instance = new Current;
  return *instance;
}

}  // namespace

std::optional<TimeZone> TimeZone::named(const QString& identifier) {
  if (!icucache::zone(identifier)) {
    return std::nullopt;
  }
  return TimeZone(identifier);
}

TimeZone TimeZone::utc() { return TimeZone(QStringLiteral("UTC")); }

TimeZone TimeZone::current() {
  std::lock_guard lock(fnd::current().mutex);
  return TimeZone(fnd::current().identifier);
}

void TimeZone::setCurrent(const TimeZone& zone) {
  std::lock_guard lock(fnd::current().mutex);
  fnd::current().identifier = zone.identifier();
}

bool TimeZone::setCurrent(const QString& identifier) {
  const std::optional<TimeZone> zone = named(identifier);
  if (!zone) {
    return false;
  }
  setCurrent(*zone);
  return true;
}

int TimeZone::secondsFromGMT(const Date& date) const {
  const auto zone = icucache::zone(identifier_);
  if (!zone) {
    return 0;
  }
  int32_t raw = 0;
  int32_t dst = 0;
  UErrorCode status = U_ZERO_ERROR;
  zone->getOffset(std::floor(date.timeIntervalSince1970()) * 1000.0, false, raw, dst, status);
  return U_SUCCESS(status) ? (raw + dst) / 1000 : 0;
}

int TimeZone::secondsFromGMT() const { return secondsFromGMT(Date(Clock::now())); }

}  // namespace fnd
