#include "Libraries/calendar-picker/KRCalendarPickerDefaultWeekdaysProvider.h"

KRCalendarPickerDefaultWeekdaysProvider::KRCalendarPickerDefaultWeekdaysProvider()
    : calendar_(fnd::Calendar::current()) {}

KRCalendarPickerDefaultDaysProvider& KRCalendarPickerDefaultWeekdaysProvider::daysProvider() const {
  if (!daysProvider_) {
    daysProvider_ = std::make_unique<KRCalendarPickerDefaultDaysProvider>();
    daysProvider_->setCalendar(calendar_);
    daysProvider_->setDateOwner(owner_);
  }
  return *daysProvider_;
}

void KRCalendarPickerDefaultWeekdaysProvider::setDateOwner(std::weak_ptr<KRCalendarPickerDateOwner> owner) {
  owner_ = std::move(owner);
  daysProvider().setDateOwner(owner_);
}

void KRCalendarPickerDefaultWeekdaysProvider::setCalendar(const fnd::Calendar& calendar) {
  calendar_ = calendar;
  daysProvider().setCalendar(calendar);
}

fnd::Date KRCalendarPickerDefaultWeekdaysProvider::highlighted() const {
  const auto owner = owner_.lock();
  return owner ? owner->highlightedDate() : fnd::Date();
}

int KRCalendarPickerDefaultWeekdaysProvider::placeInWeek() const {
  return KRCalendarPickerDefaultDaysProvider::daysFromFirstWeekday(calendar_.components(highlighted()).weekday,
                                                                   calendar_.firstWeekday()) +
         1;
}

int KRCalendarPickerDefaultWeekdaysProvider::animationForZoomOutToProvider(
    const KRCalendarPickerDateProviderProtocol*) const {
  return 100 - daysProvider().weekOfMonth();
}

fnd::Date KRCalendarPickerDefaultWeekdaysProvider::dateForPrevAnimation() const {
  return calendar_.dateByAddingWeeks(highlighted(), -1);
}
fnd::Date KRCalendarPickerDefaultWeekdaysProvider::dateForNextAnimation() const {
  return calendar_.dateByAddingWeeks(highlighted(), 1);
}

QString KRCalendarPickerDefaultWeekdaysProvider::titleText() const {
  return KRCalendarPickerDefaultDaysProvider::titleOf(calendar_.components(highlighted()));
}

fnd::Date KRCalendarPickerDefaultWeekdaysProvider::dateForRowAndColumn(int row, int column) const {
  return calendar_.dateByAddingDays(highlighted(), 7 * row + column + 1 - placeInWeek());
}

QString KRCalendarPickerDefaultWeekdaysProvider::labelForDate(const fnd::Date& date) const {
  return daysProvider().labelForDate(date);
}

unsigned KRCalendarPickerDefaultWeekdaysProvider::controlStateForDate(const fnd::Date& date) const {
  return daysProvider().controlStateForDate(date);
}

std::optional<fnd::Date> KRCalendarPickerDefaultWeekdaysProvider::mainDateBegin() const {
  return calendar_.startOfDay(calendar_.dateByAddingDays(highlighted(), 1 - placeInWeek()));
}

std::optional<fnd::Date> KRCalendarPickerDefaultWeekdaysProvider::mainDateEnd() const {
  return calendar_.startOfDay(calendar_.dateByAddingDays(highlighted(), 8 - placeInWeek())).dateByAddingTimeInterval(-1);
}
