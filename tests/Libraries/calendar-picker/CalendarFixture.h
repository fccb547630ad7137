/*
 * Gives calendar tests fixed inputs and a plain-text record of what the picker did. Dates are
 * built and printed through an explicit calendar. Source and Recorder each hold a calendar of
 * their own, the current one by default, so a test in another locale has to assign it to both.
 * Source turns a date into a day number to look up its answer, and Recorder turns each callback
 * into one string, so a test can compare a whole sequence at once.
 */
#pragma once

// Shared pieces of the calendar tests: dates in a chosen locale's calendar, a date owner for the providers,
// the skin with solid-colour pictures that pixel probes can tell apart, a data source that answers from a
// table, and a delegate that writes down every call in order.

#include "Libraries/calendar-picker/KRCalendarPicker.h"
#include "Libraries/calendar-picker/KRCalendarSkin.h"

#include "tests/support/CivilDates.h"

#include "Platform/Foundation/Calendar.h"
#include "Platform/Foundation/Locale.h"
#include "Platform/Foundation/TimeZone.h"
#include "Platform/UI/Drawing/Image.h"

#include <QStringList>

#include <map>
#include <utility>

namespace caltest {

// Only the locale varies; the time zone remains the current one.
inline fnd::Calendar calendarOf(const char* locale) {
  return fnd::Calendar(fnd::TimeZone::current(), fnd::Locale(QString::fromLatin1(locale)));
}

inline fnd::Date at(const fnd::Calendar& cal, int y, int m, int d, int h = 0, int mi = 0, int s = 0) {
  return korrintest::wallTime(cal, y, m, d, h, mi, s);
}

// "2014-06-15 10:00:00" in the calendar's zone.
inline QString text(const fnd::Calendar& cal, const fnd::Date& date) {
  // The fields are zero-padded, so June prints as 06 and texts of four-digit years have equal
  // length.
  const auto c = cal.components(date);
  return QString::asprintf("%04d-%02d-%02d %02d:%02d:%02d", c.year, c.month, c.day, c.hour, c.minute, c.second);
}

// Tests write the two fields directly, and the picker reads them through the overrides.
struct Owner final : KRCalendarPickerDateOwner {
  fnd::Date selected;
  fnd::Date highlighted;
  [[nodiscard]] fnd::Date selectedDate() const override { return selected; }
  [[nodiscard]] fnd::Date highlightedDate() const override { return highlighted; }
};

inline const ui::Color kMainText = ui::Color::fromHex(0x8E44AD);
inline const ui::Color kBirthday = ui::Color::fromHex(0xE02020);
inline const ui::Color kMark = ui::Color::fromHex(0x20C020);
inline const ui::Color kDot = ui::Color::fromHex(0x2040E0);

// Keys not listed get no colour or a null image, so only the values defined above can come from
// here.
inline void installSkin() {
  KRCalendarSkin::setProviders(
      [](const QString& key) -> std::optional<ui::Color> {
        if (key == QLatin1String("kSkinMainTextColor")) return kMainText;
        return std::nullopt;
      },
      [](const QString& key) -> ui::Image::Ptr {
        if (key == QLatin1String("kMemoryCalendarBirthdayMarkImage")) return ui::Image::imageWithColor(kBirthday, {20, 20});
        if (key == QLatin1String("kMemoryCalendarMarkImage")) return ui::Image::imageWithColor(kMark, {12, 4});
        if (key == QLatin1String("kMemoryCalendarDotImage")) return ui::Image::imageWithColor(kDot, {6, 6});
        return nullptr;
      });
}

// Events and marks by day of month, whatever the month.
struct Source final : KRCalendarPickerDataSourceProtocol {
  std::map<int, int> events;
  std::map<int, int> marks;
  // Decides which day number a date falls on, and so which table entry answers.
  fnd::Calendar calendar = fnd::Calendar::current();
  // Counts both kinds of question, including those answered with 0.
  int calls = 0;
  int calendarPickerNumberOfEventsForDate(KRCalendarPicker&, const fnd::Date& date, int) override {
    ++calls;
    // Uses find because indexing the map would insert an entry for every day asked about.
    const auto it = events.find(calendar.components(date).day);
    return it == events.end() ? 0 : it->second;
  }
  int calendarPickerMarkTypeForDate(KRCalendarPicker&, const fnd::Date& date, int) override {
    ++calls;
    const auto it = marks.find(calendar.components(date).day);
    return it == marks.end() ? 0 : it->second;
  }
};

struct Recorder final : KRCalendarPickerDelegateProtocol {
  QStringList calls;
  // The answer to the should-set-state question. Set to false it refuses the change, and the
  // question is still recorded.
  bool allow = true;
  fnd::Calendar calendar = fnd::Calendar::current();
  void calendarPickerAnimateNewHeight(KRCalendarPicker&, double height) override {
    calls << QStringLiteral("height %1").arg(height);
  }
  bool calendarPickerShouldSetState(KRCalendarPicker&, int to, int from) override {
    // The new state comes first: going from 0 to 1 is written "should 1<0".
    calls << QStringLiteral("should %1<%2").arg(to).arg(from);
    return allow;
  }
  void calendarPickerWillSetState(KRCalendarPicker&, int to, int from) override {
    calls << QStringLiteral("will %1<%2").arg(to).arg(from);
  }
  void calendarPickerDidSetState(KRCalendarPicker&, int state, int old) override {
    calls << QStringLiteral("did %1<%2").arg(state).arg(old);
  }
  void calendarPickerDateSelected(KRCalendarPicker&, const fnd::Date& date, int state) override {
    calls << QStringLiteral("date %1 %2").arg(text(calendar, date)).arg(state);
  }
  void calendarPickerTitleDidChanged(KRCalendarPicker&, const QString& title) override {
    calls << QStringLiteral("title %1").arg(title);
  }
  // Hands over the record and leaves it empty, so the next check sees only later calls.
  [[nodiscard]] QStringList take() { return std::exchange(calls, {}); }
};

}  // namespace caltest
