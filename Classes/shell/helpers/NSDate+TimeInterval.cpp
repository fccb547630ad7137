#include "Classes/shell/helpers/NSDate+TimeInterval.h"

#include "Platform/Foundation/Clock.h"

namespace NSDate_TimeInterval {

fnd::DateComponents componetsWithTimeInterval(double seconds) {
  const fnd::Date now(fnd::Clock::now());
  return fnd::Calendar::current().difference(now, now.dateByAddingTimeInterval(seconds));
}

QString timeDescriptionOfTimeInterval(double seconds) {
  const fnd::DateComponents c = componetsWithTimeInterval(seconds);
  if (c.hour == 0) {
    return QString::asprintf("%lld:%02lld", static_cast<long long>(c.minute), static_cast<long long>(c.second));
  }
  return QString::asprintf("%lld:%02lld:%02lld", static_cast<long long>(c.hour), static_cast<long long>(c.minute),
                           static_cast<long long>(c.second));
}

}  // namespace NSDate_TimeInterval
