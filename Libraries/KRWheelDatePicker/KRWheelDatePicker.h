#pragma once

#include "Libraries/KRWheelDatePicker/DatePickerTableView.h"
#include "Libraries/KRWheelDatePicker/PickerBackgroundView.h"

#include "Platform/Foundation/Calendar.h"
#include "Platform/Foundation/Date.h"
#include "Platform/Foundation/Range.h"
#include "Platform/UI/Controls/Control.h"
#include "Platform/UI/Gestures/WheelTarget.h"
#include "Platform/UI/Text/Font.h"

#include <map>
#include <memory>
#include <optional>
#include <set>

// Which columns the wheel shows.
enum KRWheelDatePickerFormat : int {
  KRWheelDatePickerFormatFull = 0,  // year, month, day, hour, minute, second
  KRWheelDatePickerFormatDate = 1,  // year, month, day
  KRWheelDatePickerFormatTime = 2,  // hour, minute, second
};

class KRWheelDatePicker;

class KRWheelDatePickerDelegate {
 public:
  virtual ~KRWheelDatePickerDelegate() = default;
  virtual void datePickerDateDidChange(KRWheelDatePicker& picker, const fnd::Date& date) {}
};

// Up to six snapping wheel columns (year, month, day, hour, minute, second), each a table whose chosen row rests
// between the two lines in the middle band. A column the user turns (drag, fling, tap, mouse wheel) takes the
// row it stops on as its value, and then the change is reported to the delegate; whoever reads a value while its
// column still moves stops the column on the row it shows, as a finger laid on it would, and gets that row.
// `date` holds only what was set from outside. The mouse wheel turns the column under the pointer a row a notch.
class KRWheelDatePicker final : public ui::Control, public ui::WheelTarget {
 public:
  using Ptr = std::shared_ptr<KRWheelDatePicker>;
  enum Column : int { Year = 0, Month = 1, Day = 2, Hour = 3, Minute = 4, Second = 5 };

  // Use create: the columns need the picker shared before they join it.
  explicit KRWheelDatePicker(const ui::Rect& frame);
  [[nodiscard]] static Ptr create(const ui::Rect& frame);
  ~KRWheelDatePicker() override;

  [[nodiscard]] KRWheelDatePickerFormat dateFormat() const { return dateFormat_; }
  void setDateFormat(KRWheelDatePickerFormat format);
  // A date set outside the year rows widens them to take its year in.
  [[nodiscard]] int startYear() const { return startYear_; }
  void setStartYear(int year);
  // The number of year rows.
  [[nodiscard]] int yearRange() const { return yearRange_; }
  void setYearRange(int range);
  [[nodiscard]] const fnd::Range& rangeOfYear() const { return rangeOfYear_; }
  void setRangeOfYear(const fnd::Range& range) { rangeOfYear_ = range; }
  [[nodiscard]] std::shared_ptr<KRWheelDatePickerDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<KRWheelDatePickerDelegate> delegate) { delegate_ = std::move(delegate); }
  [[nodiscard]] const std::optional<fnd::Date>& date() const { return date_; }
  void setDate(const fnd::Date& date);
  [[nodiscard]] const ui::Color& pickerColor() const { return pickerColor_; }
  void setPickerColor(const ui::Color& color);
  [[nodiscard]] const ui::Color& separatorLineColor() const { return separatorLineColor_; }
  void setSeparatorLineColor(const ui::Color& color);
  [[nodiscard]] const ui::Font& font() const { return font_; }
  void setFont(const ui::Font& font);
  [[nodiscard]] const ui::Color& bgColor() const { return bgColor_; }
  void setBgColor(const ui::Color& color);
  // The colour of the chosen row's text; the owner passes the skin's.
  [[nodiscard]] const ui::Color& selectedTextColor() const { return selectedTextColor_; }
  void setSelectedTextColor(const ui::Color& color);
  [[nodiscard]] double heightForCell() const { return heightForCell_; }
  void setHeightForCell(double height) { heightForCell_ = height; }

  // The values the columns rest on; columns still turning first stop on the rows they show. The delegate reading
  // them while told of a change gets them as they stand.
  [[nodiscard]] int selectedYear();
  [[nodiscard]] int selectedMonth();
  [[nodiscard]] int selectedDay();
  [[nodiscard]] int selectedHour();
  [[nodiscard]] int selectedMinute();
  [[nodiscard]] int selectedSecond();
  [[nodiscard]] int selectedWeekday() const { return selectedWeekday_; }
  [[nodiscard]] int daysOfMonth() const { return daysOfMonth_; }
  // Every column a hand turns stops on the row it shows and takes it, as a finger laid on it would.
  void settle();
  [[nodiscard]] bool isTurning(int tag) const { return turning_.count(tag) > 0; }

  // The column with that tag, or null when the format leaves it out.
  [[nodiscard]] DatePickerTableView::Ptr columnTable(int tag) const;
  [[nodiscard]] const PickerBackgroundView::Ptr& pickerBackgroundView() const { return pickerBackgroundView_; }
  // The row texts of a column ("2000年", "2月", "5日", "7时", "30分", "15秒").
  [[nodiscard]] QString textForRow(int tag, int row) const;
  [[nodiscard]] int numberOfRows(int tag) const;

  void layoutViews();
  void refreshTable(DatePickerTableView& table);
  bool scrollWheel(const ui::Point& location, const ui::Point& delta) override;

 private:
  // A column's value once every column is at rest (a delegate told of a stop reads it as it stands).
  int settled(const int& value);
  class Columns;
  friend class Columns;

  void scrollToRow(DatePickerTableView& table, int row, bool animated);
  void columnDidStop(DatePickerTableView& table);
  // A hand-made turn of a column to a row, taken when it stops.
  void turnTo(DatePickerTableView& table, int row);
  void settleColumn(int tag);
  void updateSelectedDateAtIndex(int index, DatePickerTableView& table);
  void callBackToUpdateDate();
  void renewDaysOfMonth();
  void reloadColumn(int tag);
  [[nodiscard]] int selectedRow(int tag) const;

  std::shared_ptr<Columns> columns_;
  std::map<int, DatePickerTableView::Ptr> componentTables_;
  PickerBackgroundView::Ptr pickerBackgroundView_;
  int daysOfMonth_ = 31;
  int selectedYear_ = 2000;
  int selectedMonth_ = 1;
  int selectedDay_ = 1;
  int selectedHour_ = 0;
  int selectedMinute_ = 0;
  int selectedSecond_ = 0;
  int selectedWeekday_ = 0;
  fnd::Calendar calendar_;

  KRWheelDatePickerFormat dateFormat_ = KRWheelDatePickerFormatFull;
  int startYear_ = 2000;
  int yearRange_ = 30;
  fnd::Range rangeOfYear_{};
  std::weak_ptr<KRWheelDatePickerDelegate> delegate_;
  std::optional<fnd::Date> date_;
  ui::Color pickerColor_ = ui::Color::fromRGBA255(0, 129, 115);
  ui::Color separatorLineColor_ = ui::Color::fromRGBA255(140, 158, 159);
  ui::Font font_ = ui::Font::systemFontOfSize(11);
  ui::Color bgColor_ = ui::Color::fromRGBA255(168, 183, 185);
  ui::Color selectedTextColor_ = ui::Color::fromHex(0xFFAEC5);
  double heightForCell_ = 0;
  // Wheel movement short of a notch, per column.
  std::map<int, double> wheelRest_;
  // Columns a hand turns, until they stop; a tap or notches head for a row.
  std::set<int> turning_;
  std::map<int, int> heading_;
  bool telling_ = false;
};
