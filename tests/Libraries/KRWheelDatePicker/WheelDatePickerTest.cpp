#include "Libraries/KRWheelDatePicker/DateFilterCell.h"
#include "Libraries/KRWheelDatePicker/KRWheelDatePicker.h"

#include "tests/support/CivilDates.h"
#include "tests/support/UIDriver.h"

#include <cmath>
#include <vector>

using namespace ui;

namespace {

class Recorder final : public KRWheelDatePickerDelegate {
 public:
  void datePickerDateDidChange(KRWheelDatePicker& /*picker*/, const fnd::Date& date) override { dates.push_back(date); }
  std::vector<fnd::Date> dates;
};

// A 300 × 200 wheel (40-point rows) at the top of the test window, moved by real touches on the virtual clock.
class WheelDatePickerTest : public korrintest::UITestCase {
 protected:
  void SetUp() override {
    UITestCase::SetUp();
    picker = KRWheelDatePicker::create(Rect(0, 100, 300, 200));
    picker->setDelegate(recorder);
    window()->addSubview(picker);
    advance(1);
  }

  [[nodiscard]] static fnd::Date at(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
    return korrintest::localTime(y, mo, d, h, mi, s);
  }
  // The row resting in the middle band of a column.
  [[nodiscard]] int middleRow(int tag) const {
    auto table = picker->columnTable(tag);
    const double h = picker->heightForCell();
    return int(std::lround((table->contentOffset().y + (table->bounds().height() - h) / 2) / h));
  }
  // The window point of a column's middle band, shifted by `rows` rows.
  [[nodiscard]] Point bandPoint(int tag, double rows = 0) const {
    auto table = picker->columnTable(tag);
    return {table->frame().midX(), 100 + 100 + rows * picker->heightForCell()};
  }

  KRWheelDatePicker::Ptr picker;
  std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
};

TEST_F(WheelDatePickerTest, FormatsDecideColumnsWidthsAndRowTexts) {
  struct Case {
    KRWheelDatePickerFormat format;
    std::vector<int> tags;
    std::vector<double> widths;
  };
  for (const Case& c : {Case{KRWheelDatePickerFormatFull, {0, 1, 2, 3, 4, 5}, {60, 48, 48, 48, 48, 48}},
                        Case{KRWheelDatePickerFormatDate, {0, 1, 2}, {120, 90, 90}},
                        Case{KRWheelDatePickerFormatTime, {3, 4, 5}, {99, 99, 102}}}) {
    SCOPED_TRACE(c.format);
    picker->setDateFormat(c.format);
    double left = 0;
    for (int tag = 0; tag < 6; ++tag) {
      auto table = picker->columnTable(tag);
      auto it = std::find(c.tags.begin(), c.tags.end(), tag);
      if (it == c.tags.end()) {
        EXPECT_FALSE(table) << tag;
        continue;
      }
      ASSERT_TRUE(table) << tag;
      const double w = c.widths[std::size_t(it - c.tags.begin())];
      EXPECT_NEAR(table->frame().origin.x, left, 1e-9);
      EXPECT_NEAR(table->frame().width(), w, 1e-9);
      EXPECT_EQ(table->contentInset().top, 80);
      left += w;
    }
  }
  const std::vector<std::tuple<int, int, int, QString>> rows = {
      {0, 30, 29, "2029年"}, {1, 12, 1, "2月"}, {2, 31, 30, "31日"},
      {3, 24, 0, "0时"},     {4, 60, 59, "59分"}, {5, 60, 7, "7秒"}};
  for (const auto& [tag, count, row, text] : rows) {
    EXPECT_EQ(picker->numberOfRows(tag), count) << tag;
    EXPECT_EQ(picker->textForRow(tag, row), text) << tag;
  }
}

TEST_F(WheelDatePickerTest, SetDateCentresEveryColumnAndWidensTheYearsToTakeItsYear) {
  picker->setDate(at(2015, 6, 17, 9, 45, 30));
  advance(1);
  EXPECT_EQ(middleRow(0), 15);
  EXPECT_EQ(middleRow(1), 5);
  EXPECT_EQ(middleRow(2), 16);
  EXPECT_EQ(middleRow(3), 9);
  EXPECT_EQ(middleRow(4), 45);
  EXPECT_EQ(middleRow(5), 30);
  auto cell = std::dynamic_pointer_cast<DateFilterCell>(picker->columnTable(1)->cellForRowAtIndexPath({5, 0}));
  ASSERT_TRUE(cell);
  EXPECT_EQ(cell->label()->text(), "6月");
  EXPECT_EQ(cell->label()->textColor(), picker->selectedTextColor());
  EXPECT_EQ(cell->label()->font().pointSize(), 12);
  EXPECT_TRUE(recorder->dates.empty()) << "a date set from outside is not reported";

  // 2000 ... 2029 are offered until a date outside them widens the rows to take its year in; a later move of
  // another column hands that year back.
  struct Case {
    int year;
    int startYear;
    int yearRange;
  };
  for (const Case& c : {Case{1999, 1999, 31}, Case{2030, 2000, 31}, Case{2040, 2000, 41}, Case{2029, 2000, 30}}) {
    SCOPED_TRACE(c.year);
    picker->removeFromSuperview();
    picker = KRWheelDatePicker::create(Rect(0, 100, 300, 200));
    picker->setDelegate(recorder);
    window()->addSubview(picker);
    ASSERT_EQ(picker->startYear(), 2000);
    ASSERT_EQ(picker->yearRange(), 30);
    recorder->dates.clear();
    picker->setDate(at(c.year, 3, 1));
    advance(1);
    EXPECT_EQ(picker->selectedYear(), c.year);
    EXPECT_EQ(picker->startYear(), c.startYear);
    EXPECT_EQ(picker->yearRange(), c.yearRange);
    EXPECT_EQ(picker->columnTable(0)->numberOfRowsInSection(0), c.yearRange);
    EXPECT_EQ(middleRow(0), c.year - c.startYear);
    EXPECT_EQ(picker->textForRow(0, middleRow(0)), QStringLiteral("%1年").arg(c.year));
    driver().tapAt(bandPoint(1, 1));
    advance(1);
    ASSERT_EQ(recorder->dates.size(), 1u);
    EXPECT_EQ(recorder->dates.back(), at(c.year, 4, 1));
  }
}

TEST_F(WheelDatePickerTest, MonthChangeClampsTheDayBeforeReporting) {
  picker->setDateFormat(KRWheelDatePickerFormatDate);
  picker->setDate(at(2024, 1, 31, 0, 0));
  advance(1);
  ASSERT_EQ(middleRow(2), 30);
  // The row just below the band in the month column is February: a tap brings it in.
  driver().tapAt(bandPoint(1, 1));
  advance(1);
  EXPECT_EQ(middleRow(1), 1);
  EXPECT_EQ(picker->daysOfMonth(), 29);
  EXPECT_EQ(picker->columnTable(2)->numberOfRowsInSection(0), 29);
  EXPECT_EQ(middleRow(2), 28);
  ASSERT_EQ(recorder->dates.size(), 1u);
  EXPECT_EQ(recorder->dates.back(), at(2024, 2, 29)) << "never 31 February carried into March";

  // A leap year to a common one shortens February again.
  driver().tapAt(bandPoint(0, -1));
  advance(1);
  EXPECT_EQ(picker->selectedYear(), 2023);
  EXPECT_EQ(picker->daysOfMonth(), 28);
  ASSERT_EQ(recorder->dates.size(), 2u);
  EXPECT_EQ(recorder->dates.back(), at(2023, 2, 28));

  // Tapping the row already chosen reports nothing.
  driver().tapAt(bandPoint(1));
  advance(1);
  EXPECT_EQ(recorder->dates.size(), 2u);
}

TEST_F(WheelDatePickerTest, DragSnapsToAWholeRowAndReportsIt) {
  picker->setDate(at(2010, 5, 10, 12, 0, 0));
  advance(1);
  auto hours = picker->columnTable(3);
  const double y0 = hours->contentOffset().y;
  // Up by about two and a half rows, slowly, then a rest before lifting so the column does not fling.
  driver().touchDown(bandPoint(3, 1.5));
  for (int i = 1; i <= 10; ++i) {
    driver().touchMove(bandPoint(3, 1.5 - 2.4 * i / 10));
    advance(0.05);
  }
  advance(0.5);
  driver().touchUp(bandPoint(3, -0.9));
  advance(2);
  const double moved = (hours->contentOffset().y - y0) / picker->heightForCell();
  EXPECT_NEAR(moved, std::round(moved), 1e-6) << "rests on a whole row";
  EXPECT_GE(std::lround(moved), 2);
  EXPECT_EQ(picker->selectedHour(), 12 + std::lround(moved));
  ASSERT_FALSE(recorder->dates.empty());
  EXPECT_EQ(recorder->dates.back(), at(2010, 5, 10, picker->selectedHour(), 0, 0));
  EXPECT_EQ(picker->date(), at(2010, 5, 10, 12, 0, 0)) << "scrolling leaves the outside date alone";
}

// A column takes its row when it stops, a flung one and a tapped one alike; a read of the values while a column
// still moves stops it on the row in the band and reports that day once, the move's end changing nothing after.
TEST_F(WheelDatePickerTest, AColumnStillMovingIsReadOnTheRowItShows) {
  picker->setDateFormat(KRWheelDatePickerFormatDate);
  picker->setDate(at(2024, 1, 3));
  advance(1);
  driver().tapAt(bandPoint(1, 1));
  EXPECT_TRUE(picker->isTurning(1));
  EXPECT_TRUE(recorder->dates.empty()) << "a tapped row is taken once the column stops";
  advance(1);
  EXPECT_FALSE(picker->isTurning(1));
  ASSERT_EQ(recorder->dates.size(), 1u);
  EXPECT_EQ(recorder->dates.back(), at(2024, 2, 3));

  struct Read {
    const char* what;
    std::function<int()> day;
  };
  const std::vector<Read> reads{
      {"the day", [&] { return picker->selectedDay(); }},
      {"settle", [&] { picker->settle(); return picker->selectedDay(); }},
  };
  for (const auto& r : reads) {
    SCOPED_TRACE(r.what);
    picker->setDate(at(2024, 2, 3));
    advance(1);
    recorder->dates.clear();
    // Toward the month's end, fast: the day runs on after the finger lifts.
    driver().swipe(bandPoint(2, 1), bandPoint(2, -1), 0.05);
    advance(0.1);
    ASSERT_TRUE(picker->isTurning(2));
    EXPECT_TRUE(recorder->dates.empty());
    const int shown = middleRow(2);
    ASSERT_GT(shown, 2);
    EXPECT_EQ(r.day(), shown + 1);
    EXPECT_FALSE(picker->isTurning(2));
    EXPECT_DOUBLE_EQ(picker->columnTable(2)->contentOffset().y + 80, shown * 40.0) << "stopped in the band";
    ASSERT_EQ(recorder->dates.size(), 1u);
    EXPECT_EQ(recorder->dates.back(), at(2024, 2, shown + 1));
    advance(2);
    EXPECT_EQ(middleRow(2), shown);
    EXPECT_EQ(picker->selectedDay(), shown + 1);
    EXPECT_EQ(recorder->dates.size(), 1u);
  }
}

TEST_F(WheelDatePickerTest, FebruaryDateOffersOnlyItsDays) {
  picker->setDate(at(2023, 2, 14));
  advance(1);
  EXPECT_EQ(picker->columnTable(2)->numberOfRowsInSection(0), 28);
  EXPECT_EQ(middleRow(2), 13);
}

TEST_F(WheelDatePickerTest, ScreenshotShowsTheBandLines) {
  picker->setBgColor(Color::white());
  picker->setSeparatorLineColor(Color::fromRGBA255(255, 0, 0));
  picker->setDate(at(2012, 12, 12, 12, 12, 12));
  advance(1);
  const QImage shot = driver().screenshot();
  const auto px = [&](double x, double y) { return shot.pixelColor(int(x * 2), int(y * 2)); };
  // Lines at 2/5 and 3/5 of the height (window y 180 and 220), from x 10 to width - 20.
  for (double y : {180.5, 220.5}) {
    const QColor line = px(12, y);
    EXPECT_GT(line.red(), 200) << y;
    EXPECT_LT(line.green(), 160) << y;
    EXPECT_LT(line.blue(), 160) << y;
  }
  EXPECT_EQ(px(12, 150), QColor(Qt::white));
  EXPECT_EQ(px(5, 180.5), QColor(Qt::white)) << "lines start 10 points in";
  EXPECT_EQ(px(290, 220.5), QColor(Qt::white)) << "and end 20 points short";
}

}  // namespace
