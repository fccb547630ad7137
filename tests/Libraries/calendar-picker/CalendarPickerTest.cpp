/*
 * Drives a KRCalendarPicker through simulated touches and direct calls, and checks its states,
 * animation codes, frames, tiles, delegate calls and analytics log. make() builds a settled picker
 * inside a host view. A test then acts on it, moves the clock with advance() and compares the
 * result, so timing is exact and nothing waits for real time. The recorder is the picker's
 * delegate and the source supplies dots and marks; both share the test's calendar. Tests that
 * build several pickers take each host out of the window before calling make() again. The last
 * test instead runs in a child process and checks how the program exits.
 */
#include "tests/Libraries/calendar-picker/CalendarFixture.h"

#include "Libraries/calendar-picker/KRCalendarPickerDefaultStyleProvider.h"
#include "Libraries/calendar-picker/UIMyButton.h"

#include "Platform/Clients/Analytics/AnalyticsClient.h"
#include "Platform/Foundation/Device.h"
#include "Platform/Foundation/FileManager.h"
#include "Platform/Foundation/Json.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/UI/Animation/Animator.h"
#include "Platform/UI/Gestures/PanGestureRecognizer.h"
#include "Platform/UI/Views/StatusBar.h"

#include "tests/support/UIDriver.h"

#include <algorithm>
#include <functional>

using namespace caltest;

namespace {

// The picker's top edge in the window. gridPoint() and the frame checks add it, so the picker's
// frame in make() and this value must change together.
constexpr double kTop = 64;

class CalendarPickerTest : public korrintest::UITestCase {
 protected:
  // The skin is installed before a picker exists, because the tiles take their colours from it.
  // The analytics client is reset before it starts, since events() results are compared as whole
  // lists and entries from an earlier test would break them.
  void SetUp() override {
    UITestCase::SetUp();
    installSkin();
    clients::AnalyticsSettings settings;
    settings.appKey = QStringLiteral("calendar-test-key");
    clients::AnalyticsClient::shared().resetForTests();
    clients::AnalyticsClient::shared().start(settings);
    cal = calendarOf("en_US");
    recorder->calendar = cal;
    source->calendar = cal;
  }
  // The views go first, while the skin and the analytics client are still in place, and the base
  // class is torn down last.
  void TearDown() override {
    host.reset();
    picker.reset();
    clients::AnalyticsClient::shared().resetForTests();
    KRCalendarSkin::setProviders({}, {});
    UITestCase::TearDown();
  }

  // A picker at the top of a host view that owns the fold pan, showing `state` around `h`, today being `today`.
  void make(int state, const fnd::Date& h, const fnd::Date& today, const char* locale = "en_US") {
    // The recorder and the source get the same calendar as the picker, so that dates they turn
    // into text or day numbers agree with the grid.
    cal = calendarOf(locale);
    recorder->calendar = cal;
    source->calendar = cal;
    host = std::make_shared<ui::View>(window()->bounds());
    host->setBackgroundColor(ui::Color::white());
    window()->addSubview(host);
    picker = KRCalendarPicker::create(ui::Rect(0, kTop, 375, 0));
    picker->setCalendar(cal);
    advance(1);
    picker->setSelectedDate(today);
    // The month is always set up first and the week row is reached from it, both without
    // animation.
    picker->setDate(h, KRCalendarPickerStateMonth, false, false);
    if (state == KRCalendarPickerStateWeek) picker->setState(KRCalendarPickerStateWeek, false);
    host->addSubview(picker);
    // The handler holds the picker weakly, so the recognizer kept in `pan` does not keep the
    // picker alive after the fixture lets it go.
    std::weak_ptr<KRCalendarPicker> weak = picker;
    pan = std::make_shared<ui::PanGestureRecognizer>([weak](ui::GestureRecognizer& r) {
      if (auto p = weak.lock()) p->handlePanGesture(static_cast<ui::PanGestureRecognizer&>(r));
    });
    // As on the memory page, the pans that reach the picker start outside it.
    filter->picker = picker;
    pan->setDelegate(filter);
    host->addGestureRecognizer(pan);
    advance(1);
    // The delegate is attached only after the set-up moves have settled, so their calls are not
    // recorded. Clearing then drops what an earlier make() in the same test left behind.
    picker->setDelegate(recorder);
    recorder->calls.clear();
  }

  // Gives the centre in window coordinates, which is what the driver's taps expect. A row or
  // column outside the grid throws from at() instead of tapping somewhere else.
  [[nodiscard]] ui::Point tileCenter(int i, int j) const {
    const auto& t = picker->controls().at(std::size_t(i)).at(std::size_t(j));
    return t->convertPointToView(ui::Point(t->bounds().midX(), t->bounds().midY()), nullptr);
  }
  // Searches the grid of the current provider row by row and compares whole days, so the time in
  // `date` does not matter. A day that the grid does not show gives {-1, -1}, which a caller must
  // check before using it as an index.
  [[nodiscard]] std::pair<int, int> cellOf(const fnd::Date& date) const {
    const auto provider = picker->currentProvider();
    for (int i = 0; i < provider->rowsCount(); ++i) {
      for (int j = 0; j < provider->columnsCount(); ++j) {
        if (cal.isDateInSameDay(provider->dateForRowAndColumn(i, j), date)) return {i, j};
      }
    }
    return {-1, -1};
  }
  [[nodiscard]] QString highlighted() const { return text(cal, picker->highlightedDate()); }
  // Measures from the top left corner of the tile area, below the header. It holds only while the
  // picker's top is at kTop, not after the fold that keeps the bottom edge in place.
  [[nodiscard]] ui::Point gridPoint(double x, double y) const { return {x, kTop + KRCalendarPicker::kHeaderHeight + y}; }
  // take() empties the recorder, so a second call returns only what came later. Title and date
  // reports are left out here, and the order of the rest is kept.
  [[nodiscard]] QStringList stateCalls() {
    QStringList out;
    for (const QString& c : recorder->take()) {
      if (!c.startsWith(QLatin1String("title")) && !c.startsWith(QLatin1String("date"))) out << c;
    }
    return out;
  }
  // Reads the log file, one JSON object per line, and keeps the names of the calendar's events.
  // Nothing is removed from the log, so the list grows through a test and later checks must repeat
  // the earlier entries. A log that cannot be read gives an empty list.
  [[nodiscard]] static QStringList events() {
    QStringList out;
    const auto bytes = fnd::FileManager::contentsAtPath(clients::AnalyticsClient::shared().logPath());
    for (const QByteArray& line : bytes.value_or(QByteArray()).split('\n')) {
      if (!line.contains("4_calendar")) continue;
      out << fnd::Json::parseObject(line).value_or(QJsonObject{}).value(QStringLiteral("name")).toString();
    }
    return out;
  }

  fnd::Calendar cal = fnd::Calendar::current();
  std::shared_ptr<ui::View> host;
  KRCalendarPicker::Ptr picker;
  std::shared_ptr<ui::PanGestureRecognizer> pan;
  std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
  std::shared_ptr<Source> source = std::make_shared<Source>();
  // Keeps the fold pan away from touches that land on the picker or on a view inside it, so swipes
  // on the grid do not also fold it. A touch with no view, or one that comes after the picker is
  // gone, is let through.
  struct PanFilter final : ui::GestureRecognizerDelegate {
    std::weak_ptr<KRCalendarPicker> picker;
    bool shouldReceiveTouch(ui::GestureRecognizer&, const ui::Touch& touch) override {
      const auto p = picker.lock();
      const auto v = touch.view();
      return !(p && v && v->isDescendantOfView(p.get()));
    }
  };
  std::shared_ptr<PanFilter> filter = std::make_shared<PanFilter>();
};

TEST_F(CalendarPickerTest, TouchesMoveBetweenStatesAndPeriods) {
  // `code` is the expected lastAnimation(), where 0 means that only the highlight moved. In
  // `calls` the new state stands before the old one: a fold from 2 to 1 reads "should 1<2".
  struct Case {
    const char* name;
    int state;
    fnd::Date h;
    std::function<void()> event;
    int endState;
    int code;
    QString endHighlighted;
    QStringList calls;
  };
  // The table is built before make() runs, so its dates use a calendar of their own in the locale
  // that make() takes by default.
  const fnd::Calendar c = calendarOf("en_US");
  const fnd::Date june18 = at(c, 2014, 6, 18, 10, 0);
  const fnd::Date july18 = at(c, 2014, 7, 18, 10, 0);
  const fnd::Date july2 = at(c, 2014, 7, 2, 10, 0);
  // The events are closures because the table is filled before any picker exists. Tile positions
  // and cells can be looked up only when the case runs, after its make().
  const auto tapTile = [this](int i, int j) {
    return [this, i, j] { driver().tapAt(tileCenter(i, j)); };
  };
  const auto tapDate = [this](const fnd::Date& d) {
    return [this, d] {
      const auto [i, j] = cellOf(d);
      driver().tapAt(tileCenter(i, j));
    };
  };
  const auto swipe = [this](double dx, double dy) {
    return [this, dx, dy] {
      const ui::Point from = gridPoint(187, 50);
      driver().swipe(from, {from.x + dx, from.y + dy});
    };
  };
  // Settled heights are rows × 53 + 60: one row gives 113, five give 325 and six give 378. A
  // height call is expected only where the number of rows changes, so June to July, both five
  // rows, has none, while July to August goes from five to six.
  const std::vector<Case> cases = {
      // 18 June 2014 lies in week 3 of a five-row June: folding is code 103, unfolding 97.
      {"fold by tap", 2, june18, tapDate(june18), 1, 103, "2014-06-18 10:00:00",
       {"should 1<2", "will 1<2", "height 113", "did 1<2"}},
      {"unfold by tap", 1, june18, tapDate(june18), 2, 97, "2014-06-18 10:00:00",
       {"should 2<1", "will 2<1", "height 325", "did 2<1"}},
      {"swipe up: next month", 2, june18, swipe(0, -80), 2, 5, "2014-07-18 10:00:00", {"should 2<2", "will 2<2"}},
      {"swipe down: previous month", 2, june18, swipe(0, 80), 2, 4, "2014-05-18 10:00:00",
       {"should 2<2", "will 2<2"}},
      {"swipe left: next week", 1, june18, swipe(-80, 0), 1, 7, "2014-06-25 10:00:00", {"should 1<1", "will 1<1"}},
      {"swipe right: previous week", 1, june18, swipe(80, 0), 1, 6, "2014-06-11 10:00:00",
       {"should 1<1", "will 1<1"}},
      // July 2014 begins on a Tuesday: 29 and 30 June lead its grid, 1 and 2 August close it.
      {"leading grey day", 2, july18, tapTile(0, 0), 2, 4, "2014-06-29 10:00:00", {"should 2<2", "will 2<2"}},
      {"trailing grey day", 2, july18, tapTile(4, 6), 2, 5, "2014-08-02 10:00:00",
       {"should 2<2", "will 2<2", "height 378"}},
      {"another day of the month", 2, july18, tapTile(1, 2), 2, 0, "2014-07-08 10:00:00", {}},
      {"grey day of the week row", 1, july2, tapTile(0, 0), 1, 1, "2014-06-29 10:00:00", {"should 1<1", "will 1<1"}},
      // January 2016 spans six rows, December 2015 five.
      {"scroll back up across a year", 2, at(c, 2016, 1, 10, 9, 0), swipe(0, 80), 2, 4, "2015-12-10 09:00:00",
       {"should 2<2", "will 2<2", "height 325"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    make(k.state, k.h, at(c, 2014, 6, 20, 8, 0));
    k.event();
    advance(1);
    EXPECT_EQ(picker->currentState(), k.endState);
    EXPECT_EQ(picker->lastAnimation(), k.code);
    EXPECT_EQ(highlighted(), k.endHighlighted);
    EXPECT_EQ(stateCalls(), k.calls);
    EXPECT_TRUE(picker->isUserInteractionEnabled());
    ASSERT_TRUE(picker->highlightedControl());
    // cellOf() finds its cell with the same day comparison, so this holds whenever the highlighted
    // day has a cell in the grid now shown.
    EXPECT_TRUE(cal.isDateInSameDay(
        picker->currentProvider()->dateForRowAndColumn(cellOf(picker->highlightedDate()).first,
                                                       cellOf(picker->highlightedDate()).second),
        picker->highlightedDate()));
    // The window would otherwise keep this host, and the next case would add its own on top of it.
    host->removeFromSuperview();
  }
  // The log runs through the whole table, so this covers all eleven cases together: between them
  // they leave just these two entries.
  EXPECT_EQ(events(), (QStringList{"4_calendar_segue_in", "4_calendar_segue_in"}));
}

TEST_F(CalendarPickerTest, ARefusedChangeOrOneDuringAnAnimationIsDropped) {
  make(2, at(cal, 2014, 6, 18, 10), at(cal, 2014, 6, 20, 8));
  // The delegate is asked and says no, so "should" is the only state call, and no "will", height
  // or "did" may follow it.
  recorder->allow = false;
  picker->setState(1, true);
  advance(1);
  EXPECT_EQ(picker->currentState(), 2);
  EXPECT_EQ(stateCalls(), QStringList{"should 1<2"});
  EXPECT_TRUE(picker->isUserInteractionEnabled());
  // A state without a provider is refused too.
  recorder->allow = true;
  picker->setState(3, true);
  EXPECT_EQ(picker->currentState(), 2);
  EXPECT_TRUE(picker->isUserInteractionEnabled());
  recorder->calls.clear();

  picker->setDate(at(cal, 2014, 8, 1, 10), 2, true, false);
  // A scroll takes 0.4 s in all, so the next call arrives halfway through this one.
  advance(0.2);
  // The second move is dropped; its date stays set but undrawn.
  picker->setDate(at(cal, 2014, 10, 1, 10), 2, true, false);
  advance(1);
  EXPECT_EQ(picker->dateSelectLabel()->attributedText()->string(), "2014.10 ▼");
  EXPECT_EQ(cal.components(picker->highlightedDate()).month, 10);
  // Sunday-first, August 2014 has five leading days, and 5 + 31 = 36 cells need a sixth row.
  // October has three, and 3 + 31 = 34 fit into five. The row count therefore tells which month is
  // drawn.
  EXPECT_EQ(picker->controls().size(), 6u) << "August's six rows stay on screen, not October's five";
}

TEST_F(CalendarPickerTest, ChangesRunOnTheClockAndReportInOrder) {
  make(2, at(cal, 2014, 6, 18, 10, 0, 30), at(cal, 2014, 6, 20, 8));
  EXPECT_EQ(highlighted(), "2014-06-18 10:00:00") << "whole minutes only";

  // Fold: the state is written at once, the old grid leaves and the delegate hears of it after 0.3 s.
  picker->setState(1, true);
  EXPECT_EQ(picker->currentState(), 1);
  EXPECT_EQ(picker->previousState(), 2);
  EXPECT_FALSE(picker->isUserInteractionEnabled());
  // During a change nowTileView() is the incoming grid and oldTileView() the one that leaves. Once
  // the change ends, nowTileView() is empty and the grid on screen is found in oldTileView().
  EXPECT_TRUE(picker->nowTileView());
  // The two steps of 0.29 and 0.02 s fall on either side of the 0.3 s end, so a "did" that came
  // too early or too late would show.
  advance(0.29);
  EXPECT_EQ(recorder->take(), (QStringList{"title 2014.06", "should 1<2", "will 1<2", "title 2014.06", "height 113"}));
  advance(0.02);
  EXPECT_EQ(recorder->take(), QStringList{"did 1<2"});
  EXPECT_FALSE(picker->nowTileView());
  // Rows are 53 points apart but a tile is 54 high, so a single row measures 54 while the picker
  // counts 53 for it: 53 + 60 = 113.
  EXPECT_EQ(picker->oldTileView()->frame().height(), 54);
  EXPECT_EQ(picker->frame(), ui::Rect(0, kTop, 375, 113));
  EXPECT_TRUE(picker->isUserInteractionEnabled());

  // A move to another week scrolls: 0.1 s fade-in, then 0.3 s.
  picker->setDate(at(cal, 2014, 6, 26, 7, 15), 1, true, true);
  // Again one step on each side of the end, here 0.1 + 0.3 = 0.4 s. Touches must stay blocked
  // until the scroll is over.
  advance(0.39);
  EXPECT_FALSE(picker->isUserInteractionEnabled());
  advance(0.02);
  EXPECT_TRUE(picker->isUserInteractionEnabled());
  EXPECT_EQ(picker->lastAnimation(), 7);
  EXPECT_EQ(recorder->take(), (QStringList{"title 2014.06", "should 1<1", "will 1<1", "title 2014.06",
                                           "date 2014-06-26 07:15:00 1"}));
  // Moving within the week only moves the highlight, at once, and then the mark follows.
  picker->setDate(at(cal, 2014, 6, 22, 7, 15), 1, true, true);
  EXPECT_TRUE(picker->isUserInteractionEnabled());
  EXPECT_EQ(picker->highlightedControl(), picker->controls()[0][0]);
  advance(0.3);
  EXPECT_EQ(recorder->take(), (QStringList{"title 2014.06", "date 2014-06-22 07:15:00 1"}));
  const auto mark = picker->highlightedMarkView();
  ASSERT_TRUE(mark);
  EXPECT_EQ(mark->center().x, picker->controls()[0][0]->center().x);
  EXPECT_EQ(mark->frame().height(), 5);
  // The mark's lower edge stands 6.5 points above the bottom of the 54-point tile, at 47.5. With
  // its height of 5 it covers 42.5 to 47.5.
  EXPECT_EQ(mark->frame().origin.y + 5, 54 - 6.5);

  // Back to today keeps the state, logs and redraws the week of today.
  driver().tap(picker->todayButton());
  advance(1);
  EXPECT_EQ(picker->todayButton()->titleForState(0), "今");
  // The expected year is 2023, so the button does not go to the selected date of 20 June 2014 that
  // make() was given.
  EXPECT_EQ(cal.components(picker->highlightedDate()).year, 2023);
  EXPECT_EQ(events(), QStringList{"4_calendar_back_today"});
}

TEST_F(CalendarPickerTest, GridsMoveFromWhereTheCodesPutThem) {
  // Reads where the layer is drawn at this moment of the animation. The view's own frame and
  // centre already hold the end values while it moves. The point is the layer's centre, so half
  // the height is subtracted to get the top edge.
  const auto shown = [](const ui::View::Ptr& v) {
    return std::get<ui::Point>(ui::Animator::shared().presentationValue(*v->layer(), ui::LayerProperty::Position));
  };
  // June 2014 ends with the week that opens July: a swipe's overlap of one row keeps that week in place.
  make(2, at(cal, 2014, 6, 18, 10), at(cal, 2014, 6, 20, 8));
  const auto june = picker->oldTileView();
  picker->setHighlightedDate(at(cal, 2014, 7, 18, 10), false);
  // Starts the scroll with an explicit code after setting the date directly, so the test checks
  // the geometry of that code and not how setDate() would choose one.
  picker->changeStateTo(2, 2, KRCalendarAnimationScrollDown, picker->currentProvider()->canDiffuse());
  const auto july = picker->nowTileView();
  // Just past the 0.1 s fade-in, when the grid is still at its starting place.
  advance(0.101);
  // The shared week, 29 June to 5 July, is June's fifth row and July's first, so July starts four
  // rows down, at 212.
  EXPECT_NEAR(shown(july).y - july->bounds().height() / 2, 4 * 53, 0.5);
  EXPECT_EQ(july->alpha(), 1);
  advance(0.3);
  // Centred in the tile area, which is one point shorter than the grid.
  EXPECT_EQ(july->frame().origin.y, -0.5);
  // June ends with its last row where its first one was. Its 266 points less the 54 of that row
  // put its top at -212.
  EXPECT_EQ(june->frame().origin.y, -(june->frame().height() - 1 - 53));
  EXPECT_FALSE(june->superview());

  // Folding from week 3 (code 103): the week row starts two rows down and the month rises two rows.
  const double monthCentre = picker->oldTileView()->center().y;
  picker->setState(1, true);
  EXPECT_EQ(picker->lastAnimation(), 103);
  const auto row = picker->nowTileView();
  const auto month = picker->oldTileView();
  advance(0.001);
  // The row starts at (week - 1) × 53 = 106, and its centre is half of its 54 points further down,
  // at 133.
  EXPECT_NEAR(shown(row).y, 2 * 53 + 27, 0.5);
  // The centre read here is the end value, already set although the month is still rising on
  // screen.
  EXPECT_EQ(month->center().y, monthCentre - 2 * 53);
  EXPECT_EQ(row->frame().origin.y, 0);
  advance(0.3);
  EXPECT_EQ(picker->mainTileView()->subviews().size(), 2u) << "the week row and the mark";

  // Unfolding onto week 1 (code 99) moves nothing vertically.
  host->removeFromSuperview();
  make(1, at(cal, 2014, 6, 3, 10), at(cal, 2014, 6, 20, 8));
  picker->setState(2, true);
  EXPECT_EQ(picker->lastAnimation(), 99);
  advance(0.001);
  EXPECT_NEAR(shown(picker->nowTileView()).y, picker->nowTileView()->bounds().height() / 2, 0.5);
}

TEST_F(CalendarPickerTest, TheBottomEdgeCanStayAndSwipesCanBeSwitchedOff) {
  make(2, at(cal, 2014, 6, 18, 10), at(cal, 2014, 6, 20, 8));
  picker->setBottomExpanding(false);
  picker->setState(1, true);
  advance(1);
  // The top moves down by the 212 points that the height loses, so the bottom edge stays where the
  // month had it.
  EXPECT_EQ(picker->frame(), ui::Rect(0, kTop + 325 - 113, 375, 113));

  // Taken after the fold, because the week row is now 212 points lower than in the other tests.
  const ui::Point from = tileCenter(0, 3);
  picker->setSwipeNavigationEnabled(false);
  driver().swipe(from, {from.x - 80, from.y});
  advance(1);
  EXPECT_EQ(highlighted(), "2014-06-18 10:00:00");
  // Still the code of the fold: the swipe started no animation at all.
  EXPECT_EQ(picker->lastAnimation(), 103);
  picker->setSwipeNavigationEnabled(true);
  driver().swipe(from, {from.x - 80, from.y});
  advance(1);
  EXPECT_EQ(highlighted(), "2014-06-25 10:00:00");
}

TEST_F(CalendarPickerTest, TheTitleActionOpensTheMonthFromTheWeekRowOnly) {
  make(1, at(cal, 2014, 6, 18, 10), at(cal, 2014, 6, 20, 8));
  picker->titleClicked();
  advance(1);
  EXPECT_EQ(picker->currentState(), 2);
  EXPECT_EQ(picker->lastAnimation(), 97);
  // From the month the title action does nothing, and the unchanged code 97 shows that no new
  // change was started.
  picker->titleClicked();
  advance(1);
  EXPECT_EQ(picker->currentState(), 2);
  EXPECT_EQ(picker->lastAnimation(), 97);
}

TEST_F(CalendarPickerTest, ANewCalendarRedrawsTheSameStateAndReportsTheDateAtOnce) {
  make(1, at(cal, 2014, 6, 18, 10), at(cal, 2014, 6, 20, 8));
  picker->setCalendar(calendarOf("en_GB"));
  EXPECT_EQ(picker->lastAnimation(), 1);
  // Checked before the clock moves: the date report does not wait for the redraw.
  EXPECT_TRUE(recorder->calls.contains("date 2014-06-18 10:00:00 1"));
  advance(1);
  // The week of 18 June now starts on Monday the 16th and not on Sunday the 15th. `cal` is still
  // the en_US calendar, but here it only turns the date into text.
  EXPECT_EQ(text(cal, picker->weekdaysProvider()->dateForRowAndColumn(0, 0)), "2014-06-16 10:00:00");
  EXPECT_EQ(picker->currentState(), 1);
}

TEST_F(CalendarPickerTest, TheTitleOpensTheDatePanel) {
  make(2, at(cal, 2014, 6, 18, 10), at(cal, 2014, 6, 20, 8));
  std::function<void(const fnd::Date&)> done;
  std::function<void()> dismiss;
  fnd::Date shownDate;
  picker->setDatePanel([&](const fnd::Date& d, std::function<void(const fnd::Date&)> ok, std::function<void()> no) {
    shownDate = d;
    done = std::move(ok);
    dismiss = std::move(no);
  });
  const auto openPanel = [&] {
    driver().tap(picker->dateSelectLabel());
    advance(0.5);
    // The assertion leaves only this lambda, not the test.
    ASSERT_TRUE(dismiss);
    EXPECT_EQ(ui::StatusBar::shared().style(), ui::StatusBarStyle::Default);
    EXPECT_FALSE(picker->dateSelectLabel()->isUserInteractionEnabled());
  };
  openPanel();
  EXPECT_EQ(text(cal, shownDate), "2014-06-18 10:00:00");
  // The stored callback is emptied as it is called, so the check in the next openPanel() passes
  // only if the panel was really opened again.
  std::exchange(dismiss, {})();
  advance(1);
  EXPECT_EQ(highlighted(), "2014-06-18 10:00:00");
  EXPECT_EQ(events(), QStringList{"4_calendar_select_date"});
  EXPECT_TRUE(picker->dateSelectLabel()->isUserInteractionEnabled());
  EXPECT_EQ(ui::StatusBar::shared().style(), ui::StatusBarStyle::LightContent);

  openPanel();
  std::exchange(done, {})(at(cal, 2015, 2, 14, 21, 5));
  advance(1);
  EXPECT_EQ(highlighted(), "2015-02-14 21:05:00");
  // The date lies eight months ahead, yet the move is a single scroll with the same code as a step
  // to the next month.
  EXPECT_EQ(picker->lastAnimation(), 5);
  // Each opening logs one entry and confirming adds another, while dismissing the panel logged
  // nothing.
  EXPECT_EQ(events(), (QStringList{"4_calendar_select_date", "4_calendar_select_date", "4_calendar_select_date_ok"}));
  EXPECT_TRUE(picker->dateSelectLabel()->isUserInteractionEnabled());
}

TEST_F(CalendarPickerTest, TitleAndWeekdayNamesFollowTheLocale) {
  make(2, at(cal, 2015, 6, 3, 10), at(cal, 2015, 6, 20, 8), "zh_CN");
  const auto title = picker->dateSelectLabel()->attributedText();
  ASSERT_TRUE(title);
  EXPECT_EQ(title->string(), "2015.06 ▼");
  EXPECT_EQ(title->attributesAtIndex(0).font->pointSize(), 20);
  // Seven characters of date and a space come first, so index 8 is the arrow, which is set in half
  // the size.
  EXPECT_EQ(title->attributesAtIndex(8).font->pointSize(), 10);
  QStringList names;
  for (const auto& l : picker->columnLabels()) names << l->text();
  ASSERT_EQ(names.size(), 7);
  // Weekdays count from 1 for Sunday. A week that starts on Sunday gives 7 % 7 = 0, the first
  // column, and one that starts on Monday gives 6, the last.
  EXPECT_EQ(names[(8 - cal.firstWeekday()) % 7], "日");
  // A column name keeps the middle of its 12-point row, in a box as high as its font's line.
  const auto& wednesday = *picker->columnLabels()[3];
  EXPECT_EQ(wednesday.frame().minX(), 160);
  EXPECT_EQ(wednesday.frame().width(), 375.0 / 7);
  EXPECT_EQ(wednesday.frame().midY(), 48);
  EXPECT_GE(wednesday.frame().height(), std::max(12.0, wednesday.font().lineHeight()));
}

TEST_F(CalendarPickerTest, TilesShowDotsAndMarksFromTheDataSource) {
  source->events = {{18, 2}, {3, 1}};
  source->marks = {{20, 1}, {25, 4}};
  // `atOnce` tells whether the dots are there as soon as the redraw returns or only after the
  // clock has moved on. It depends on both model and state: on the same iPhone7,2 the month waits
  // and the week row does not.
  struct Case {
    const char* model;
    int state;
    bool atOnce;
  };
  for (const Case& k : {Case{"iPhone7,2", 2, false}, Case{"iPhone7,2", 1, true}, Case{"iPhone3,1", 1, false},
                        Case{"iPad2,5", 1, true}}) {
    SCOPED_TRACE(std::string(k.model) + " " + std::to_string(k.state));
    fnd::Device::setModelIdentifier(QString::fromLatin1(k.model));
    make(k.state, at(cal, 2014, 6, 18, 10), at(cal, 2014, 6, 20, 8));
    picker->setDataSource(source);
    advance(1);
    // Counting restarts here, so the total below belongs to one redraw: two questions per tile, 70
    // for five rows and 14 for a week. Putting off the dots must not ask twice.
    source->calls = 0;
    picker->updateStateAnimated(false);
    const auto [i, j] = cellOf(at(cal, 2014, 6, 18));
    const auto tile = std::static_pointer_cast<UIMyButton>(picker->controls()[std::size_t(i)][std::size_t(j)]);
    EXPECT_EQ(tile->numberOfDots(), k.atOnce ? 2 : 0);
    advance(0.01);
    EXPECT_EQ(tile->numberOfDots(), 2);
    const int tiles = picker->currentProvider()->rowsCount() * 7;
    EXPECT_EQ(source->calls, 2 * tiles);
    const auto markOf = [&](int day) {
      const auto [r, col] = cellOf(at(cal, 2014, 6, day));
      return r < 0 ? -1 : std::static_pointer_cast<UIMyButton>(picker->controls()[std::size_t(r)][std::size_t(col)])->markType();
    };
    EXPECT_EQ(markOf(20), 1);
    // The week row shows 15 to 21 June, so the 25th has a tile only in the month.
    if (k.state == 2) EXPECT_EQ(markOf(25), 4);
    host->removeFromSuperview();
  }
}

// Mended: a neighbouring month's tile with the same day number never takes the highlight.
TEST_F(CalendarPickerTest, InPlaceMovesFindTheTileOfThatVeryDay) {
  // Today, 30 March 2015, shows disabled and selected in April's first row.
  make(2, at(cal, 2015, 4, 10, 10), at(cal, 2015, 3, 30, 8));
  picker->setDate(at(cal, 2015, 4, 30, 10), 2, true, false);
  // April 2015 starts on a Wednesday after three grey days, so the 30th has index 3 + 29 = 32: row
  // 4, column 4. The tile in row 0, column 1 is 30 March, with the same number.
  EXPECT_EQ(picker->highlightedControl(), picker->controls()[4][4]);
  EXPECT_FALSE(picker->controls()[0][1]->isHighlighted());
  EXPECT_EQ(picker->lastAnimation(), 0);
  host->removeFromSuperview();

  // Monday-first: Sunday 22 June belongs to the week of Wednesday 18 June, as a move and as a tap.
  make(1, at(cal, 2014, 6, 18, 10), at(cal, 2014, 6, 20, 8), "en_GB");
  picker->setDate(at(cal, 2014, 6, 22, 10), 1, true, false);
  EXPECT_EQ(picker->highlightedControl(), picker->controls()[0][6]);
  EXPECT_EQ(picker->lastAnimation(), 0);
  driver().tapAt(tileCenter(0, 2));
  advance(1);
  EXPECT_EQ(highlighted(), "2014-06-18 10:00:00");
  driver().tapAt(tileCenter(0, 6));
  advance(1);
  EXPECT_EQ(highlighted(), "2014-06-22 10:00:00");
  EXPECT_EQ(picker->lastAnimation(), 0) << "no scroll to the next week";
  host->removeFromSuperview();

  // A grey day of the week row is another month's: the same week is drawn again from that month.
  make(1, at(cal, 2014, 7, 2, 10), at(cal, 2014, 6, 20, 8));
  picker->setDate(at(cal, 2014, 6, 30, 10), 1, true, false);
  advance(1);
  EXPECT_EQ(picker->lastAnimation(), 1);
  EXPECT_EQ(picker->highlightedControl(), picker->controls()[0][1]);
  EXPECT_TRUE(picker->controls()[0][1]->isEnabled());
  // That tile is 1 July, which has become the other month's day now that the highlight is in June.
  EXPECT_FALSE(picker->controls()[0][2]->isEnabled());
}

TEST_F(CalendarPickerTest, FoldAndUnfoldFollowTheFinger) {
  struct Case {
    const char* name;
    int state;
    std::vector<std::pair<double, double>> moves;  // (dy, seconds) after touching down
    bool cancel;
    int endState;
    double endHeight;
    // The height last told to the delegate. It can differ from the frame: after an unfold that
    // springs back the picker is 114 high while the delegate heard 113.
    double lastReported;
  };
  // 667-point screen: completing needs a travel of 160.08 points, or a flick of 700 points per second.
  const std::vector<Case> cases = {
      {"fold past the threshold", 2, {{-200, 0.8}}, false, 1, 113, 113},
      {"fold released moving down", 2, {{-200, 0.8}, {30, 0.1}}, false, 2, 325, 325},
      {"fold by a flick", 2, {{-70, 0.06}}, false, 1, 113, 113},
      {"short slow fold", 2, {{-70, 1.0}}, false, 2, 325, 325},
      {"fold cancelled early", 2, {{-60, 0.6}}, true, 2, 325, 325},
      {"unfold past the threshold", 1, {{200, 0.8}}, false, 2, 325, 325},
      {"unfold by a flick", 1, {{70, 0.06}}, false, 2, 325, 325},
      {"short slow unfold", 1, {{70, 1.0}}, false, 1, 114, 113},
  };
  // A slow pull of 200 points in 0.8 s runs at 250 points per second, so distance alone completes
  // it. The flick covers only 70 points, but at about 1167 per second. In the case released moving
  // down, 170 points of travel remain, more than the threshold, and the last direction still takes
  // it back.
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    make(k.state, at(cal, 2014, 6, 18, 10), at(cal, 2014, 6, 20, 8));
    // Both starting points lie below the picker, whose lower edge is at 389 for the month and 177
    // for the week. A touch on the picker itself would be kept from the pan by the filter.
    ui::Point p{187, k.state == 2 ? 450.0 : 250.0};
    driver().touchDown(p);
    for (const auto& [dy, seconds] : k.moves) {
      const int steps = 10;
      for (int n = 0; n < steps; ++n) {
        // The clock moves before each of the ten small steps, so the recognizer sees a steady
        // speed and not one jump.
        advance(seconds / steps);
        p.y += dy / steps;
        driver().touchMove(p);
      }
    }
    EXPECT_FALSE(picker->isUserInteractionEnabled());
    if (k.cancel) {
      driver().touchCancel();
    } else {
      driver().touchUp(p);
    }
    advance(1);
    EXPECT_EQ(picker->currentState(), k.endState);
    EXPECT_EQ(picker->frame().height(), k.endHeight);
    ASSERT_FALSE(recorder->calls.isEmpty());
    const QStringList heights = recorder->calls.filter(QStringLiteral("height"));
    ASSERT_FALSE(heights.isEmpty());
    EXPECT_EQ(heights.last(), QStringLiteral("height %1").arg(k.lastReported));
    // A pull that springs back still reports heights, but "did" comes only when the state has
    // really changed.
    EXPECT_EQ(recorder->calls.filter(QStringLiteral("did")).size(), k.endState != k.state ? 1 : 0);
    EXPECT_TRUE(picker->isUserInteractionEnabled());
    EXPECT_FALSE(picker->mainTileView()->viewWithTag(KRCalendarPicker::kCoverViewTag));
    EXPECT_EQ(picker->mainTileView()->frame().origin.y, KRCalendarPicker::kHeaderHeight);
    host->removeFromSuperview();
  }
}

TEST_F(CalendarPickerTest, PullsBeyondTheirRangeStopAtTheEndValues) {
  make(2, at(cal, 2014, 6, 18, 10), at(cal, 2014, 6, 20, 8));
  const double start = picker->mainTileView()->center().y;
  // The finger travels 630 points, more than the 0.8 × 667 = 533.6 of a whole pull, and stays down
  // so that the end values can be read before the release.
  driver().pan({187, 650}, {187, 20}, 1.0, 20, false);
  EXPECT_EQ(recorder->calls.filter(QStringLiteral("height")).last(), "height 113");
  // Week 3 of June reaches the top: the month grid stands two rows higher.
  EXPECT_EQ(picker->mainTileView()->center().y, start - 2 * 53);
  EXPECT_EQ(picker->frame().height(), 325) << "the picker keeps its height until the change";
  driver().touchUp({187, 20});
  advance(1);
  EXPECT_EQ(picker->currentState(), 1);
  host->removeFromSuperview();

  // Unfolding grows the picker at once and lays the month under the week row.
  make(1, at(cal, 2014, 6, 18, 10), at(cal, 2014, 6, 20, 8));
  const ui::Point rowOnScreen = picker->oldTileView()->convertPointToView({100, 10}, nullptr);
  driver().pan({187, 200}, {187, 220}, 0.3, 4, false);
  // One point more than the settled 325, because the grid's full height counts here: 5 × 53 + 1.
  EXPECT_EQ(picker->frame().height(), 5 * 53 + 61);
  const auto cover = picker->mainTileView()->viewWithTag(KRCalendarPicker::kCoverViewTag);
  ASSERT_TRUE(cover);
  EXPECT_EQ(cover->subviews().size(), 35u);
  const ui::Point rowNow = picker->oldTileView()->convertPointToView({100, 10}, nullptr);
  // The last argument is the allowed distance: 20 of 533.6 points, times the two rows above week
  // 3, lets the row move by at most about 3.97. A jump when the month is laid under it would go
  // beyond that.
  EXPECT_NEAR(rowNow.y, rowOnScreen.y, 20 / (0.8 * 667) * 2 * 53 + 1e-9);
  driver().touchUp({187, 220});
  advance(1);
  EXPECT_EQ(picker->currentState(), 1);
  EXPECT_EQ(picker->frame().height(), 114);
}

TEST_F(CalendarPickerTest, TilesComeBackFromThePoolAcrossMoves) {
  make(2, at(cal, 2014, 1, 15, 10), at(cal, 2014, 6, 20, 8));
  auto style = std::dynamic_pointer_cast<KRCalendarPickerDefaultStyleProvider>(picker->styleProvider());
  ASSERT_TRUE(style);
  std::size_t afterFirstYear = 0;
  for (int n = 0; n < 24; ++n) {
    picker->setDate(picker->currentProvider()->dateForNextAnimation(), 2, true, false);
    // Longer than the 0.4 s of a scroll; a move that began during the one before would be dropped.
    advance(0.5);
    // Twelve moves have been made by now, so every month length of a year has been drawn once.
    if (n == 11) afterFirstYear = style->controlsPool().objects().size();
  }
  // At most two grids are on screen during a move; the second year makes no new tile.
  EXPECT_LE(afterFirstYear, 2u * 42u);
  EXPECT_EQ(style->controlsPool().objects().size(), afterFirstYear);
  picker->setState(1, true);
  advance(0.5);
  picker->setState(2, true);
  advance(0.5);
  EXPECT_EQ(style->controlsPool().objects().size(), afterFirstYear);
}

TEST_F(CalendarPickerTest, ScreenshotsOfMonthAndWeek) {
  source->events = {{5, 1}, {9, 1}};
  source->marks = {{12, 4}};
  // The week of 10 June runs from the 8th to the 14th, so every day sampled below has a tile in
  // both states.
  for (const int state : {2, 1}) {
    SCOPED_TRACE(state);
    make(state, at(cal, 2014, 6, 10, 10), at(cal, 2014, 6, 11, 8));
    picker->setDataSource(source);
    advance(1);
    const QImage shot = driver().screenshot(tempPath(QStringLiteral("calendar-%1.png").arg(state)));
    ASSERT_FALSE(shot.isNull());
    const double scale = shot.width() / window()->bounds().width();
    // Takes a point in the view's own coordinates and scales it from window points to the pixels
    // of the screenshot.
    const auto pixel = [&](const ui::View::Ptr& v, double x, double y) {
      const auto p = v->convertPointToView(ui::Point(x, y), nullptr);
      return QColor(shot.pixel(int(p.x * scale), int(p.y * scale)));
    };
    const auto tileOf = [&](int day) {
      const auto [i, j] = cellOf(at(cal, 2014, 6, day));
      return picker->controls()[std::size_t(i)][std::size_t(j)];
    };
    // The bar under the highlighted tile, in the skin's main colour.
    EXPECT_EQ(pixel(tileOf(10), 27, 45), kMainText.toQColor());
    EXPECT_EQ(pixel(tileOf(9), 27, 46), kDot.toQColor());
    EXPECT_EQ(pixel(tileOf(12), 27, 27), kBirthday.toQColor());
    // The 13th has neither dots nor a mark, which shows that the colours found above do not come
    // from every tile.
    EXPECT_EQ(pixel(tileOf(13), 27, 46), QColor(Qt::white));
    // The white header over the grid, and the picker's height as its grid.
    EXPECT_EQ(pixel(picker, 300, 30), QColor(Qt::white));
    EXPECT_EQ(picker->frame().height(), state == 2 ? 325 : 113);
    host->removeFromSuperview();
  }

  // Part-way through an unfold the month grid lies under the week row, which moves down with it by the
  // share of the pull (here the finger's whole 130 points, of 0.8 × 667) times the row above it.
  make(1, at(cal, 2014, 6, 10, 10), at(cal, 2014, 6, 11, 8));
  picker->setDataSource(source);
  advance(1);
  const ui::Point bar = picker->highlightedMarkView()->convertPointToView({5, 2.5}, nullptr);
  driver().pan({187, 200}, {187, 330}, 0.5, 10, false);
  const QImage shot = driver().screenshot(tempPath(QStringLiteral("calendar-unfolding.png")));
  const double scale = shot.width() / window()->bounds().width();
  const auto pixelAt = [&](const ui::Point& p) { return QColor(shot.pixel(int(p.x * scale), int(p.y * scale))); };
  const ui::Point barNow = picker->highlightedMarkView()->convertPointToView({5, 2.5}, nullptr);
  // 10 June is in the second row, so one row of 53 points lies above it: 130 / 533.6 × 53 is about
  // 12.9 points.
  EXPECT_NEAR(barNow.y, bar.y + 130 / (0.8 * 667) * 53, 0.5);
  EXPECT_EQ(pixelAt(barNow), kMainText.toQColor());
  const auto cover = picker->mainTileView()->viewWithTag(KRCalendarPicker::kCoverViewTag);
  ASSERT_TRUE(cover);
  // 24 June, two rows below the week row, draws its number in grey on white.
  const auto tile = cover->subviews()[3 * 7 + 2];
  bool inked = false;
  for (int x = 10; x < 44 && !inked; ++x) {
    for (int y = 10; y < 44 && !inked; ++y) {
      const QColor c = pixelAt(tile->convertPointToView({x + 0.5, y + 0.5}, nullptr));
      // Dark enough not to be the white ground, and with red and blue nearly equal, so a coloured
      // dot or mark does not count. Any one such pixel will do, since the shape of the digits
      // depends on the font.
      inked = c.red() < 160 && std::abs(c.red() - c.blue()) < 10;
    }
  }
  EXPECT_TRUE(inked);
  // 130 points is less than the 160.08 needed, and 260 per second is no flick, so the week row
  // comes back.
  driver().touchUp({187, 330});
  advance(1);
  EXPECT_EQ(picker->currentState(), 1);
}

// The main interface's owner is a static made before any calendar, so a calendar still on screen when the program
// ends is destroyed after the statics its buttons share: the program must still end cleanly.
TEST(CalendarPickerAtExit, ACalendarHeldByAnEarlierStaticEndsWithTheProgram) {
  // In this style the child process starts the program anew and runs only this test. No earlier
  // test has then created the shared statics, and the order in the block below is the real one.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Statics are destroyed in reverse order of their making. The holder is complete before the
  // picker is created, so statics first made along with the picker are gone when the holder
  // releases it. A crash at that point would change the exit code.
  EXPECT_EXIT(
      {
        static const auto holder = std::make_shared<ui::View>(ui::Rect(0, 0, 375, 667));
        holder->addSubview(KRCalendarPicker::create(ui::Rect(0, 0, 375, 0)));
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
