/*
 * Opens the date panel, works it by touch and checks what it shows and which of its two callbacks
 * runs. The fixture builds one closed panel per test, and show() ties the callbacks to records:
 * chosen dates are appended to doneWith, cancellations are counted in dismissed. A test that wants
 * a certain date sets it before showing the panel, then advances half a second so that the panel
 * is fully down. After the closing touch it advances again, and only then reads the records.
 */
#include "Classes/shell/KRDatePicker.h"

#include "tests/support/UIDriver.h"

#include "Platform/Foundation/Calendar.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/DateFormatter.h"
#include "Platform/UI/Views/Window.h"

#include <cmath>
#include <optional>
#include <vector>

using namespace ui;

namespace {

// The drop-down date panel over the test window, worked by real taps and swipes on the virtual clock.
class KRDatePickerTest : public korrintest::UITestCase {
 protected:
  void SetUp() override {
    UITestCase::SetUp();
    window()->setBackgroundColor(Color::white());
    panel = KRDatePicker::initWithFormat(KRWheelDatePickerFormatDate);
    // A fatal failure in SetUp makes the framework skip the test body, so no test runs on a null
    // panel.
    ASSERT_TRUE(panel);
  }

  // Midnight of the day, so a date handed back compares equal only if the panel adds no time of
  // day to it.
  [[nodiscard]] static fnd::Date day(int y, int m, int d) {
    return fnd::Calendar::current().startOfDay(y, m, d);
  }
  void show() {
    panel->showWithDone([this](const std::optional<fnd::Date>& date) { doneWith.push_back(date); },
                        [this] { ++dismissed; });
  }
  [[nodiscard]] bool inWindow() const { return panel->superview() == window(); }
  // A frame is given in its parent's coordinates, so the conversion starts from the parent. The
  // view must therefore have one.
  [[nodiscard]] Point centreOf(const View::Ptr& view) const {
    const Rect f = view->frame();
    return view->superview()->convertPointToView(Point(f.midX(), f.midY()), window().get());
  }

  KRDatePicker::Ptr panel;
  // A list rather than a single value, so that a callback run twice is noticed.
  std::vector<std::optional<fnd::Date>> doneWith;
  int dismissed = 0;
};

TEST_F(KRDatePickerTest, OkSlidesAwayAndHandsOverTheChosenDate) {
  EXPECT_EQ(panel->frame(), window()->bounds());
  // Closed, the content is parked exactly its own height above the top edge; opening brings it
  // down from -275 to 0.
  EXPECT_EQ(panel->contentView()->frame(), Rect(0, -275, window()->bounds().width(), 275));
  EXPECT_EQ(panel->backgroundView()->alpha(), 0);

  panel->setSelectDate(day(2019, 3, 5));
  show();
  EXPECT_EQ(panel->dateTitleLabel()->text(), "2019年03月05日");
  // Taps while it slides in are ignored.
  driver().tap(panel->doneButton());
  advance(0.5);
  // Checked after the slide has ended, so an early tap that was merely postponed would show up
  // here too.
  EXPECT_TRUE(doneWith.empty());
  EXPECT_EQ(panel->contentView()->frame().origin.y, 0);
  EXPECT_DOUBLE_EQ(panel->backgroundView()->alpha(), 0.5);

  // The day column: the row under the band moves the date on by a day.
  auto days = panel->datePicker()->columnTable(KRWheelDatePicker::Day);
  const Rect band = days->frame();
  const double rowH = panel->datePicker()->heightForCell();
  driver().tapAt(days->superview()->convertPointToView(Point(band.midX(), band.midY() + rowH), window().get()));
  advance(1);
  EXPECT_EQ(panel->dateTitleLabel()->text(), "2019年03月06日");

  driver().tap(panel->doneButton());
  EXPECT_TRUE(inWindow()) << "gone only once slid away";
  advance(0.5);
  EXPECT_FALSE(inWindow());
  ASSERT_EQ(doneWith.size(), 1u);
  EXPECT_EQ(doneWith[0], day(2019, 3, 6));
  EXPECT_EQ(dismissed, 0);
}

// Ok pressed while the day column still runs on after a flick hands over the day it shows, and the title says it.
TEST_F(KRDatePickerTest, OkWhileAColumnStillTurnsHandsOverTheDayItShows) {
  panel->setSelectDate(day(2019, 3, 5));
  show();
  advance(0.5);
  const auto& wheel = panel->datePicker();
  auto days = wheel->columnTable(KRWheelDatePicker::Day);
  const Rect band = days->frame();
  const double rowH = wheel->heightForCell();
  // Gives the window point a number of rows below the band's middle, negative for above. The swipe
  // from 1 to -1 crosses two rows in 0.05 seconds, fast enough to leave the column running.
  const auto at = [&](double rows) {
    return days->superview()->convertPointToView(Point(band.midX(), band.midY() + rows * rowH), window().get());
  };
  driver().swipe(at(1), at(-1), 0.05);
  advance(0.1);
  const Point onOk = centreOf(panel->doneButton());
  // Press and release are sent separately so that the column and title can be examined while the
  // finger is still down.
  driver().touchDown(onOk);
  advance(0.05);
  // Had the column already stopped, the rest would pass without testing anything.
  ASSERT_TRUE(wheel->isTurning(KRWheelDatePicker::Day));
  const double h = wheel->heightForCell();
  // Finds the row nearest the band from the scroll offset. With rows 40 high in a table 200 high,
  // an offset of 120 gives (120 + 80) / 40 = 5. Rows count from 0 and days from 1, so row 5 is day
  // 6, hence the shown + 1 below.
  const int shown = int(std::lround((days->contentOffset().y + (days->bounds().height() - h) / 2) / h));
  ASSERT_GT(shown, 5);
  EXPECT_EQ(panel->dateTitleLabel()->text(), "2019年03月05日") << "the title waits for the column to stop";
  driver().touchUp(onOk);
  EXPECT_EQ(panel->dateTitleLabel()->text(), QStringLiteral("2019年03月%1日").arg(shown + 1, 2, 10, QChar('0')));
  advance(2);
  ASSERT_EQ(doneWith.size(), 1u);
  EXPECT_EQ(doneWith[0], day(2019, 3, shown + 1));
}

TEST_F(KRDatePickerTest, NeverSetDateShowsTodayAndOkHandsItBack) {
  // Read before the clock advances. The panel must hand back this same moment, so it may not read
  // the clock afresh when ok is pressed.
  const fnd::Date now(fnd::Clock::now());
  show();
  advance(0.5);
  EXPECT_EQ(panel->dateTitleLabel()->text(), fnd::DateFormatter(QStringLiteral("yyyy年MM月dd日")).stringFromDate(now));
  const auto today = fnd::Calendar::current().components(now);
  const auto& wheel = panel->datePicker();
  EXPECT_EQ(wheel->selectedYear(), today.year);
  EXPECT_EQ(wheel->selectedMonth(), today.month);
  EXPECT_EQ(wheel->selectedDay(), today.day);
  driver().tap(panel->doneButton());
  advance(0.5);
  ASSERT_EQ(doneWith.size(), 1u);
  EXPECT_EQ(doneWith[0], now) << "no column moved: the date shown, never nothing";
}

TEST_F(KRDatePickerTest, EveryWayOfCancellingRunsOnlyTheDismissBlockOnce) {
  const double w = window()->bounds().width();
  // The actions look up the panel when they run, so they work on the fresh one built in each
  // round. The swipe starts at 268, just inside the panel's 275 points, and the tap at 500 lands
  // well below it.
  const std::vector<std::pair<const char*, std::function<void()>>> ways = {
      {"cancel button", [&] { driver().tap(panel->cancelButton()); }},
      {"dimmed ground", [&] { driver().tapAt({w / 2, 500}); }},
      // Below the wheel, which would take the drag itself.
      {"upward swipe", [&] { driver().swipe({w / 2, 268}, {w / 2, 120}); }},
  };
  for (const auto& [name, act] : ways) {
    SCOPED_TRACE(name);
    panel = KRDatePicker::initWithFormat(KRWheelDatePickerFormatDate);
    panel->setSelectDate(day(2020, 1, 1));
    doneWith.clear();
    dismissed = 0;
    show();
    advance(0.5);
    act();
    advance(0.5);
    EXPECT_FALSE(inWindow());
    EXPECT_EQ(dismissed, 1);
    EXPECT_TRUE(doneWith.empty());
  }
}

TEST_F(KRDatePickerTest, ScreenshotShowsPanelOverDimmedGround) {
  panel->setSelectDate(day(2021, 7, 8));
  show();
  advance(0.5);
  const QImage shot = driver().screenshot();
  const auto px = [&](double x, double y) { return shot.pixelColor(int(x * 2), int(y * 2)); };
  // Below the panel: white window under black at half strength.
  const QColor dim = px(100, 500);
  // White at half strength is 255 / 2, about 128; the tolerance absorbs rounding in the blend.
  EXPECT_NEAR(dim.red(), 128, 3);
  EXPECT_EQ(dim.red(), dim.blue());
  // The panel's ground is plain white near its top corner, left of the cancel button.
  EXPECT_EQ(px(5, 10), QColor(Qt::white));
  // The ok tick is drawn in the highlight pink somewhere in its button.
  bool pink = false;
  // The frame is used without conversion, which matches the shot only if the button's parent
  // starts at the window's origin.
  const Rect ok = panel->doneButton()->frame();
  // Half a point is one pixel at this scale, so the scan skips none.
  for (double y = ok.minY(); y < ok.maxY(); y += 0.5) {
    for (double x = ok.minX(); x < ok.maxX(); x += 0.5) {
      const QColor c = px(x, y);
      // The upper limit on green keeps white pixels from counting, and a single match is enough.
      pink = pink || (c.red() > 240 && c.green() < 200 && c.blue() > 170 && c.green() > 140);
    }
  }
  EXPECT_TRUE(pink);
}

}  // namespace
