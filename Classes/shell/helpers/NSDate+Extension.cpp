#include "Classes/shell/helpers/NSDate+Extension.h"

#include "Classes/shell/helpers/NSDateFormatter+Category.h"
#include "Platform/Foundation/Calendar.h"
#include "Platform/Foundation/ChineseCalendar.h"
#include "Platform/Foundation/ChineseCalendarTable.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Localization.h"

#include <QHash>

#include <array>
#include <cmath>
#include <utility>

namespace NSDate_Extension {

namespace {

constexpr qint64 kSecondsPerDay = 86400;

const std::array<const char*, 7> kWeekdayNames = {"星期日", "星期一", "星期二", "星期三", "星期四", "星期五", "星期六"};
const std::array<const char*, 12> kZodiac = {"鼠", "牛", "虎", "兔", "龙", "蛇", "马", "羊", "猴", "鸡", "狗", "猪"};
const std::array<const char*, 13> kLunarMonths = {"*",  "正", "二", "三", "四",   "五", "六",
                                                  "七", "八", "九", "十", "十一", "腊"};
const std::array<const char*, 31> kLunarDays = {"*",    "初一", "初二", "初三", "初四", "初五", "初六", "初七",
                                                "初八", "初九", "初十", "十一", "十二", "十三", "十四", "十五",
                                                "十六", "十七", "十八", "十九", "二十", "廿一", "廿二", "廿三",
                                                "廿四", "廿五", "廿六", "廿七", "廿八", "廿九", "三十"};

const QHash<QString, QString>& lunarFestivals() {
  static const QHash<QString, QString> table = {
      {"1-1", QString::fromUtf8("春节")}, {"1-15", QString::fromUtf8("元宵")}, {"5-5", QString::fromUtf8("端午")},
      {"7-7", QString::fromUtf8("七夕")}, {"7-15", QString::fromUtf8("中元")}, {"8-15", QString::fromUtf8("中秋")},
      {"9-9", QString::fromUtf8("重阳")}, {"12-8", QString::fromUtf8("腊八")}, {"12-24", QString::fromUtf8("小年")},
  };
  return table;
}

const QHash<QString, QString>& gregorianFestivals() {
  static const QHash<QString, QString> table = {
      {"1-1", QString::fromUtf8("元旦")},    {"2-14", QString::fromUtf8("情人节")},
      {"3-8", QString::fromUtf8("妇女节")},  {"4-1", QString::fromUtf8("愚人节")},
      {"5-1", QString::fromUtf8("劳动节")},  {"6-1", QString::fromUtf8("儿童节")},
      {"7-1", QString::fromUtf8("建党节")},  {"8-1", QString::fromUtf8("建军节")},
      {"10-1", QString::fromUtf8("国庆节")}, {"12-25", QString::fromUtf8("圣诞节")},
  };
  return table;
}

qint64 floorDiv(qint64 a, qint64 b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0); }

bool isLeapYear(qint64 year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

fnd::DateComponents parts(const fnd::Date& date) { return fnd::Calendar::current().components(date); }

// Both dates in one calendar: taking the current one costs a lock each for its zone and locale.
std::pair<fnd::DateComponents, fnd::DateComponents> parts(const fnd::Date& a, const fnd::Date& b) {
  const fnd::Calendar calendar = fnd::Calendar::current();
  return {calendar.components(a), calendar.components(b)};
}

// Formats are keys of the default localisation table, which falls back to the key itself.
QString localizedFormat(const char* key) { return fnd::Localization::localizedString(QString::fromUtf8(key)); }

QString formatInCurrentLocale(const fnd::Date& date, const char* key) {
  auto formatter = NSDateFormatter_Category::dateFormatterWithFormat(localizedFormat(key));
  formatter->setLocale(fnd::Locale::current());
  return formatter->stringFromDate(date);
}

QString format(const fnd::Date& date, const char* pattern) {
  return NSDateFormatter_Category::dateFormatterWithFormat(QString::fromUtf8(pattern))->stringFromDate(date);
}

fnd::Date stepped(const fnd::Date& date, int months, int years) {
  fnd::DateComponents c = parts(date);
  c.month += months;
  c.year += years;
  return fnd::Calendar::current().dateFromComponents(c);
}

qint64 wholeSeconds(const fnd::Date& date) { return static_cast<qint64>(std::floor(date.timeIntervalSince1970())); }

long long truncatedQuotient(double seconds, double unit) { return static_cast<long long>(seconds / unit); }

}  // namespace

bool dateIsHoliday(const fnd::Date& self) {
  const int weekday = getDayOfWeek(self);
  return weekday == 1 || weekday == 7;
}

bool dateIsSameDay(const fnd::Date& self, const fnd::Date& date) {
  const auto [a, b] = parts(self, date);
  return a.year == b.year && a.month == b.month && a.day == b.day;
}

bool dateIsSameMonthInYear(const fnd::Date& self, const fnd::Date& date) {
  const auto [a, b] = parts(self, date);
  return a.year == b.year && a.month == b.month;
}

bool dateIsSameWeekInYear(const fnd::Date& self, const fnd::Date& date) {
  const auto [a, b] = parts(self, date);
  return a.year == b.year && a.weekOfYear == b.weekOfYear;
}

bool dateIsSameYear(const fnd::Date& self, const fnd::Date& date) {
  const auto [a, b] = parts(self, date);
  return a.year == b.year;
}

bool dateIsEarlier(const fnd::Date& self, const fnd::Date& date) {
  return self.timeIntervalSince1970() < date.timeIntervalSince1970();
}

int getDayOfWeek(const fnd::Date& self) { return parts(self).weekday; }

QString getDayOfWeekString(const fnd::Date& self) {
  const int weekday = getDayOfWeek(self);
  if (weekday < 1 || weekday > 7) {
    return QString();
  }
  return QString::fromUtf8(kWeekdayNames.at(static_cast<std::size_t>(weekday - 1)));
}

int getYear(const fnd::Date& self) { return parts(self).year; }
int getMonth(const fnd::Date& self) { return parts(self).month; }
int getDay(const fnd::Date& self) { return parts(self).day; }

QString getDateString(const fnd::Date& self) { return format(self, "yyyy-MM-dd"); }
QString getDateTimeString(const fnd::Date& self) { return format(self, "yyyy-MM-dd HH:mm:ss"); }

fnd::Date getDateZeroTime(const fnd::Date& self) { return fnd::Calendar::current().startOfDay(self); }

QString formattedTime(const fnd::Date& self) {
  const fnd::Date now(fnd::Clock::now());
  if (dateIsSameDay(self, now)) {
    return formatInCurrentLocale(self, "HH:mm");
  }
  if (dateIsSameYear(self, now)) {
    const fnd::Date yesterday = previousDay(now);
    if (dateIsSameDay(self, yesterday)) {
      return formatInCurrentLocale(self, "昨天 HH:mm");
    }
    if (dateIsSameDay(self, previousDay(yesterday))) {
      return formatInCurrentLocale(self, "前天 HH:mm");
    }
    return formatInCurrentLocale(self, "MM月dd日 HH:mm");
  }
  return formatInCurrentLocale(self, "yyyy年MM月dd日 HH:mm");
}

fnd::Date previousDay(const fnd::Date& self) { return self.dateByAddingTimeInterval(-86400); }
fnd::Date nextDay(const fnd::Date& self) { return self.dateByAddingTimeInterval(86400); }
fnd::Date preWeek(const fnd::Date& self) { return self.dateByAddingTimeInterval(-604800); }
fnd::Date nextWeek(const fnd::Date& self) { return self.dateByAddingTimeInterval(604800); }
fnd::Date previousMonth(const fnd::Date& self) { return stepped(self, -1, 0); }
fnd::Date nextMonth(const fnd::Date& self) { return stepped(self, 1, 0); }
fnd::Date previousYear(const fnd::Date& self) { return stepped(self, 0, -1); }
fnd::Date nextYear(const fnd::Date& self) { return stepped(self, 0, 1); }

int dateCountOfMonth(const fnd::Date& self) {
  const fnd::DateComponents c = parts(self);
  if (c.month < 1 || c.month > 12 || c.year < 1) {
    return 0;
  }
  switch (c.month) {
    case 4:
    case 6:
    case 9:
    case 11:
      return 30;
    case 2:
      return isLeapYear(c.year) ? 29 : 28;
    default:
      return 31;
  }
}

int dateCountOfYear(const fnd::Date& self) { return countDaysOfYear(getYear(self)); }

fnd::Date monthDateBegin(const fnd::Date& self) {
  const fnd::DateComponents c = parts(self);
  return fnd::Calendar::current().startOfDay(c.year, c.month, 1);
}

fnd::Date monthDateEnd(const fnd::Date& self) {
  const fnd::Calendar calendar = fnd::Calendar::current();
  return calendar.dateByAddingMonths(monthDateBegin(self), 1).dateByAddingTimeInterval(-1);
}

int dateToDateNumber(const fnd::Date& self) { return timestampToDateNumber(wholeSeconds(self)); }

QString toLunar(const fnd::Date& self) { return toLunarWithYear(self, true); }

QString toLunarWithYear(const fnd::Date& self, bool withYear) {
  const fnd::DateComponents c = parts(self);
  // Day count: 1 on the first day of the table's first lunar year.
  qint64 n = fnd::Calendar::daysSince1970(fnd::CivilDate{c.year, c.month, c.day}) -
             fnd::Calendar::daysSince1970(fnd::CivilDate{fnd::chinesecalendartable::kFirstDayYear,
                                                         fnd::chinesecalendartable::kFirstDayMonth,
                                                         fnd::chinesecalendartable::kFirstDayDay}) +
             1;
  if (n < 1) {
    return QString();
  }
  int lunarYear = 0;
  int month = 0;
  for (std::size_t index = 0; index < fnd::chinesecalendartable::kEntries.size() && month == 0; ++index) {
    const std::int32_t entry = fnd::chinesecalendartable::kEntries[index];
    const int top = entry >= 4095 ? 12 : 11;
    for (int bit = top; bit >= 0; --bit) {
      const int length = 29 + ((entry >> bit) & 1);
      if (n <= length) {
        lunarYear = fnd::chinesecalendartable::kFirstYear + static_cast<int>(index);
        month = top + 1 - bit;
        if (entry >= 4095) {
          const int leap = entry / 65536;
          if (month == leap + 1) {
            month = -leap;
          } else if (month > leap + 1) {
            month -= 1;
          }
        }
        break;
      }
      n -= length;
    }
  }
  if (month == 0) {
    return QString();
  }
  const auto day = static_cast<std::size_t>(n);
  const QString monthName = QString::fromUtf8(kLunarMonths.at(static_cast<std::size_t>(month < 0 ? -month : month)));
  const QString monthText = month < 0 ? QString::fromUtf8("闰%1").arg(monthName) : monthName;
  const QString dayText = QString::fromUtf8(kLunarDays.at(day));
  QString text;
  if (withYear) {
    const auto zodiac = static_cast<std::size_t>(((lunarYear - 4) % 60) % 12);
    text = QString::fromUtf8("%1年 %2月%3").arg(QString::fromUtf8(kZodiac.at(zodiac)), monthText, dayText);
  } else {
    text = QString::fromUtf8("%1月%2").arg(monthText, dayText);
  }
  std::optional<QString> festival = getLunarHoliDayDate(self);
  if (!festival) {
    festival = getGregorianHoliDayDate(self);
  }
  if (festival) {
    text += QLatin1Char(' ') + *festival;
  }
  return text;
}

long long minutesAfterDate(const fnd::Date& self, const fnd::Date& date) {
  return truncatedQuotient(self.timeIntervalSinceDate(date), 60);
}
long long hoursAfterDate(const fnd::Date& self, const fnd::Date& date) {
  return truncatedQuotient(self.timeIntervalSinceDate(date), 3600);
}
long long daysAfterDate(const fnd::Date& self, const fnd::Date& date) {
  return truncatedQuotient(self.timeIntervalSinceDate(date), 86400);
}
long long minutesBeforeDate(const fnd::Date& self, const fnd::Date& date) {
  return truncatedQuotient(date.timeIntervalSinceDate(self), 60);
}
long long hoursBeforeDate(const fnd::Date& self, const fnd::Date& date) {
  return truncatedQuotient(date.timeIntervalSinceDate(self), 3600);
}
long long daysBeforeDate(const fnd::Date& self, const fnd::Date& date) {
  return truncatedQuotient(date.timeIntervalSinceDate(self), 86400);
}

std::optional<fnd::Date> dateFromDateString(const QString& text) {
  return NSDateFormatter_Category::dateFormatterWithFormat(QStringLiteral("yyyy-MM-dd"))->dateFromString(text);
}

std::optional<fnd::Date> dateFromDateTimeString(const QString& text) {
  return NSDateFormatter_Category::defaultDateFormatter()->dateFromString(text);
}

fnd::Date dateFromNumber(int number) { return fnd::Date(static_cast<double>(dateNumberToTimestamp(number))); }

int dateNumberFromDateString(const QString& text) {
  // Read as a calendar date: at UTC midnight the seconds are an exact multiple of a day.
  auto formatter = NSDateFormatter_Category::dateFormatterWithFormat(QStringLiteral("yyyy-MM-dd"));
  formatter->setTimeZone(fnd::TimeZone::utc());
  const std::optional<fnd::Date> date = formatter->dateFromString(text);
  if (!date) {
    return 0;
  }
  return static_cast<int>(floorDiv(wholeSeconds(*date), kSecondsPerDay) + 1);
}

int timestampToDateNumber(qint64 seconds) {
  const qint64 offset = fnd::TimeZone::current().secondsFromGMT(fnd::Date(static_cast<double>(seconds)));
  return static_cast<int>(floorDiv(seconds + offset, kSecondsPerDay) + 1);
}

qint64 dateNumberToTimestamp(int number) {
  const fnd::CivilDate date = fnd::Calendar::civilDate(static_cast<qint64>(number) - 1);
  const fnd::Date start = fnd::Calendar::current().startOfDay(date.year, date.month, date.day);
  return wholeSeconds(start);
}

fnd::Date dateWithTimeIntervalInMilliSecondSince1970(double value) {
  return fnd::Date(value > 140000000000.0 ? value / 1000.0 : value);
}

int countDaysOfYear(int year) { return isLeapYear(year) ? 366 : 365; }

std::optional<QString> getLunarHoliDayDate(const fnd::Date& date) {
  const fnd::TimeZone zone = fnd::TimeZone::current();
  const fnd::ChineseCalendar::LunarDate tomorrow =
      fnd::ChineseCalendar::lunarDate(date.dateByAddingTimeInterval(86400), zone);
  if (tomorrow.month == 1 && tomorrow.day == 1) {
    return QString::fromUtf8("除夕");
  }
  const fnd::ChineseCalendar::LunarDate today = fnd::ChineseCalendar::lunarDate(date, zone);
  const auto it = lunarFestivals().constFind(QStringLiteral("%1-%2").arg(today.month).arg(today.day));
  if (it == lunarFestivals().constEnd()) {
    return std::nullopt;
  }
  return *it;
}

std::optional<QString> getGregorianHoliDayDate(const fnd::Date& date) {
  const fnd::DateComponents c = parts(date);
  const auto it = gregorianFestivals().constFind(QStringLiteral("%1-%2").arg(c.month).arg(c.day));
  if (it == gregorianFestivals().constEnd()) {
    return std::nullopt;
  }
  return *it;
}

bool isNight() {
  const int hour = parts(fnd::Date(fnd::Clock::now())).hour;
  return hour >= 19 || hour < 8;
}

QString getDateStringFromDateTimestamp(double seconds) {
  const fnd::Date date(seconds <= 0 ? fnd::Clock::now() : seconds);
  return formatInCurrentLocale(date, "yyyy年M月d日 aH:mm");
}

double getDateTimestampFromDateString(const std::optional<QString>& text) {
  if (!text) {
    return fnd::Clock::now();
  }
  auto formatter = NSDateFormatter_Category::dateFormatterWithFormat(localizedFormat("yyyy年M月d日 aH:mm"));
  formatter->setLocale(fnd::Locale::current());
  const std::optional<fnd::Date> date = formatter->dateFromString(*text);
  return date ? date->timeIntervalSince1970() : 0.0;
}

}  // namespace NSDate_Extension
