#pragma once

#include "Platform/Foundation/Calendar.h"

#include <QString>

// Durations as calendar differences, for the length shown on video thumbnails.
namespace NSDate_TimeInterval {

// Years, months, days, hours, minutes and seconds between now and now plus the interval.
[[nodiscard]] fnd::DateComponents componetsWithTimeInterval(double seconds);
// "m:ss" when the difference has no hours, else "h:mm:ss"; days and larger units are not shown.
[[nodiscard]] QString timeDescriptionOfTimeInterval(double seconds);

}  // namespace NSDate_TimeInterval
