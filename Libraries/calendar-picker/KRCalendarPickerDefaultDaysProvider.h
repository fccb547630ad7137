#pragma once

#include "Libraries/calendar-picker/KRCalendarPickerProtocols.h"

#include "Platform/Foundation/DateFormatter.h"

#include <memory>

// The month grid (state 2): the highlighted date's month in whole weeks that begin on the calendar's first
// weekday, 4 to 6 rows of 7 days; every cell keeps the highlighted date's time of day.
class KRCalendarPickerDefaultDaysProvider final : public KRCalendarPickerDateProviderProtocol {
 public:
  KRCalendarPickerDefaultDaysProvider();

  [[nodiscard]] int canDiffuse() const override { return 1; }
  [[nodiscard]] int animationForPrev() const override { return KRCalendarAnimationScrollUp; }
  [[nodiscard]] int animationForNext() const override { return KRCalendarAnimationScrollDown; }
  [[nodiscard]] int animationForZoomInToProvider(const KRCalendarPickerDateProviderProtocol* other) const override;
  [[nodiscard]] int animationForZoomOutToProvider(const KRCalendarPickerDateProviderProtocol*) const override {
    return KRCalendarAnimationZoomOut;
  }
  [[nodiscard]] fnd::Date dateForPrevAnimation() const override;
  [[nodiscard]] fnd::Date dateForNextAnimation() const override;
  [[nodiscard]] fnd::Date dateForLongPrevAnimation() const;
  [[nodiscard]] fnd::Date dateForLongNextAnimation() const;
  [[nodiscard]] int rowsCount() const override;
  [[nodiscard]] int columnsCount() const override { return 7; }
  [[nodiscard]] QString columnName(int column) const override;
  [[nodiscard]] QString titleText() const override;
  [[nodiscard]] fnd::Date dateForRowAndColumn(int row, int column) const override;
  [[nodiscard]] QString labelForDate(const fnd::Date& date) const override;
  [[nodiscard]] unsigned controlStateForDate(const fnd::Date& date) const override;
  [[nodiscard]] std::shared_ptr<KRCalendarPickerDateOwner> dateOwner() const override { return owner_.lock(); }
  void setDateOwner(std::weak_ptr<KRCalendarPickerDateOwner> owner) override { owner_ = std::move(owner); }
  [[nodiscard]] const fnd::Calendar& calendar() const override { return calendar_; }
  void setCalendar(const fnd::Calendar& calendar) override;
  [[nodiscard]] std::optional<fnd::Date> mainDateBegin() const override;
  [[nodiscard]] std::optional<fnd::Date> mainDateEnd() const override;

  // The 1-based week row of the highlighted date in its month grid.
  [[nodiscard]] int weekOfMonth() const;

  // Shared arithmetic: days from the first weekday to the weekday given (0...6), and the components of a date.
  [[nodiscard]] static int daysFromFirstWeekday(int weekday, int firstWeekday);
  [[nodiscard]] static QString titleOf(const fnd::DateComponents& c);
  [[nodiscard]] static unsigned controlState(const fnd::DateComponents& date, const fnd::DateComponents& highlighted,
                                             const fnd::DateComponents& selected);

 private:
  [[nodiscard]] fnd::Date highlighted() const;
  [[nodiscard]] fnd::DateComponents highlightedComponents() const;
  [[nodiscard]] int lead(const fnd::DateComponents& h) const;

  std::weak_ptr<KRCalendarPickerDateOwner> owner_;
  fnd::Calendar calendar_;
  std::unique_ptr<fnd::DateFormatter> dateFormatter_;
  // The owner's dates are read at every call; their components are kept only while the dates stay the same.
  mutable std::optional<std::pair<fnd::Date, fnd::DateComponents>> hMemo_;
  mutable std::optional<std::pair<fnd::Date, fnd::DateComponents>> sMemo_;
};
