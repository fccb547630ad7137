/*
 * Shows a date as up to six scrolling columns and turns their movement back into a date. A drag, a
 * tap or a wheel notch ends in columnDidStop, which takes the row in the middle band, stores its
 * value and tells the delegate if it changed. Values set by code go the other way, through
 * refreshTable, which scrolls the column to the stored value. turning_ holds the columns the user
 * has in motion and heading_ the rows they are bound for. The selected-value getters first bring
 * moving columns to rest, so they return what the band shows.
 */
#include "Libraries/KRWheelDatePicker/KRWheelDatePicker.h"

#include "Libraries/KRWheelDatePicker/DateFilterCell.h"

#include "Platform/Foundation/Console.h"
#include "Platform/UI/Gestures/PanGestureRecognizer.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// The column tags have to run from 0 to 5 in the order of the shares, as they index them.
constexpr int ColumnCount = 6;

// Width shares of year, month, day, hour, minute, second; 0 leaves the column out.
std::array<double, ColumnCount> sharesFor(KRWheelDatePickerFormat format) {
  // The shares of a format add up to 1, so its columns fill the width: 0.2 + 5 * 0.16 = 1.
  switch (format) {
    case KRWheelDatePickerFormatFull:
      return {0.2, 0.16, 0.16, 0.16, 0.16, 0.16};
    case KRWheelDatePickerFormatDate:
      return {0.4, 0.3, 0.3, 0, 0, 0};
    case KRWheelDatePickerFormatTime:
      return {0, 0, 0, 0.33, 0.33, 0.34};
    default:
      return {0, 0, 0, 0, 0, 0};
  }
}

}  // namespace

// The tables' data source and delegate; the tables hold it weakly, the picker owns it.
class KRWheelDatePicker::Columns final : public ui::TableViewDataSource, public ui::TableViewDelegate {
 public:
  explicit Columns(KRWheelDatePicker& picker) : picker_(picker) {}

  int numberOfRowsInSection(ui::TableView& tableView, int /*section*/) override {
    return picker_.numberOfRows(tableView.tag());
  }

  ui::TableViewCell::Ptr cellForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override {
    auto cell = std::dynamic_pointer_cast<DateFilterCell>(
        tableView.dequeueReusableCellWithIdentifier(DateFilterCell::ReuseIdentifier));
    if (!cell) {
      cell = DateFilterCell::create();
    }
    // A reused cell still has the text and look of its earlier row, so all three are set each
    // time.
    cell->setTextFont(picker_.font_);
    cell->setSelectedTextColor(picker_.selectedTextColor_);
    cell->label()->setText(picker_.textForRow(tableView.tag(), indexPath.row));
    return cell;
  }

  std::optional<double> heightForRowAtIndexPath(ui::TableView& /*tableView*/, const ui::IndexPath& /*ip*/) override {
    return picker_.heightForCell_;
  }

  void didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override {
    picker_.turnTo(static_cast<DatePickerTableView&>(tableView), indexPath.row);
  }

  void scrollViewWillBeginDragging(ui::ScrollView& scrollView) override {
    // The finger takes over from any target, so later notches do not count from a row the column
    // is no longer bound for.
    picker_.heading_.erase(scrollView.tag());
    picker_.turning_.insert(scrollView.tag());
  }

  // The end of a tap's or a notch's turn.
  void scrollViewDidEndScrollingAnimation(ui::ScrollView& scrollView) override {
    // The scrolling started by refreshTable ends here too, but its column is not marked as
    // turning, so a value set by code is not taken for a choice.
    if (picker_.isTurning(scrollView.tag())) {
      picker_.columnDidStop(static_cast<DatePickerTableView&>(scrollView));
    }
  }

  void scrollViewWillEndDragging(ui::ScrollView& /*scrollView*/, const ui::Point& /*velocity*/,
                                 ui::Point* target) override {
    // Lets the drag come to rest on a whole row. With rows of 40 in a height of 200 the top inset
    // is 80, so resting offsets are multiples of 40: a target of 95 becomes 80, which puts row 4
    // in the band.
    const double h = picker_.heightForCell_;
    if (target && h > 0) {
      target->y = std::round(target->y / h) * h;
    }
  }

  void scrollViewDidEndDragging(ui::ScrollView& scrollView, bool decelerate) override {
    // When the column still glides, the value is taken in scrollViewDidEndDecelerating instead.
    if (!decelerate) {
      fnd::Console::log(QStringLiteral("/////////////////scroll end but not decelerate"));
      picker_.columnDidStop(static_cast<DatePickerTableView&>(scrollView));
    }
  }

  void scrollViewDidEndDecelerating(ui::ScrollView& scrollView) override {
    picker_.columnDidStop(static_cast<DatePickerTableView&>(scrollView));
  }

 private:
  KRWheelDatePicker& picker_;
};

// Five rows fill the height, two on either side of the middle band: a height of 200 gives rows of
// 40.
KRWheelDatePicker::KRWheelDatePicker(const ui::Rect& frame)
    : ui::Control(frame),
      columns_(std::make_shared<Columns>(*this)),
      pickerBackgroundView_(std::make_shared<PickerBackgroundView>(ui::Rect(0, 0, frame.width(), frame.height()))),
      calendar_(fnd::Calendar::current()),
      heightForCell_(frame.height() / 5) {}

KRWheelDatePicker::Ptr KRWheelDatePicker::create(const ui::Rect& frame) {
  auto picker = std::make_shared<KRWheelDatePicker>(frame);
  // Goes in before the columns, so that they lie over it.
  picker->addSubview(picker->pickerBackgroundView_);
  picker->layoutViews();
  return picker;
}

KRWheelDatePicker::~KRWheelDatePicker() = default;

void KRWheelDatePicker::setDateFormat(KRWheelDatePickerFormat format) {
  if (format == dateFormat_) {
    return;
  }
  dateFormat_ = format;
  layoutViews();
}

// While the year column is on show, a selected year outside the new range becomes the first one,
// without a report: with 2024 selected, a start of 2030 selects 2030.
void KRWheelDatePicker::setStartYear(int year) {
  startYear_ = year;
  reloadColumn(Year);
}

void KRWheelDatePicker::setYearRange(int range) {
  yearRange_ = range;
  reloadColumn(Year);
}

// This rebuilds the columns, as the other colours of the background do, so a turn under way is
// dropped in favour of the stored value.
void KRWheelDatePicker::setPickerColor(const ui::Color& color) {
  pickerColor_ = color;
  layoutViews();
}

void KRWheelDatePicker::setSeparatorLineColor(const ui::Color& color) {
  separatorLineColor_ = color;
  layoutViews();
}

void KRWheelDatePicker::setBgColor(const ui::Color& color) {
  bgColor_ = color;
  layoutViews();
}

void KRWheelDatePicker::setFont(const ui::Font& font) {
  font_ = font;
  for (auto& [tag, table] : componentTables_) {
    refreshTable(*table);
  }
}

void KRWheelDatePicker::setSelectedTextColor(const ui::Color& color) {
  selectedTextColor_ = color;
  for (auto& [tag, table] : componentTables_) {
    refreshTable(*table);
  }
}

void KRWheelDatePicker::setDate(const fnd::Date& date) {
  date_ = date;
  const fnd::DateComponents c = calendar_.components(date);
  selectedYear_ = c.year;
  selectedMonth_ = c.month;
  selectedDay_ = c.day;
  selectedHour_ = c.hour;
  selectedMinute_ = c.minute;
  selectedSecond_ = c.second;
  selectedWeekday_ = c.weekday;
  // A year the rows do not offer would show (and hand back) another year.
  if (selectedYear_ < startYear_) {
    // The range grows before the start moves, so the last year stays: 10 years from 2010 end in
    // 2019, and a date in 2008 makes them 12 years from 2008, still ending in 2019.
    yearRange_ += startYear_ - selectedYear_;
    startYear_ = selectedYear_;
  } else if (selectedYear_ > startYear_ + yearRange_ - 1) {
    yearRange_ = selectedYear_ - startYear_ + 1;
  }
  // The day column must match the new month at once, or a February date would offer 31 rows.
  daysOfMonth_ = calendar_.numberOfDaysInMonth(calendar_.startOfDay(selectedYear_, selectedMonth_, 1));
  for (auto& [tag, table] : componentTables_) {
    refreshTable(*table);
  }
}

DatePickerTableView::Ptr KRWheelDatePicker::columnTable(int tag) const {
  auto it = componentTables_.find(tag);
  return it == componentTables_.end() ? nullptr : it->second;
}

int KRWheelDatePicker::numberOfRows(int tag) const {
  switch (tag) {
    case Year:
      // A negative range counts as no rows.
      return std::max(yearRange_, 0);
    case Month:
      return 12;
    case Day:
      return daysOfMonth_;
    case Hour:
      return 24;
    case Minute:
    case Second:
      return 60;
    default:
      return 0;
  }
}

// Months and days count from 1, the time columns from 0. selectedRow, refreshTable and
// updateSelectedDateAtIndex convert by the same offsets and must change together with this.
QString KRWheelDatePicker::textForRow(int tag, int row) const {
  switch (tag) {
    case Year:
      return QStringLiteral("%1年").arg(startYear_ + row);
    case Month:
      return QStringLiteral("%1月").arg(row + 1);
    case Day:
      return QStringLiteral("%1日").arg(row + 1);
    case Hour:
      return QStringLiteral("%1时").arg(row);
    case Minute:
      return QStringLiteral("%1分").arg(row);
    case Second:
      return QStringLiteral("%1秒").arg(row);
    default:
      return {};
  }
}

void KRWheelDatePicker::layoutViews() {
  const double w = bounds().width();
  const double h = bounds().height();
  pickerBackgroundView_->setFrame(ui::Rect(0, 0, w, h));
  pickerBackgroundView_->setBackgroundColor(bgColor_);
  pickerBackgroundView_->setBgColor(bgColor_);
  pickerBackgroundView_->setBannerColor(pickerColor_);
  pickerBackgroundView_->setBannerHeight(heightForCell_);
  pickerBackgroundView_->setSeparatorLineColor(separatorLineColor_);
  pickerBackgroundView_->setDateFormat(dateFormat_);

  for (auto& [tag, table] : componentTables_) {
    table->removeFromSuperview();
  }
  componentTables_.clear();

  const auto shares = sharesFor(dateFormat_);
  double left = 0;
  // Room above the first row and below the last, so that both can reach the middle band: (200 -
  // 40) / 2 = 80.
  const double inset = (h - heightForCell_) / 2;
  for (int tag = 0; tag < ColumnCount; ++tag) {
    if (shares[tag] <= 0) {
      continue;
    }
    auto table = std::make_shared<DatePickerTableView>(ui::Rect(w * left, 0, w * shares[tag], h));
    left += shares[tag];
    table->setTag(tag);
    table->setRowHeight(heightForCell_);
    table->setContentInset({inset, 0, inset, 0});
    table->setDataSource(columns_);
    table->setDelegate(columns_);
    addSubview(table);
    componentTables_[tag] = table;
  }
  for (auto& [tag, table] : componentTables_) {
    refreshTable(*table);
  }
}

void KRWheelDatePicker::reloadColumn(int tag) {
  if (auto table = columnTable(tag)) {
    refreshTable(*table);
  }
}

// Brings a column to its stored value. A year or day that the rows do not offer is corrected
// first, and the delegate is not told.
void KRWheelDatePicker::refreshTable(DatePickerTableView& table) {
  // The value set by code wins over a turn under way.
  turning_.erase(table.tag());
  heading_.erase(table.tag());
  table.reloadData();
  int row = 0;
  switch (table.tag()) {
    case Year:
      if (selectedYear_ < startYear_ || selectedYear_ > startYear_ + yearRange_ - 1) {
        selectedYear_ = startYear_;
      }
      row = selectedYear_ - startYear_;
      break;
    case Month:
      row = selectedMonth_ - 1;
      break;
    case Day:
      // A stored 31 becomes 28 when the month has 28 days.
      selectedDay_ = std::min(selectedDay_, daysOfMonth_);
      row = selectedDay_ - 1;
      break;
    case Hour:
      row = selectedHour_;
      break;
    case Minute:
      row = selectedMinute_;
      break;
    case Second:
      row = selectedSecond_;
      break;
    default:
      return;
  }
  // A value with no row, such as month 0 at row -1, leaves the column where it is.
  if (row < 0 || row >= numberOfRows(table.tag())) {
    return;
  }
  scrollToRow(table, row, true);
}

void KRWheelDatePicker::scrollToRow(DatePickerTableView& table, int row, bool animated) {
  // The row goes into the middle band, between the two lines, whatever the current offset.
  const double y = row * heightForCell_ - table.contentInset().top;
  table.setContentOffset(ui::Point(table.contentOffset().x, y), animated);
  // Selecting without a scroll position leaves the offset just set alone.
  table.selectRowAtIndexPath(ui::IndexPath(row, 0), animated, ui::TableViewScrollPosition::None);
}

int KRWheelDatePicker::selectedRow(int tag) const {
  switch (tag) {
    case Year:
      return selectedYear_ - startYear_;
    case Month:
      return selectedMonth_ - 1;
    case Day:
      return selectedDay_ - 1;
    case Hour:
      return selectedHour_;
    case Minute:
      return selectedMinute_;
    case Second:
      return selectedSecond_;
    default:
      return 0;
  }
}

// True when the pointer is over a column, even if the movement is not yet a full notch.
bool KRWheelDatePicker::scrollWheel(const ui::Point& location, const ui::Point& delta) {
  for (auto& [tag, table] : componentTables_) {
    if (!table->frame().contains(location)) {
      continue;
    }
    double& rest = wheelRest_[tag];
    rest += delta.y;
    // Whole notches become steps and the remainder waits for the next event, with its sign: two
    // and a half notches give 2 steps and keep half a notch.
    const int steps = static_cast<int>(rest / ui::WheelTarget::kNotch);
    rest -= steps * ui::WheelTarget::kNotch;
    const int last = numberOfRows(tag) - 1;
    if (steps != 0 && last >= 0) {
      // Notches within a turn add up from the row it heads for.
      const auto heading = heading_.find(tag);
      // With row 5 stored and the column bound for 7, one more notch leads to 8, not 6.
      const int from = heading != heading_.end() ? heading->second : selectedRow(tag);
      turnTo(*table, std::clamp(from + steps, 0, last));
    }
    return true;
  }
  return false;
}

void KRWheelDatePicker::turnTo(DatePickerTableView& table, int row) {
  const int tag = table.tag();
  const ui::Point before = table.contentOffset();
  // Both marks come before the scrolling, since the end of the animation is only heeded for a
  // turning column.
  turning_.insert(tag);
  heading_[tag] = row;
  scrollToRow(table, row, true);
  // Already there: no animation will end.
  if (table.contentOffset() == before && before.y == row * heightForCell_ - table.contentInset().top) {
    columnDidStop(table);
  }
}

// Ends a turn at once on the row nearest the band and takes its value, which may tell the
// delegate.
void KRWheelDatePicker::settleColumn(int tag) {
  auto table = columnTable(tag);
  if (!table || !isTurning(tag)) {
    return;
  }
  // A finger on the column lets go where it is.
  if (table->isTracking()) {
    const auto pan = table->panGestureRecognizer();
    pan->setEnabled(false);
    pan->setEnabled(true);
  }
  table->stopScrolling();
  // Letting go or stopping may already have led to columnDidStop, and then the turn is over and
  // its value taken.
  if (!isTurning(tag) || heightForCell_ <= 0) {
    return;
  }
  const double middle = table->contentOffset().y + (table->bounds().height() - heightForCell_) / 2;
  const int row = std::clamp(static_cast<int>(std::lround(middle / heightForCell_)), 0,
                             std::max(numberOfRows(tag) - 1, 0));
  // Not animated, because columnDidStop reads the offset straight afterwards.
  scrollToRow(*table, row, false);
  columnDidStop(*table);
}

void KRWheelDatePicker::settle() {
  // Year and month settle before the day. If they change the month's length, the day column is
  // reloaded at its stored day and its own turn is dropped.
  for (int tag = 0; tag < ColumnCount; ++tag) {
    settleColumn(tag);
  }
}

// Takes a reference because settling may change the field; a copy would hold the value from
// before. While the delegate is being told nothing is settled, so its reads do not set off further
// reports.
int KRWheelDatePicker::settled(const int& value) {
  if (!telling_) settle();
  return value;
}

int KRWheelDatePicker::selectedYear() { return settled(selectedYear_); }

int KRWheelDatePicker::selectedMonth() { return settled(selectedMonth_); }

int KRWheelDatePicker::selectedDay() { return settled(selectedDay_); }

int KRWheelDatePicker::selectedHour() { return settled(selectedHour_); }

int KRWheelDatePicker::selectedMinute() { return settled(selectedMinute_); }

int KRWheelDatePicker::selectedSecond() { return settled(selectedSecond_); }

void KRWheelDatePicker::columnDidStop(DatePickerTableView& table) {
  // At rest before the value is taken, so a delegate that reads finds the column still.
  turning_.erase(table.tag());
  heading_.erase(table.tag());
  if (heightForCell_ <= 0) {
    return;
  }
  // The content position at the top of the band: an offset of 95 plus 80 is 175, and 175 / 40
  // rounds to row 4.
  const double middle = table.contentOffset().y + (table.bounds().height() - heightForCell_) / 2;
  int row = static_cast<int>(std::lround(middle / heightForCell_));
  // The inner maximum keeps the upper bound from falling below 0 in a column without rows.
  row = std::clamp(row, 0, std::max(numberOfRows(table.tag()) - 1, 0));
  table.selectRowAtIndexPath(ui::IndexPath(row, 0), true, ui::TableViewScrollPosition::None);
  updateSelectedDateAtIndex(row, table);
}

void KRWheelDatePicker::updateSelectedDateAtIndex(int index, DatePickerTableView& table) {
  int* field = nullptr;
  int value = index;
  switch (table.tag()) {
    case Year:
      field = &selectedYear_;
      value = startYear_ + index;
      break;
    case Month:
      field = &selectedMonth_;
      value = index + 1;
      break;
    case Day:
      field = &selectedDay_;
      value = index + 1;
      break;
    case Hour:
      field = &selectedHour_;
      break;
    case Minute:
      field = &selectedMinute_;
      break;
    case Second:
      field = &selectedSecond_;
      break;
    default:
      return;
  }
  // Coming back to the same row is no change and is not reported.
  if (*field == value) {
    return;
  }
  *field = value;
  // The day is clamped to the new month before the report, so no 31 February is carried into March.
  if (table.tag() == Year || table.tag() == Month) {
    renewDaysOfMonth();
  }
  callBackToUpdateDate();
}

void KRWheelDatePicker::callBackToUpdateDate() {
  // The lock keeps the delegate alive until the call returns.
  auto delegate = delegate_.lock();
  if (!delegate) {
    return;
  }
  fnd::DateComponents c;
  c.year = selectedYear_;
  c.month = selectedMonth_;
  c.day = selectedDay_;
  c.hour = selectedHour_;
  c.minute = selectedMinute_;
  c.second = selectedSecond_;
  // A report can lead to another one inside it; restoring the earlier state keeps the flag up
  // until the outermost is done.
  const bool outer = telling_;
  telling_ = true;
  delegate->datePickerDateDidChange(*this, calendar_.dateFromComponents(c));
  telling_ = outer;
}

void KRWheelDatePicker::renewDaysOfMonth() {
  // Asks about the 1st, a day that every month has, as the selected day may not exist in the new
  // month.
  const int days = calendar_.numberOfDaysInMonth(calendar_.startOfDay(selectedYear_, selectedMonth_, 1));
  selectedDay_ = std::min(selectedDay_, days);
  // With an equal count, as from March to May, the day column is left undisturbed, along with any
  // turn on it.
  if (days != daysOfMonth_) {
    daysOfMonth_ = days;
    reloadColumn(Day);
  }
}
