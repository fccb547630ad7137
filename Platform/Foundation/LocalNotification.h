#pragma once

#include "Platform/Foundation/Date.h"

#include <QString>
#include <QVariantMap>

namespace fnd {

// A local reminder as the application schedules it. Nothing shows reminders here; the application object
// keeps the scheduled ones so that they can be listed, cancelled and checked.
struct LocalNotification final {
  Date fireDate;
  QString timeZone;  // empty: the fire date is absolute
  QString soundName;
  QString alertBody;
  QString alertAction;
  int applicationIconBadgeNumber = 0;
  QVariantMap userInfo;

  bool operator==(const LocalNotification&) const = default;
};

}  // namespace fnd
