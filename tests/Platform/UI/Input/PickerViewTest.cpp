#include "Platform/UI/Input/DatePicker.h"
#include "Platform/UI/Input/DateTimeWheelPicker.h"
#include "Platform/UI/Input/PickerView.h"
#include "Platform/UI/Runners/DesktopRunner.h"

#include "tests/support/CivilDates.h"
#include "tests/support/UIDriver.h"

#include "Platform/Foundation/Calendar.h"
#include "Platform/Foundation/DateFormatter.h"
#include "Platform/Foundation/RunLoop.h"

#include <QPoint>
#include <QStringList>

using namespace ui;

namespace {

// Two wheels of fifty numbered rows, the left one 100 points wide; it logs what a finger selects.
class Rows final : public PickerViewDataSource, public PickerViewDelegate {
 public:
  int numberOfComponentsInPickerView(PickerView&) override { return 2; }
  int numberOfRowsInComponent(PickerView&, int) override { return 50; }
  QString titleForRow(PickerView&, int row, int component) override { return QString::number(row); }
  double widthForComponent(PickerView&, int component) override { return component == 0 ? 100 : 0; }
  void didSelectRow(PickerView& picker, int row, int component) override {
    log << QStringLiteral("%1:%2").arg(component).arg(row);
    if (told) told(picker, row, component);
  }
  QStringList log;
  // What else the owner does on hearing of a row.
  std::function<void(PickerView&, int, int)> told;
};

using korrintest::localTime;

class PickerViewTest : public korrintest::UITestCase {
 protected:
  // The picker 216 points tall at the bottom of the window: the band's middle is at y 559 of the window.
  PickerView::Ptr picker() {
    auto p = std::make_shared<PickerView>(Rect(0, 451, 375, 216));
    p->setDataSource(rows);
    p->setDelegate(rows);
    p->selectRow(10, 0, false);
    p->selectRow(10, 1, false);
    window()->addSubview(p);
    advance(0.1);
    return p;
  }
  // A finger dragged to a place and held there a moment before it lifts: no speed is left.
  void dragAndHold(const Point& from, const Point& to, double seconds) {
    driver().pan(from, to, seconds, 20, false);
    advance(0.2);
    driver().touchUp(to);
    fnd::RunLoop::main().drain();
  }
  static constexpr double kBand = 451 + 108;
  std::shared_ptr<Rows> rows = std::make_shared<Rows>();
};

// Drags, flicks, taps and the wheel each turn the wheel under the pointer, tell the delegate once when it comes
// to rest, and leave the other wheel alone; the rows glide into the band on the clock.
TEST_F(PickerViewTest, FingersAndTheMouseWheelTurnTheWheelUnderThem) {
  auto p = picker();
  struct Case {
    const char* what;
    std::function<void()> act;
    int component;
    int row;
  };
  const std::vector<Case> cases{
      // Three rows up and held: the finger's distance, to the row.
      {"drag up", [&] { dragAndHold({50, kBand}, {50, kBand - 96}, 1.5); }, 0, 13},
      {"drag down", [&] { dragAndHold({50, kBand}, {50, kBand + 64}, 1.5); }, 0, 11},
      // The same distance in a tenth of a second runs on past it.
      {"flick up", [&] { driver().swipe({200, kBand}, {200, kBand - 96}); }, 1, -1},
      {"tap two rows below the band", [&] { driver().tapAt({50, kBand + 64}); }, 0, 13},
      {"tap a row above the band", [&] { driver().tapAt({50, kBand - 32}); }, 0, 12},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const int other = p->selectedRowInComponent(1 - c.component);
    const int before = p->selectedRowInComponent(c.component);
    rows->log.clear();
    c.act();
    EXPECT_TRUE(p->isTurning(c.component));
    EXPECT_TRUE(rows->log.isEmpty()) << "told only once the wheel rests";
    advance(1.1);
    EXPECT_FALSE(p->isTurning(c.component));
    const int after = p->selectedRowInComponent(c.component);
    if (c.row >= 0) {
      EXPECT_EQ(after, c.row);
    } else {
      EXPECT_GT(after, before + 3) << "a flick runs on past the finger";
    }
    EXPECT_EQ(rows->log, QStringList{QStringLiteral("%1:%2").arg(c.component).arg(after)});
    EXPECT_EQ(p->selectedRowInComponent(1 - c.component), other);
    EXPECT_EQ(p->wheelShift(c.component), 0) << "the wheel has come to rest in the band";
  }

  // The wheel through the desktop window's own road: a notch a row, away from the user back up the list.
  rows->log.clear();
  EXPECT_TRUE(DesktopRunner::sendWheel(window(), {50, kBand}, QPoint(0, -240), {}));
  advance(0.3);
  EXPECT_EQ(p->selectedRowInComponent(0), 14);
  EXPECT_TRUE(DesktopRunner::sendWheel(window(), {50, kBand}, QPoint(0, 120), {}));
  advance(0.3);
  EXPECT_EQ(p->selectedRowInComponent(0), 13);
  EXPECT_EQ(rows->log, (QStringList{"0:14", "0:13"}));
  // Notches within a glide add up.
  EXPECT_TRUE(DesktopRunner::sendWheel(window(), {50, kBand}, QPoint(0, -120), {}));
  advance(0.1);
  EXPECT_TRUE(DesktopRunner::sendWheel(window(), {50, kBand}, QPoint(0, -120), {}));
  advance(0.3);
  EXPECT_EQ(p->selectedRowInComponent(0), 15);
  EXPECT_EQ(rows->log, (QStringList{"0:14", "0:13", "0:15"}));
  // Never past the ends.
  driver().swipe({50, kBand}, {50, kBand + 200}, 0.05);
  advance(1.1);
  EXPECT_EQ(p->selectedRowInComponent(0), 0);
}

// A wheel in the middle of its glide shows between two rows; the screenshot has the new row in the band once
// it rests.
TEST_F(PickerViewTest, TheTurnGlidesAndThenShowsTheRowInTheBand) {
  window()->setBackgroundColor(Color::white());
  auto p = picker();
  driver().pan({50, kBand}, {50, kBand - 40}, 0.5, 10, false);
  EXPECT_TRUE(p->isSpinning());
  EXPECT_NEAR(p->wheelShift(0), 40, 0.01) << "the rows follow the finger while it is down";
  advance(0.2);
  driver().touchUp({50, kBand - 40});
  EXPECT_FALSE(p->isSpinning());
  EXPECT_TRUE(p->isTurning(0));
  EXPECT_EQ(p->shownRowInComponent(0), 11);
  EXPECT_NEAR(p->wheelShift(0), 40, 0.01) << "drawn where the finger left it, 8 points short of row 11";
  advance(0.1);
  EXPECT_GT(p->wheelShift(0), 32);
  EXPECT_LT(p->wheelShift(0), 40);
  EXPECT_TRUE(rows->log.isEmpty()) << "row 10 stays the value while the wheel glides";
  advance(0.5);
  EXPECT_EQ(rows->log, QStringList{"0:11"});
  EXPECT_EQ(p->wheelShift(0), 0);
  const auto texts = p->drawnTexts();
  const auto inBand = std::find_if(texts.begin(), texts.end(), [](const DrawnText& t) {
    return t.rect.minY() <= 108 && t.rect.maxY() >= 108 && t.rect.minX() < 100;
  });
  ASSERT_NE(inBand, texts.end());
  EXPECT_EQ(inBand->layout.text().string(), "11");
}

// A flick's row becomes the value where the wheel comes to rest, not where the flick will end as it starts: the
// delegate hears once, then, from the run loop; it may read the wheel and move it again while being told.
TEST_F(PickerViewTest, AFlickIsTakenWhenTheWheelComesToRest) {
  auto p = picker();
  QStringList reads;
  rows->told = [&](PickerView& wheel, int, int component) {
    reads << QStringLiteral("%1:%2").arg(wheel.selectedRowInComponent(component)).arg(wheel.isTurning(component));
  };
  driver().swipe({200, kBand}, {200, kBand - 96});
  int ticks = 0;
  while (p->isTurning(1) && ticks < 100) {
    EXPECT_TRUE(rows->log.isEmpty()) << "told while it glides, at " << ticks;
    advance(1.0 / 60);
    ++ticks;
  }
  EXPECT_GT(ticks, 30) << "a flick glides on for a while";
  ASSERT_EQ(rows->log.size(), 1);
  const int rest = p->shownRowInComponent(1);
  EXPECT_GT(rest, 13) << "the flick ran on past the finger";
  EXPECT_EQ(rows->log, QStringList{QStringLiteral("1:%1").arg(rest)});
  EXPECT_EQ(reads, QStringList{QStringLiteral("%1:0").arg(rest)}) << "a delegate reading while told finds it at rest";
  EXPECT_EQ(p->wheelShift(1), 0);

  // An owner that keeps the value within limits moves the wheel again on hearing; that is not told again.
  rows->log.clear();
  rows->told = [](PickerView& wheel, int row, int component) {
    if (row < 5) wheel.selectRow(5, component, false);
  };
  driver().swipe({200, kBand}, {200, kBand + 200}, 0.05);
  advance(1.5);
  EXPECT_EQ(rows->log, QStringList{"1:0"});
  EXPECT_EQ(p->selectedRowInComponent(1), 5);
  EXPECT_EQ(p->wheelShift(1), 0);
  advance(1);
  EXPECT_EQ(rows->log, QStringList{"1:0"});
}

// Whatever reads a wheel while it still glides stops it on the row it shows, as a finger laid on it would, and
// gets that row: the delegate hears of that row once, and the glide's end changes nothing after. A read of one
// wheel leaves another one turning; settle stops them all.
TEST_F(PickerViewTest, AReadWhileTheWheelTurnsStopsItOnTheRowItShows) {
  // Where the same flick, left alone, comes to rest.
  auto p = picker();
  driver().swipe({200, kBand}, {200, kBand - 96});
  advance(2);
  const int end = p->selectedRowInComponent(1);
  p->removeFromSuperview();

  struct Read {
    const char* what;
    std::function<int(PickerView&)> read;
  };
  const std::vector<Read> reads{
      {"the selected row", [](PickerView& w) { return w.selectedRowInComponent(1); }},
      {"settle", [](PickerView& w) { EXPECT_TRUE(w.settle()); return w.selectedRowInComponent(1); }},
  };
  for (const auto& r : reads) {
    SCOPED_TRACE(r.what);
    rows->log.clear();
    p = picker();
    driver().swipe({50, kBand}, {50, kBand - 64});
    driver().swipe({200, kBand}, {200, kBand - 96});
    advance(0.15);
    ASSERT_TRUE(p->isTurning(1));
    const int shown = p->shownRowInComponent(1);
    ASSERT_GT(shown, 10);
    ASSERT_LT(shown, end) << "the wheel shows a row short of where it will rest";
    EXPECT_TRUE(rows->log.isEmpty());
    EXPECT_EQ(r.read(*p), shown);
    EXPECT_FALSE(p->isTurning(1));
    EXPECT_EQ(p->wheelShift(1), 0) << "stopped in the band";
    EXPECT_EQ(rows->log.filter(QStringLiteral("1:")), QStringList{QStringLiteral("1:%1").arg(shown)});
    EXPECT_EQ(p->isTurning(0), std::string(r.what) != "settle") << "the other wheel goes on unless all are settled";
    advance(2);
    EXPECT_EQ(p->selectedRowInComponent(1), shown);
    EXPECT_EQ(rows->log.filter(QStringLiteral("1:")).size(), 1);
    EXPECT_EQ(rows->log.filter(QStringLiteral("0:")).size(), 1);
    p->removeFromSuperview();
  }
}

// The clock runs on between frames: a read handled a moment after the last frame was drawn stops the wheel on the
// row that frame showed, not on the row the glide has reached since; a finger laid on it carries on from there too.
TEST_F(PickerViewTest, AReadStopsTheWheelOnTheRowTheLastFrameShowed) {
  auto p = picker();
  driver().swipe({200, kBand}, {200, kBand - 96});
  advance(0.1);
  (void)driver().screenshot();
  const int drawn = p->shownRowInComponent(1);
  advance(0.05);
  ASSERT_TRUE(p->isTurning(1));
  // The picker starts on row 10; the clock's position is where the next frame would draw it.
  ASSERT_GT(10 + std::lround(p->wheelShift(1) / PickerView::DefaultRowHeight), drawn) << "the glide ran on";
  EXPECT_EQ(p->shownRowInComponent(1), drawn);
  EXPECT_TRUE(p->settle());
  EXPECT_EQ(p->selectedRowInComponent(1), drawn);
  EXPECT_EQ(rows->log.filter(QStringLiteral("1:")), QStringList{QStringLiteral("1:%1").arg(drawn)});
}

// The date wheels keep their date until a wheel rests; read while one turns, they stop on the date shown and
// report it once. A target reading the date while told of one wheel's stop leaves the other wheels turning.
TEST_F(PickerViewTest, DateWheelsHandOverTheDateTheyShowWhenReadWhileTurning) {
  auto date = std::make_shared<DatePicker>(Rect(0, 451, 375, 216));
  date->setDatePickerMode(DatePickerMode::Date);
  date->setDate(localTime(2026, 1, 5, 0, 0));
  QStringList heard;
  date->addTarget([&](Control&) { heard << fnd::DateFormatter(QStringLiteral("yyyy-MM-dd")).stringFromDate(date->date()); },
                  ControlEventValueChanged);
  window()->addSubview(date);
  window()->layoutIfNeeded();
  const auto& wheels = date->pickerView();
  const double dayX = wheels->rectForComponent(2).midX();
  const double monthX = wheels->rectForComponent(1).midX();
  // A flick of the day toward the month's end, then a tap on the next month while the day still glides: the
  // month rests first, and the date row hears January 5 turned to February 5, the day still going.
  driver().swipe({dayX, kBand}, {dayX, kBand - 96});
  driver().tapAt({monthX, kBand + 32});
  advance(0.3);
  EXPECT_EQ(heard, QStringList{"2026-02-05"});
  ASSERT_TRUE(wheels->isTurning(2));
  const int shown = wheels->shownRowInComponent(2);
  ASSERT_GT(shown, 4);
  // ✓ now: the day the wheel shows.
  EXPECT_EQ(date->date(), localTime(2026, 2, shown + 1, 0, 0));
  EXPECT_EQ(heard, (QStringList{"2026-02-05", QStringLiteral("2026-02-%1").arg(shown + 1, 2, 10, QChar('0'))}));
  advance(2);
  EXPECT_EQ(heard.size(), 2);
  EXPECT_EQ(date->date(), localTime(2026, 2, shown + 1, 0, 0));
  date->removeFromSuperview();

  // The date-time wheels: the minute read while it glides.
  auto wheel = std::make_shared<DateTimeWheelPicker>(Rect(0, 451, 375, 216));
  struct Heard final : DateTimeWheelPickerDelegate {
    void didChangeDate(DateTimeWheelPicker&, const QString& y, const QString& mo, const QString& d, const QString& h,
                       const QString& mi, const QString&) override {
      texts << y + mo + d + h + mi;
    }
    QStringList texts;
  };
  auto told = std::make_shared<Heard>();
  wheel->setDelegate(told);
  wheel->setLatestDate(localTime(2030, 1, 1, 0, 0));
  wheel->scrollToDate(localTime(2026, 12, 20, 18, 10));
  window()->addSubview(wheel);
  window()->layoutIfNeeded();
  driver().swipe({337, kBand}, {337, kBand - 96});
  advance(0.15);
  const int minute = wheel->pickerView()->shownRowInComponent(4);
  ASSERT_GT(minute, 10);
  EXPECT_TRUE(told->texts.isEmpty());
  EXPECT_EQ(wheel->date(), localTime(2026, 12, 20, 18, minute));
  EXPECT_EQ(told->texts, QStringList{QStringLiteral("2026122018%1").arg(minute, 2, 10, QChar('0'))});
  advance(2);
  EXPECT_EQ(told->texts.size(), 1);
}

// A date wheel flicked past its earliest or latest date and read while it glides stops where it shows, beyond the
// limit, and turns back to the limit at once: the read says it missed (what the wheels hold is not what showed),
// the wheels show the limit, and the next read takes it. Nothing the glide left changes it after.
TEST_F(PickerViewTest, DateWheelsReadBeyondALimitTurnBackToItAndTheReadMisses) {
  const auto calendar = fnd::Calendar::current();
  struct Case {
    const char* what;
    bool dateTime;  // the five date-time wheels, else the year-month-day ones
    fnd::Date earliest, latest, start;
    int component;
    double flick;  // points the finger moves: up shows later rows
    fnd::Date limit;
  };
  const Case cases[] = {
      {"year past the latest day", false, fnd::Date(0), localTime(2026, 12, 18, 10, 0), localTime(2026, 6, 15), 0, -96,
       localTime(2026, 12, 18, 10, 0)},
      {"year before the earliest day", false, fnd::Date(0), localTime(2026, 12, 18, 10, 0), localTime(1972, 6, 15), 0,
       96, fnd::Date(0)},
      {"month past the latest moment", true, localTime(2020, 1, 1), localTime(2030, 3, 10, 9, 0),
       localTime(2030, 1, 5, 12, 0), 1, -96, localTime(2030, 3, 10, 9, 0)},
      {"day before the earliest moment", true, localTime(2026, 12, 18, 10, 0), localTime(2100, 1, 1),
       localTime(2026, 12, 20, 12, 0), 2, 96, localTime(2026, 12, 18, 10, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::shared_ptr<View> shell;
    PickerView::Ptr wheels;
    std::function<bool()> settleAll;
    std::function<fnd::Date()> date;
    int told = 0;
    std::shared_ptr<void> keep;
    if (c.dateTime) {
      auto w = std::make_shared<DateTimeWheelPicker>(Rect(0, 451, 375, 216));
      struct Heard final : DateTimeWheelPickerDelegate {
        explicit Heard(int& n) : count(n) {}
        void didChangeDate(DateTimeWheelPicker&, const QString&, const QString&, const QString&, const QString&,
                           const QString&, const QString&) override { ++count; }
        int& count;
      };
      auto heard = std::make_shared<Heard>(told);
      w->setDelegate(heard);
      keep = heard;
      w->setLatestDate(c.latest);
      w->setEarliestDate(c.earliest);
      w->scrollToDate(c.start);
      shell = w;
      wheels = w->pickerView();
      settleAll = [w] { return w->settle(); };
      date = [w] { return w->date(); };
    } else {
      auto d = std::make_shared<DatePicker>(Rect(0, 451, 375, 216));
      d->setDatePickerMode(DatePickerMode::Date);
      d->setMinimumDate(c.earliest);
      d->setMaximumDate(c.latest);
      d->setDate(c.start);
      d->addTarget([&told](Control&) { ++told; }, ControlEventValueChanged);
      shell = d;
      wheels = d->pickerView();
      settleAll = [d] { return d->settle(); };
      date = [d] { return d->date(); };
    }
    window()->addSubview(shell);
    window()->layoutIfNeeded();
    // The rows the limit takes in each wheel, and whether a row shown lies beyond it.
    const auto parts = calendar.components(c.limit);
    std::vector<int> limitRows;
    if (c.dateTime) {
      limitRows = {parts.year - calendar.components(c.earliest).year, parts.month - 1, parts.day - 1, parts.hour,
                   parts.minute};
    } else {
      limitRows = {parts.year, parts.month - 1, parts.day - 1};
    }
    const auto beyond = [&](int row) {
      return c.flick < 0 ? row > limitRows[std::size_t(c.component)] : row < limitRows[std::size_t(c.component)];
    };
    const double x = wheels->convertPointToView(wheels->rectForComponent(c.component).center(), nullptr).x;
    driver().swipe({x, kBand}, {x, kBand + c.flick});
    for (int i = 0; i < 30 && !beyond(wheels->shownRowInComponent(c.component)); ++i) advance(1.0 / 60);
    ASSERT_TRUE(wheels->isTurning(c.component));
    ASSERT_TRUE(beyond(wheels->shownRowInComponent(c.component))) << wheels->shownRowInComponent(c.component);
    EXPECT_EQ(told, 0);

    EXPECT_FALSE(settleAll()) << "the read met the wheel beyond its limit";
    for (int k = 0; k < wheels->numberOfComponents(); ++k) {
      EXPECT_FALSE(wheels->isTurning(k));
      EXPECT_EQ(wheels->wheelShift(k), 0);
      EXPECT_EQ(wheels->shownRowInComponent(k), limitRows[std::size_t(k)]) << "wheel " << k << " shows the limit";
    }
    EXPECT_TRUE(settleAll()) << "the next read takes what shows";
    EXPECT_EQ(date(), c.limit);
    const int toldThen = told;
    advance(2);
    EXPECT_EQ(date(), c.limit);
    EXPECT_EQ(told, toldThen) << "the glide's end changes nothing";
    shell->removeFromSuperview();
  }
}

// The date wheels report what a finger turns them to, through their own delegates.
TEST_F(PickerViewTest, DateWheelsFollowAFinger) {
  auto wheel = std::make_shared<DateTimeWheelPicker>(Rect(0, 451, 375, 216));
  struct Heard final : DateTimeWheelPickerDelegate {
    void didChangeDate(DateTimeWheelPicker&, const QString& y, const QString& mo, const QString& d, const QString& h,
                       const QString& mi, const QString&) override {
      text = y + mo + d + h + mi;
    }
    QString text;
  };
  auto heard = std::make_shared<Heard>();
  wheel->setDelegate(heard);
  wheel->setLatestDate(localTime(2030, 1, 1, 0, 0));
  wheel->scrollToDate(localTime(2026, 12, 20, 18, 30));
  window()->addSubview(wheel);
  window()->layoutIfNeeded();  // as a render does: the wheels are made in the first layout
  // Five equal wheels of 75 points: the hour is the fourth.
  dragAndHold({262, kBand}, {262, kBand - 64}, 1.0);
  advance(1);
  EXPECT_EQ(heard->text, "202612202030");
  EXPECT_EQ(wheel->date(), localTime(2026, 12, 20, 20, 30));

  auto date = std::make_shared<DatePicker>(Rect(0, 100, 375, 216));
  date->setDatePickerMode(DatePickerMode::Date);
  date->setDate(localTime(2026, 1, 31, 0, 0));
  int changes = 0;
  date->addTarget([&](Control&) { ++changes; }, ControlEventValueChanged);
  window()->addSubview(date);
  window()->layoutIfNeeded();
  // The month wheel (the middle one) a row on: February has no 31st.
  driver().tapAt({187, 100 + 108 + 32});
  advance(1);
  EXPECT_EQ(date->date(), localTime(2026, 2, 28, 0, 0));
  EXPECT_EQ(changes, 1);
}

}  // namespace
