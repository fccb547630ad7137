#include "Platform/Foundation/ChineseCalendar.h"

#include "Platform/Foundation/IcuCache.h"
#include "Platform/Foundation/IcuText.h"

#include <unicode/calendar.h>
#include <unicode/gregocal.h>
#include <unicode/timezone.h>

#include <memory>

namespace fnd {

namespace {

// ICU counts Chinese years from 2637 BCE; the Gregorian number of a lunar year is its extended year less this.
constexpr int kExtendedYearOffset = 2637;

std::unique_ptr<icu::Calendar> makeChinese(const QString& zoneIdentifier) { return icucache::chinese(zoneIdentifier); }

int get(const icu::Calendar& calendar, UCalendarDateFields which) {
  UErrorCode status = U_ZERO_ERROR;
  const int32_t value = calendar.get(which, status);
  return U_SUCCESS(status) ? value : 0;
}

}  // namespace

ChineseCalendar::LunarDate ChineseCalendar::lunarDate(const Date& date, const TimeZone& zone) {
  LunarDate lunar;
  auto calendar = makeChinese(zone.identifier());
  if (!calendar) {
    return lunar;
  }
  UErrorCode status = U_ZERO_ERROR;
  calendar->setTime(date.timeIntervalSince1970() * 1000.0, status);
  if (U_FAILURE(status)) {
    return lunar;
  }
  lunar.year = get(*calendar, UCAL_EXTENDED_YEAR) - kExtendedYearOffset;
  lunar.month = get(*calendar, UCAL_MONTH) + 1;
  lunar.isLeapMonth = get(*calendar, UCAL_IS_LEAP_MONTH) != 0;
  lunar.day = get(*calendar, UCAL_DATE);
  return lunar;
}

ChineseCalendar::Year ChineseCalendar::year(int lunarYear) {
  Year result;
  result.year = lunarYear;
  // The published calendar is reckoned in China's standard time, whatever the device's zone.
  const QString china = QStringLiteral("GMT+08:00");
  auto calendar = makeChinese(china);
  if (!calendar) {
    return result;
  }
  calendar->clear();
  calendar->set(UCAL_EXTENDED_YEAR, lunarYear + kExtendedYearOffset);
  calendar->set(UCAL_MONTH, 0);
  calendar->set(UCAL_IS_LEAP_MONTH, 0);
  calendar->set(UCAL_DATE, 1);
  calendar->set(UCAL_HOUR_OF_DAY, 12);
  UErrorCode status = U_ZERO_ERROR;
  const UDate first = calendar->getTime(status);
  if (U_FAILURE(status)) {
    return result;
  }
  UErrorCode gregorianStatus = U_ZERO_ERROR;
  icu::GregorianCalendar gregorian(icu::TimeZone::createTimeZone(icutext::copy(china)), gregorianStatus);
  gregorian.setTime(first, gregorianStatus);
  result.firstYear = get(gregorian, UCAL_EXTENDED_YEAR);
  result.firstMonth = get(gregorian, UCAL_MONTH) + 1;
  result.firstDay = get(gregorian, UCAL_DATE);

  // Walk month by month until the next year begins.
  calendar->setTime(first, status);
  while (U_SUCCESS(status) && get(*calendar, UCAL_EXTENDED_YEAR) == lunarYear + kExtendedYearOffset) {
    const int32_t days = calendar->getActualMaximum(UCAL_DATE, status);
    if (get(*calendar, UCAL_IS_LEAP_MONTH) != 0) {
      result.leapMonth = get(*calendar, UCAL_MONTH) + 1;
    }
    result.monthLengths.push_back(days);
    calendar->add(UCAL_DATE, days, status);
  }
  return result;
}

}  // namespace fnd
