#pragma once

#include "Platform/Foundation/Date.h"
#include "Platform/UI/Input/PickerView.h"

#include <QString>

namespace ui {

class DateTimeWheelPicker;

class DateTimeWheelPickerDelegate {
 public:
  virtual ~DateTimeWheelPickerDelegate() = default;
  // Zero-padded digits (4, 2, 2, 2, 2) and the weekday's name.
  virtual void didChangeDate(DateTimeWheelPicker& picker, const QString& year, const QString& month, const QString& day,
                             const QString& hour, const QString& minute, const QString& weekday) {}
};

// Five wheels (year, month, day, hour, minute) in the current calendar and zone, between an earliest and a
// latest date; every change a finger makes is reported as texts once its wheel comes to rest.
class DateTimeWheelPicker : public View {
 public:
  using Ptr = std::shared_ptr<DateTimeWheelPicker>;

  DateTimeWheelPicker(const Rect& frame, int style = 0);
  ~DateTimeWheelPicker() override;

  [[nodiscard]] int style() const { return style_; }
  void setDelegate(std::weak_ptr<DateTimeWheelPickerDelegate> delegate) { delegate_ = std::move(delegate); }
  [[nodiscard]] const fnd::Date& earliestDate() const { return earliest_; }
  void setEarliestDate(const fnd::Date& date);
  [[nodiscard]] const fnd::Date& latestDate() const { return latest_; }
  void setLatestDate(const fnd::Date& date);
  // The date the wheels rest on; wheels still turning first stop on the date they show (reported when it is
  // another). The delegate reading it while told of a change gets the date as it stands.
  [[nodiscard]] const fnd::Date& date();
  // Stops every wheel on the date it shows, as a finger laid on them would. False when that date lay beyond a
  // limit: the wheels turned back to the limit, and a save takes nothing this time.
  bool settle();
  // Turns the wheels to the date (kept between the limits) without a report.
  void scrollToDate(const fnd::Date& date);
  // A finger turns one wheel (0 year .. 4 minute) to a row; the date follows (kept valid and within the
  // limits) and is reported.
  void spinComponentToRow(int component, int row);
  [[nodiscard]] const PickerView::Ptr& pickerView();

  void layoutSubviews() override;

 private:
  class Wheels;
  void sync();
  [[nodiscard]] fnd::Date clamped(const fnd::Date& date) const;

  int style_;
  std::weak_ptr<DateTimeWheelPickerDelegate> delegate_;
  fnd::Date earliest_{0};
  fnd::Date latest_;
  fnd::Date date_;
  bool telling_ = false;
  std::shared_ptr<Wheels> wheels_;
  PickerView::Ptr picker_;
};

}  // namespace ui
