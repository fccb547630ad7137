#include "Platform/UI/Input/DatePicker.h"

#include "Platform/Foundation/Calendar.h"

#include <algorithm>

namespace ui {

// Shows the picker's date in its wheels.
class DatePicker::Wheels final : public PickerViewDataSource, public PickerViewDelegate {
 public:
  explicit Wheels(DatePicker& owner) : owner_(owner) {}
  int numberOfComponentsInPickerView(PickerView&) override {
    switch (owner_.mode_) {
      case DatePickerMode::Date:
        return 3;
      case DatePickerMode::Time:
      case DatePickerMode::CountDownTimer:
        return 2;
      case DatePickerMode::DateAndTime:
        return 3;
    }
    return 0;
  }
  int numberOfRowsInComponent(PickerView&, int component) override {
    return kinds()[component] == 0 ? 10000 : limit(component);
  }
  QString titleForRow(PickerView&, int row, int component) override {
    const auto c = fnd::Calendar::current().components(owner_.date_);
    switch (kinds()[component]) {
      case 0:
        return QString::number(row);
      case 1:
        return row == c.year ? QString::number(c.year) : QString::number(row);
      case 2:
        return QString::number(row + 1);
      case 3:
        return QString::number(row + 1);
      case 4:
        return QStringLiteral("%1").arg(row, 2, 10, QChar('0'));
      case 5:
        return QStringLiteral("%1").arg(row * owner_.minuteInterval_, 2, 10, QChar('0'));
      case 6: {
        const auto day =
            fnd::Calendar::current().components(owner_.date_.dateByAddingTimeInterval((row - 5000) * 86400.0));
        return QStringLiteral("%1月%2日").arg(day.month).arg(day.day);
      }
    }
    return {};
  }
  // Column kinds: 1 year, 2 month, 3 day, 4 hour, 5 minute, 6 day of the date-and-time mode.
  [[nodiscard]] std::vector<int> kinds() const {
    switch (owner_.mode_) {
      case DatePickerMode::Date:
        return {1, 2, 3};
      case DatePickerMode::Time:
      case DatePickerMode::CountDownTimer:
        return {4, 5};
      case DatePickerMode::DateAndTime:
        return {6, 4, 5};
    }
    return {};
  }
  [[nodiscard]] int limit(int component) const {
    switch (kinds()[static_cast<std::size_t>(component)]) {
      case 1:
        return 10000;
      case 2:
        return 12;
      case 3:
        return fnd::Calendar::current().numberOfDaysInMonth(owner_.date_);
      case 4:
        return 24;
      case 5:
        return 60 / std::max(1, owner_.minuteInterval_);
      case 6:
        return 10000;
    }
    return 0;
  }
  // A finger turned a wheel: the date takes the row (a day past the new month's end falls back to its last).
  void didSelectRow(PickerView&, int row, int component) override {
    const auto k = kinds();
    if (component < 0 || component >= static_cast<int>(k.size())) {
      return;
    }
    const auto cal = fnd::Calendar::current();
    if (k[static_cast<std::size_t>(component)] == 6) {
      owner_.spinToDate(owner_.date_.dateByAddingTimeInterval((row - 5000) * 86400.0));
      return;
    }
    auto c = cal.components(owner_.date_);
    switch (k[static_cast<std::size_t>(component)]) {
      case 1:
        c.year = row;
        break;
      case 2:
        c.month = row + 1;
        break;
      case 3:
        c.day = row + 1;
        break;
      case 4:
        c.hour = row;
        break;
      case 5:
        c.minute = row * std::max(1, owner_.minuteInterval_);
        break;
    }
    owner_.spinToDate(cal.dateFromComponentsPinningDay(c));
  }
  void select(PickerView& picker) {
    const auto c = fnd::Calendar::current().components(owner_.date_);
    const auto k = kinds();
    for (int i = 0; i < static_cast<int>(k.size()); ++i) {
      int row = 0;
      switch (k[static_cast<std::size_t>(i)]) {
        case 1:
          row = c.year;
          break;
        case 2:
          row = c.month - 1;
          break;
        case 3:
          row = c.day - 1;
          break;
        case 4:
          row = c.hour;
          break;
        case 5:
          row = c.minute / std::max(1, owner_.minuteInterval_);
          break;
        case 6:
          row = 5000;
          break;
      }
      picker.selectRow(row, i, false);
    }
  }

 private:
  DatePicker& owner_;
};

DatePicker::DatePicker(const Rect& frame)
    : Control(Rect(frame.origin, Size(frame.width(), frame.height() > 0 ? frame.height() : PickerView::DefaultHeight))),
      date_(fnd::Date::now()) {
  setBackgroundColor(std::nullopt);
}

DatePicker::~DatePicker() = default;

const PickerView::Ptr& DatePicker::pickerView() {
  if (!picker_) {
    wheels_ = std::make_shared<Wheels>(*this);
    picker_ = std::make_shared<PickerView>(bounds());
    picker_->setDataSource(wheels_);
    picker_->setDelegate(wheels_);
    picker_->setShowsSelectionIndicator(true);
    addSubview(picker_);
    refresh();
  }
  return picker_;
}

void DatePicker::refresh() {
  if (!picker_) {
    return;
  }
  picker_->reloadAllComponents();
  wheels_->select(*picker_);
}

void DatePicker::layoutSubviews() { pickerView()->setFrame(bounds()); }

void DatePicker::setDatePickerMode(DatePickerMode mode) {
  mode_ = mode;
  refresh();
}

fnd::Date DatePicker::clamped(const fnd::Date& date) const {
  fnd::Date d = date;
  if (minimumDate_ && d < *minimumDate_) {
    d = *minimumDate_;
  }
  if (maximumDate_ && d > *maximumDate_) {
    d = *maximumDate_;
  }
  return d;
}

void DatePicker::setDate(const fnd::Date& date, bool animated) {
  date_ = clamped(date);
  refresh();
}

void DatePicker::setMinimumDate(std::optional<fnd::Date> date) {
  minimumDate_ = date;
  date_ = clamped(date_);
  refresh();
}

void DatePicker::setMaximumDate(std::optional<fnd::Date> date) {
  maximumDate_ = date;
  date_ = clamped(date_);
  refresh();
}

void DatePicker::setMinuteInterval(int minutes) {
  minuteInterval_ = std::clamp(minutes, 1, 30);
  refresh();
}

const fnd::Date& DatePicker::date() {
  if (!telling_) {
    (void)settle();
  }
  return date_;
}

bool DatePicker::settle() { return !picker_ || picker_->settle(); }

void DatePicker::spinToDate(const fnd::Date& date) {
  const fnd::Date before = date_;
  setDate(date, true);
  if (date_ != before) {
    const bool outer = telling_;
    telling_ = true;
    sendActionsForControlEvents(ControlEventValueChanged);
    telling_ = outer;
  }
}

}  // namespace ui
