#pragma once

#include "Platform/Foundation/Date.h"
#include "Platform/UI/Controls/Control.h"
#include "Platform/UI/Input/PickerView.h"

#include <optional>

namespace ui {

enum class DatePickerMode { Time = 0, Date = 1, DateAndTime = 2, CountDownTimer = 3 };

// Wheels for a date (year, month, day), a time (hour, minute) or both (day, hour, minute) in the current
// calendar and zone, kept between an optional minimum and maximum. A spin by hand sends value-changed once the
// wheel comes to rest.
class DatePicker : public Control {
 public:
  using Ptr = std::shared_ptr<DatePicker>;

  explicit DatePicker(const Rect& frame);
  ~DatePicker() override;

  [[nodiscard]] DatePickerMode datePickerMode() const { return mode_; }
  void setDatePickerMode(DatePickerMode mode);
  // The date the wheels rest on; wheels still turning first stop on the date they show (value-changed when it
  // is another). A target reading it while told of a change gets the date as it stands.
  [[nodiscard]] const fnd::Date& date();
  void setDate(const fnd::Date& date) { setDate(date, false); }
  // Clamped to the minimum and maximum; no value-changed.
  void setDate(const fnd::Date& date, bool animated);
  [[nodiscard]] const std::optional<fnd::Date>& minimumDate() const { return minimumDate_; }
  void setMinimumDate(std::optional<fnd::Date> date);
  [[nodiscard]] const std::optional<fnd::Date>& maximumDate() const { return maximumDate_; }
  void setMaximumDate(std::optional<fnd::Date> date);
  [[nodiscard]] int minuteInterval() const { return minuteInterval_; }
  void setMinuteInterval(int minutes);

  // A finger turns the wheels to a date: clamped, and value-changed when it moved.
  void spinToDate(const fnd::Date& date);
  // The wheels stop on the date they show (PickerView::settle): value-changed when it is another. False when
  // that date lay beyond the minimum or maximum: the wheels turned back to it, and a save takes nothing this time.
  bool settle();
  // The wheels as shown.
  [[nodiscard]] const PickerView::Ptr& pickerView();

  void layoutSubviews() override;

 private:
  class Wheels;
  void refresh();
  [[nodiscard]] fnd::Date clamped(const fnd::Date& date) const;

  DatePickerMode mode_ = DatePickerMode::DateAndTime;
  fnd::Date date_;
  std::optional<fnd::Date> minimumDate_;
  std::optional<fnd::Date> maximumDate_;
  int minuteInterval_ = 1;
  bool telling_ = false;
  std::shared_ptr<Wheels> wheels_;
  PickerView::Ptr picker_;
};

}  // namespace ui
