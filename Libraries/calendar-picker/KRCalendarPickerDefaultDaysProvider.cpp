/*
 * Answers every question about the month grid by starting from the owner's highlighted date, so no
 * month is stored here and a new highlighted date changes the next answer. The date is split into
 * components, lead() counts the cells before the 1st, and the row count, week row and cell dates
 * follow from that count. Control states also compare each cell with the owner's selected date.
 * The calendar must be set through setCalendar, which keeps the formatter and the two memos in
 * step with it.
 */
#include "Libraries/calendar-picker/KRCalendarPickerDefaultDaysProvider.h"

namespace {
// One-entry cache keyed by the date alone. The calendar is not part of the key, so whoever changes
// the calendar must reset the memo, or old components would be returned for an unchanged date.
fnd::DateComponents memoComponents(const fnd::Calendar& calendar, const fnd::Date& date,
                                   std::optional<std::pair<fnd::Date, fnd::DateComponents>>& memo) {
  if (!memo || memo->first != date) memo = std::make_pair(date, calendar.components(date));
  return memo->second;
}
}  // namespace

KRCalendarPickerDefaultDaysProvider::KRCalendarPickerDefaultDaysProvider()
    : calendar_(fnd::Calendar::current()), dateFormatter_(std::make_unique<fnd::DateFormatter>(QStringLiteral("ccc"))) {}

// The formatter takes the same locale and time zone as the calendar, so that column names are read
// in the zone the dates were built in.
void KRCalendarPickerDefaultDaysProvider::setCalendar(const fnd::Calendar& calendar) {
  calendar_ = calendar;
  dateFormatter_->setLocale(calendar.locale());
  dateFormatter_->setTimeZone(calendar.timeZone());
  hMemo_.reset();
  sMemo_.reset();
}

// Read from the owner each time; once the owner is gone this is a default-constructed date, not
// the last one seen.
fnd::Date KRCalendarPickerDefaultDaysProvider::highlighted() const {
  const auto owner = owner_.lock();
  return owner ? owner->highlightedDate() : fnd::Date();
}

fnd::DateComponents KRCalendarPickerDefaultDaysProvider::highlightedComponents() const {
  return memoComponents(calendar_, highlighted(), hMemo_);
}

// C++ % keeps the sign of the dividend, hence the second step. With weekday -26 and firstWeekday
// 1, -27 % 7 is -6, and adding 7 gives 1.
int KRCalendarPickerDefaultDaysProvider::daysFromFirstWeekday(int weekday, int firstWeekday) {
  return ((weekday - firstWeekday) % 7 + 7) % 7;
}

QString KRCalendarPickerDefaultDaysProvider::titleOf(const fnd::DateComponents& c) {
  return QStringLiteral("%1.%2").arg(c.year, 4, 10, QLatin1Char('0')).arg(c.month, 2, 10, QLatin1Char('0'));
}

// Steps back from the highlighted weekday to the 1st without reducing the result. Wednesday the
// 31st gives 4 - 31 + 1 = -26, which in a week starting on Sunday leaves one cell before the 1st.
int KRCalendarPickerDefaultDaysProvider::lead(const fnd::DateComponents& h) const {
  return daysFromFirstWeekday(h.weekday - h.day + 1, calendar_.firstWeekday());
}

// Asks the other provider for its zoom-out code towards this one, so the two codes of a pair add
// up to 200. Without another provider the code is 0.
int KRCalendarPickerDefaultDaysProvider::animationForZoomInToProvider(
    const KRCalendarPickerDateProviderProtocol* other) const {
  return other ? 200 - other->animationForZoomOutToProvider(this) : 0;
}

fnd::Date KRCalendarPickerDefaultDaysProvider::dateForPrevAnimation() const {
  return calendar_.dateByAddingMonths(highlighted(), -1);
}
fnd::Date KRCalendarPickerDefaultDaysProvider::dateForNextAnimation() const {
  return calendar_.dateByAddingMonths(highlighted(), 1);
}
fnd::Date KRCalendarPickerDefaultDaysProvider::dateForLongPrevAnimation() const {
  return calendar_.dateByAddingMonths(highlighted(), -12);
}
fnd::Date KRCalendarPickerDefaultDaysProvider::dateForLongNextAnimation() const {
  return calendar_.dateByAddingMonths(highlighted(), 12);
}

// Adding 6 rounds up to whole weeks: a lead of 1 and 31 days give 38 / 7 = 5 rows, a lead of 0 and
// 28 days give 4.
int KRCalendarPickerDefaultDaysProvider::rowsCount() const {
  const auto h = highlightedComponents();
  return (lead(h) + calendar_.numberOfDaysInMonth(highlighted()) + 6) / 7;
}

int KRCalendarPickerDefaultDaysProvider::weekOfMonth() const {
  const auto h = highlightedComponents();
  return (lead(h) + h.day - 1) / 7 + 1;
}

// With a first weekday of 2, column 6 gives (1 + 6) % 7 + 1 = 1, Sunday.
QString KRCalendarPickerDefaultDaysProvider::columnName(int column) const {
  // Column i holds weekday f + i; 1 January 2006 was a Sunday, so its week gives every weekday by name.
  const int weekday = (calendar_.firstWeekday() - 1 + column) % 7 + 1;
  const fnd::Date sunday = calendar_.startOfDay(2006, 1, 1);
  // 43200 seconds move the instant from midnight to midday, away from the edge where a small time
  // shift would name the neighbouring day.
  return dateFormatter_->stringFromDate(calendar_.dateByAddingDays(sunday, weekday - 1).dateByAddingTimeInterval(43200));
}

QString KRCalendarPickerDefaultDaysProvider::titleText() const { return titleOf(highlightedComponents()); }

// Counts from the highlighted date, not from the 1st, which keeps its time of day. For the 31st
// with a lead of 1, row 4 column 3 gives 28 + 3 - 1 - 30 = 0, the date itself, and row 0 column 0
// gives -31, the last day of the month before.
fnd::Date KRCalendarPickerDefaultDaysProvider::dateForRowAndColumn(int row, int column) const {
  const auto h = highlightedComponents();
  return calendar_.dateByAddingDays(highlighted(), 7 * row + column - lead(h) - (h.day - 1));
}

QString KRCalendarPickerDefaultDaysProvider::labelForDate(const fnd::Date& date) const {
  return QString::number(calendar_.components(date).day);
}

unsigned KRCalendarPickerDefaultDaysProvider::controlState(const fnd::DateComponents& d, const fnd::DateComponents& h,
                                                           const fnd::DateComponents& s) {
  unsigned state = 0;
  // Years are not compared: a grid never reaches the same month of another year.
  if (d.month != h.month) state |= KRCalendarControlDisabled;
  if (d.month == h.month && d.day == h.day) state |= KRCalendarControlHighlighted;
  // The selected date may lie in any year, so this test needs year and era as well; it can combine
  // with either flag above.
  if (d.day == s.day && d.month == s.month && d.year == s.year && d.era == s.era) state |= KRCalendarControlSelected;
  return state;
}

// The highlighted and selected components are the same for a whole grid and come from the memos;
// only the cell's own date is split at each call.
unsigned KRCalendarPickerDefaultDaysProvider::controlStateForDate(const fnd::Date& date) const {
  const auto owner = owner_.lock();
  if (!owner) return 0;
  return controlState(calendar_.components(date), highlightedComponents(),
                      memoComponents(calendar_, owner->selectedDate(), sMemo_));
}

std::optional<fnd::Date> KRCalendarPickerDefaultDaysProvider::mainDateBegin() const {
  const auto h = highlightedComponents();
  return calendar_.startOfDay(h.year, h.month, 1);
}

// Goes to the 1st, one month on and one day back, so month length never matters: 31 January 14:30
// becomes 1 January, 1 February, then 31 January, still at 14:30. Unlike mainDateBegin, the result
// keeps the highlighted time of day.
std::optional<fnd::Date> KRCalendarPickerDefaultDaysProvider::mainDateEnd() const {
  const auto h = highlightedComponents();
  fnd::DateComponents first;
  first.year = h.year;
  first.month = h.month;
  first.day = 1;
  first.hour = h.hour;
  first.minute = h.minute;
  first.second = h.second;
  return calendar_.dateByAddingDays(calendar_.dateByAddingMonths(calendar_.dateFromComponents(first), 1), -1);
}
