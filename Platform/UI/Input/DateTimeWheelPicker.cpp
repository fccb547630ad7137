#include "Platform/UI/Input/DateTimeWheelPicker.h"

#include "Platform/Foundation/Calendar.h"

#include <algorithm>

namespace ui {

namespace {

QString padded(int value, int width) { return QStringLiteral("%1").arg(value, width, 10, QChar('0')); }

}  // namespace

// Rows: years from the earliest to the latest date's year, months 1-12, the days of the shown month, hours,
// minutes.
class DateTimeWheelPicker::Wheels final : public PickerViewDataSource, public PickerViewDelegate {
 public:
  explicit Wheels(DateTimeWheelPicker& owner) : owner_(owner) {}
  int numberOfComponentsInPickerView(PickerView&) override { return 5; }
  int numberOfRowsInComponent(PickerView&, int component) override {
    const auto cal = fnd::Calendar::current();
    switch (component) {
      case 0:
        return cal.components(owner_.latest_).year - cal.components(owner_.earliest_).year + 1;
      case 1:
        return 12;
      case 2:
        return cal.numberOfDaysInMonth(owner_.date_);
      case 3:
        return 24;
      default:
        return 60;
    }
  }
  QString titleForRow(PickerView&, int row, int component) override {
    const auto cal = fnd::Calendar::current();
    if (component == 0) {
      return padded(cal.components(owner_.earliest_).year + row, 4);
    }
    return padded(component == 1 || component == 2 ? row + 1 : row, 2);
  }
  // A finger turned a wheel of the picker.
  void didSelectRow(PickerView&, int row, int component) override { owner_.spinComponentToRow(component, row); }

 private:
  DateTimeWheelPicker& owner_;
};

DateTimeWheelPicker::DateTimeWheelPicker(const Rect& frame, int style)
    : View(frame), style_(style), latest_(fnd::Date::now()), date_(fnd::Date::now()) {
  setBackgroundColor(std::nullopt);
}

DateTimeWheelPicker::~DateTimeWheelPicker() = default;

const PickerView::Ptr& DateTimeWheelPicker::pickerView() {
  if (!picker_) {
    wheels_ = std::make_shared<Wheels>(*this);
    picker_ = std::make_shared<PickerView>(bounds());
    picker_->setDataSource(wheels_);
    picker_->setDelegate(wheels_);
    picker_->setShowsSelectionIndicator(true);
    addSubview(picker_);
    sync();
  }
  return picker_;
}

void DateTimeWheelPicker::layoutSubviews() { pickerView()->setFrame(bounds()); }

fnd::Date DateTimeWheelPicker::clamped(const fnd::Date& date) const {
  return std::clamp(date, earliest_, std::max(earliest_, latest_));
}

void DateTimeWheelPicker::setEarliestDate(const fnd::Date& date) {
  earliest_ = date;
  date_ = clamped(date_);
  sync();
}

void DateTimeWheelPicker::setLatestDate(const fnd::Date& date) {
  latest_ = date;
  date_ = clamped(date_);
  sync();
}

void DateTimeWheelPicker::scrollToDate(const fnd::Date& date) {
  date_ = clamped(date);
  sync();
}

const fnd::Date& DateTimeWheelPicker::date() {
  if (!telling_) {
    (void)settle();
  }
  return date_;
}

bool DateTimeWheelPicker::settle() { return !picker_ || picker_->settle(); }

void DateTimeWheelPicker::sync() {
  if (!picker_) {
    return;
  }
  const auto cal = fnd::Calendar::current();
  const auto c = cal.components(date_);
  picker_->reloadAllComponents();
  picker_->selectRow(c.year - cal.components(earliest_).year, 0, true);
  picker_->selectRow(c.month - 1, 1, true);
  picker_->selectRow(c.day - 1, 2, true);
  picker_->selectRow(c.hour, 3, true);
  picker_->selectRow(c.minute, 4, true);
}

void DateTimeWheelPicker::spinComponentToRow(int component, int row) {
  const auto cal = fnd::Calendar::current();
  auto c = cal.components(date_);
  switch (component) {
    case 0:
      c.year = cal.components(earliest_).year + row;
      break;
    case 1:
      c.month = row + 1;
      break;
    case 2:
      c.day = row + 1;
      break;
    case 3:
      c.hour = row;
      break;
    case 4:
      c.minute = row;
      break;
    default:
      return;
  }
  c.second = 0;
  date_ = clamped(cal.dateFromComponentsPinningDay(c));
  sync();
  if (auto d = delegate_.lock()) {
    static const char* const kWeekdays[] = {"星期日", "星期一", "星期二", "星期三", "星期四", "星期五", "星期六"};
    const auto now = cal.components(date_);
    const bool outer = telling_;
    telling_ = true;
    d->didChangeDate(*this, padded(now.year, 4), padded(now.month, 2), padded(now.day, 2), padded(now.hour, 2),
                     padded(now.minute, 2), QString::fromUtf8(kWeekdays[std::clamp(now.weekday, 1, 7) - 1]));
    telling_ = outer;
  }
}

}  // namespace ui
