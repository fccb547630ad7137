#pragma once

#include "Libraries/calendar-picker/KRCalendarPickerDefaultDaysProvider.h"

#include <memory>

// The week row (state 1): the seven days of the highlighted date's week, from the calendar's first weekday.
class KRCalendarPickerDefaultWeekdaysProvider final : public KRCalendarPickerDateProviderProtocol {
 public:
  KRCalendarPickerDefaultWeekdaysProvider();

  [[nodiscard]] int canDiffuse() const override { return 0; }
  [[nodiscard]] int animationForPrev() const override { return KRCalendarAnimationScrollLeft; }
  [[nodiscard]] int animationForNext() const override { return KRCalendarAnimationScrollRight; }
  [[nodiscard]] int animationForZoomInToProvider(const KRCalendarPickerDateProviderProtocol*) const override {
    return 0;
  }
  // 100 − w, w being the highlighted date's week row in its month.
  [[nodiscard]] int animationForZoomOutToProvider(const KRCalendarPickerDateProviderProtocol* other) const override;
  [[nodiscard]] fnd::Date dateForPrevAnimation() const override;
  [[nodiscard]] fnd::Date dateForNextAnimation() const override;
  [[nodiscard]] int rowsCount() const override { return 1; }
  [[nodiscard]] int columnsCount() const override { return 7; }
  [[nodiscard]] QString columnName(int column) const override { return daysProvider().columnName(column); }
  [[nodiscard]] QString titleText() const override;
  [[nodiscard]] fnd::Date dateForRowAndColumn(int row, int column) const override;
  [[nodiscard]] QString labelForDate(const fnd::Date& date) const override;
  [[nodiscard]] unsigned controlStateForDate(const fnd::Date& date) const override;
  [[nodiscard]] std::shared_ptr<KRCalendarPickerDateOwner> dateOwner() const override { return owner_.lock(); }
  void setDateOwner(std::weak_ptr<KRCalendarPickerDateOwner> owner) override;
  [[nodiscard]] const fnd::Calendar& calendar() const override { return calendar_; }
  void setCalendar(const fnd::Calendar& calendar) override;
  // The week from 00:00 of its first weekday to the last second before the next week.
  [[nodiscard]] std::optional<fnd::Date> mainDateBegin() const override;
  [[nodiscard]] std::optional<fnd::Date> mainDateEnd() const override;

  [[nodiscard]] KRCalendarPickerDefaultDaysProvider& daysProvider() const;

 private:
  [[nodiscard]] fnd::Date highlighted() const;
  // H's 1-based place in its week.
  [[nodiscard]] int placeInWeek() const;

  std::weak_ptr<KRCalendarPickerDateOwner> owner_;
  fnd::Calendar calendar_;
  mutable std::unique_ptr<KRCalendarPickerDefaultDaysProvider> daysProvider_;
};
