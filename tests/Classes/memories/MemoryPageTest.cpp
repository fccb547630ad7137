#include "tests/Classes/memories/MemoryFixture.h"

#include "Libraries/KRInfiniteScrolling/UIScrollView+KRInfiniteScrolling.h"

#include "Classes/memories/KRMemoryHeaderView.h"
#include "Classes/memories/KRMemoryOperationViewController.h"
#include "Classes/memories/KRMemoryViewController.h"

#include "Classes/shell/KRDatePicker.h"
#include "Classes/shell/helpers/KRRefreshNames.h"
#include "Classes/shell/helpers/NSNotification+KRNotification.h"
#include "Classes/shell/services/KRSkinManager.h"
#include "Classes/shell/widgets/KRNavManager.h"

#include "Platform/Foundation/Application.h"
#include "Platform/Foundation/DispatchQueue.h"
#include "Platform/Foundation/ModelObject.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/UI/Controllers/NavigationController.h"
#include "Platform/UI/Gestures/TouchDelivery.h"
#include "Platform/UI/Gestures/WheelTarget.h"
#include "Platform/UI/Views/Screen.h"

#include <QColor>
#include <QImage>

namespace {

using Page = KRMemoryViewController;
constexpr int kUp = KRDirectionPanGestureRecognizer::kUp;
constexpr int kDown = KRDirectionPanGestureRecognizer::kDown;
constexpr int kLeft = KRDirectionPanGestureRecognizer::kLeft;
constexpr int kRight = KRDirectionPanGestureRecognizer::kRight;

TEST(MemoryPanRouting, AMonthFoldsByPullingUpBelowItAndAWeekUnfoldsByPullingDownOnItOrATopList) {
  struct Case {
    int state;
    bool inside;
    double offset;
    int direction;
    bool toCalendar;
  };
  const std::vector<Case> cases{
      {2, false, 0, kUp, true},    {2, true, 0, kUp, false},    {2, false, 0, kDown, false},
      {2, false, 30, kUp, true},   {2, false, 0, kLeft, false}, {1, true, 80, kDown, true},
      {1, false, 0, kDown, true},  {1, false, 12, kDown, false}, {1, false, -3, kDown, true},
      {1, true, 0, kUp, false},    {1, true, 0, kRight, false},
  };
  for (const auto& c : cases) {
    const bool touched = Page::beganOnCalendar(c.inside, c.offset, c.state);
    EXPECT_EQ(Page::panGoesToCalendar(c.state, touched, c.direction), c.toCalendar)
        << "state " << c.state << " inside " << c.inside << " offset " << c.offset << " direction " << c.direction;
  }
}

class MemoryPageTest : public MemoryFixture {
 protected:
  void SetUp() override {
    MemoryFixture::SetUp();
    today_ = NSDate_Extension::dateToDateNumber(fnd::Date(korrintest::kFixedNow));
  }
  void TearDown() override {
    window()->setRootViewController(nullptr);
    page_.reset();
    MemoryFixture::TearDown();
  }
  void open() {
    page_ = std::make_shared<Page>();
    window()->setRootViewController(KRNavManager::shareInstance()->createNavControllerWithRootController(page_));
    settle();
  }
  void settle(double seconds = 1.0) {
    advance(seconds);
    window()->layoutIfNeeded();
  }
  [[nodiscard]] const KROneDayMemoryModel& day(int index) const {
    return page_->tableView(index)->oneDayDataSource()->oneDayMemory();
  }
  [[nodiscard]] static fnd::Date dateOf(int day) { return NSDate_Extension::dateFromNumber(day); }
  static void postFromQueue(int operation, int type, const QVariantMap& info) {
    auto done = std::make_shared<std::atomic<bool>>(false);
    fnd::DispatchQueue::globalQueue()->async([operation, type, info, done] {
      fnd::NotificationCenter::defaultCenter().post(
          NSNotification_KRNotification::notificationWithName(kKRRefreshMemoryNotification, operation, type, info));
      *done = true;
    });
    ASSERT_TRUE(runUntil([done] { return done->load(); }));
  }

  int today_ = 0;
  std::shared_ptr<Page> page_;
};

TEST_F(MemoryPageTest, OpensOnTodayWithItsNeighboursAndPagesOnlyWhenFolded) {
  store(note(1, dayStart(today_) + 100, "昨天之后"));
  store(note(2, dayStart(today_) + 200, "hidden", 22));
  store(note(3, dayStart(today_ - 1) + 300));
  open();
  EXPECT_EQ(day(0).dateNumber, today_ - 1);
  EXPECT_EQ(day(1).dateNumber, today_);
  EXPECT_EQ(day(2).dateNumber, today_ + 1);
  EXPECT_EQ(day(1).content.size(), 1u);
  EXPECT_EQ(day(0).content.size(), 1u);
  EXPECT_EQ(page_->calendarPicker()->currentState(), KRCalendarPickerStateMonth);
  EXPECT_FALSE(page_->cycleScrollView()->scrollView()->isScrollEnabled());

  // A sideways swipe over the month's lists does not page.
  const double y = page_->cycleScrollView()->frame().minY() + 100;
  driver().swipe({300, y}, {40, y});
  settle();
  EXPECT_EQ(day(1).dateNumber, today_);

  // Pulling up below the month folds it into a week, and the lists start paging.
  driver().pan({187, 560}, {187, 300}, 0.4, 12);
  settle();
  ASSERT_EQ(page_->calendarPicker()->currentState(), KRCalendarPickerStateWeek);
  EXPECT_TRUE(page_->cycleScrollView()->scrollView()->isScrollEnabled());
  EXPECT_NEAR(page_->cycleScrollView()->frame().minY(), page_->calendarPicker()->frame().maxY(), 0.5);

  const double y2 = page_->cycleScrollView()->frame().minY() + 150;
  driver().pan({300, y2}, {60, y2}, 0.15, 10);
  settle(3);
  EXPECT_EQ(day(1).dateNumber, today_ + 1);
  EXPECT_EQ(NSDate_Extension::dateToDateNumber(page_->calendarPicker()->highlightedDate()), today_ + 1);
  for (int i = 0; i < 2; ++i) {
    driver().pan({60, y2}, {300, y2}, 0.15, 10);
    settle(3);
  }
  EXPECT_EQ(day(1).dateNumber, today_ - 1);
  EXPECT_EQ(day(0).dateNumber, today_ - 2);

  // Back on a week unfolds it and stays; the month grid stops the paging again.
  page_->back();
  settle();
  EXPECT_EQ(page_->calendarPicker()->currentState(), KRCalendarPickerStateMonth);
  EXPECT_FALSE(page_->cycleScrollView()->scrollView()->isScrollEnabled());
}

// A drag whose moves come far apart, as a pointer's do, folds the month and unfolds the week when it is lifted still
// moving, a little after its last move; held still before the lift it springs back.
TEST_F(MemoryPageTest, ADragWithMovesFarApartFoldsAndUnfoldsUnlessHeldStillBeforeTheLift) {
  for (int i = 0; i < 6; ++i) store(note(i + 1, dayStart(today_) + 100 + i, QStringLiteral("第%1条").arg(i)));
  open();
  const auto& calendar = page_->calendarPicker();
  struct Case {
    double stepSeconds;
    double beforeLift;
    bool changes;
  };
  const std::vector<Case> cases{{0.03, 0.02, true}, {0.12, 0.03, true}, {0.2, 0.05, true}, {0.12, 0.3, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "moves " << c.stepSeconds << " s apart, lifted " << c.beforeLift << " s later");
    const auto drag = [&](ui::Point from, ui::Point to) {
      driver().pan(from, to, c.stepSeconds * 10, 10, false);
      advance(c.beforeLift);
      driver().touchUp(to);
      settle();
    };
    drag({187, 620}, {187, 300});
    EXPECT_EQ(calendar->currentState(), c.changes ? KRCalendarPickerStateWeek : KRCalendarPickerStateMonth);
    if (calendar->currentState() != KRCalendarPickerStateWeek) continue;
    const double weekRow = calendar->frame().maxY() - 20;
    drag({187, weekRow}, {187, weekRow + 320});
    EXPECT_EQ(calendar->currentState(), KRCalendarPickerStateMonth);
    if (calendar->currentState() != KRCalendarPickerStateMonth) page_->back();
    settle();
  }
}

// Left open over midnight, the calendar marks the new day as today and keeps showing the day it showed.
TEST_F(MemoryPageTest, AtMidnightTheTodayTileMovesToTheNewDay) {
  int changes = 0;
  const auto counting = fnd::NotificationCenter::defaultCenter().addObserver(
      fnd::Application::kSignificantTimeChangeNotification, [&changes](const fnd::Notification&) { ++changes; });
  fnd::Application::sharedApplication()->launch(nullptr, {});
  open();
  const auto& calendar = page_->calendarPicker();
  ASSERT_EQ(NSDate_Extension::dateToDateNumber(calendar->selectedDate()), today_);
  advance(static_cast<double>(dayStart(today_ + 1)) - fnd::Date::now().timeIntervalSince1970() - 1);
  EXPECT_EQ(NSDate_Extension::dateToDateNumber(calendar->selectedDate()), today_);
  advance(2);
  EXPECT_EQ(NSDate_Extension::dateToDateNumber(calendar->selectedDate()), today_ + 1);
  EXPECT_EQ(day(1).dateNumber, today_);
  // And again the night after.
  advance(86400);
  EXPECT_EQ(NSDate_Extension::dateToDateNumber(calendar->selectedDate()), today_ + 2);
  EXPECT_EQ(changes, 2);
  fnd::NotificationCenter::defaultCenter().removeObserver(counting);
}

TEST_F(MemoryPageTest, ChangesPostedFromTheSyncQueueReachTheThreeDays) {
  store(note(1, dayStart(today_) + 500));
  open();
  using Models = std::vector<std::shared_ptr<fnd::ModelObject>>;
  postFromQueue(1, 1, {{"models", QVariant::fromValue(Models{note(5, dayStart(today_) + 900), note(6, dayStart(today_ + 1) + 5)})}});
  settle(0.1);
  ASSERT_EQ(day(1).content.size(), 2u);
  EXPECT_EQ(day(1).content.front().id, 5);
  EXPECT_EQ(day(2).content.size(), 1u);

  postFromQueue(1, 3, {{"models", QVariant::fromValue(Models{favorite(9, dateText(today_ - 1), 53, "第一次见面")})}});
  settle(0.1);
  ASSERT_NE(day(0).favorite, nullptr);
  EXPECT_EQ(page_->tableView(0)->numberOfRowsInSection(0), 2);

  postFromQueue(2, 1, {{"ids", QVariantList{5, 6}}});
  postFromQueue(2, 3, {{"ids", QVariantList{9}}});
  settle(0.1);
  EXPECT_EQ(day(1).content.size(), 1u);
  EXPECT_TRUE(day(2).content.empty());
  EXPECT_EQ(day(0).favorite, nullptr);

  // A reload (a new birthday, start date, a fresh sync) reads the days again.
  store(note(7, dayStart(today_ + 1) + 60));
  postFromQueue(4, 13, {});
  settle(0.1);
  EXPECT_EQ(day(2).content.size(), 1u);
}

TEST_F(MemoryPageTest, TheDayHeadersButtonAndTheAnniversaryRowOpenTheEditorForThatDay) {
  store(favorite(4, dateText(today_), 53, "在一起"));
  open();
  const auto header = std::dynamic_pointer_cast<KRMemoryHeaderView>(driver().findView([](const ui::View& v) {
    return dynamic_cast<const KRMemoryHeaderView*>(&v) != nullptr && v.window() != nullptr &&
           v.convertPointToView(v.bounds().center(), nullptr).x > 0 && v.convertPointToView(v.bounds().center(), nullptr).x < 375;
  }));
  ASSERT_NE(header, nullptr);
  EXPECT_TRUE(header->isFavorited());
  driver().tap(header->favoriteButton());
  settle();
  const auto nav = page_->navigationController();
  auto editor = std::dynamic_pointer_cast<KRMemoryOperationViewController>(nav->topViewController());
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(NSDate_Extension::dateToDateNumber(*editor->selectedDate()), today_);
  EXPECT_EQ(editor->title(), KRMemoryOperationViewController::kModifyTitle);
  (void)nav->popViewControllerAnimated(false);
  settle();
  const auto row = page_->tableView()->cellForRowAtIndexPath(ui::IndexPath{0, 0});
  ASSERT_NE(row, nullptr);
  driver().tap(row);
  settle();
  editor = std::dynamic_pointer_cast<KRMemoryOperationViewController>(nav->topViewController());
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(NSDate_Extension::dateToDateNumber(*editor->selectedDate()), today_);
}

TEST_F(MemoryPageTest, TheCalendarsTitleOpensTheDatePanelWhoseDayTheCalendarThenShows) {
  open();
  const auto& calendar = page_->calendarPicker();
  const auto panelShown = [this] {
    for (const auto& view : window()->subviews()) {
      if (auto panel = std::dynamic_pointer_cast<KRDatePicker>(view)) return panel;
    }
    return std::shared_ptr<KRDatePicker>();
  };
  driver().tap(calendar->dateSelectLabel());
  settle();
  auto panel = panelShown();
  ASSERT_NE(panel, nullptr);
  EXPECT_FALSE(calendar->dateSelectLabel()->isUserInteractionEnabled());
  // Cancel leaves the day as it was and the title takes touches again.
  driver().tap(panel->cancelButton());
  settle();
  EXPECT_EQ(panelShown(), nullptr);
  EXPECT_TRUE(calendar->dateSelectLabel()->isUserInteractionEnabled());
  EXPECT_EQ(NSDate_Extension::dateToDateNumber(calendar->highlightedDate()), today_);

  // The mouse wheel turns the column under the pointer a row a notch, as a finger's turn does.
  driver().tap(calendar->dateSelectLabel());
  settle();
  panel = panelShown();
  ASSERT_NE(panel, nullptr);
  const auto& wheels = panel->datePicker();
  const auto months = wheels->columnTable(KRWheelDatePicker::Month);
  ASSERT_NE(months, nullptr);
  const int month = wheels->selectedMonth();
  ASSERT_GE(month, 3);
  const ui::Point onMonths = wheels->convertPointToView(months->frame().center(), nullptr);
  auto& input = ui::TouchDelivery::forWindow(window());
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(input.scrollWheel(onMonths, {0, -ui::WheelTarget::kNotch}));
    advance(0.1);
  }
  settle();
  EXPECT_EQ(wheels->selectedMonth(), month - 2);
  const double middle = months->contentOffset().y + months->contentInset().top;
  EXPECT_NEAR(middle, (month - 3) * wheels->heightForCell(), 0.5);
  driver().tap(panel->doneButton());
  settle();
  EXPECT_EQ(NSDate_Extension::getMonth(calendar->highlightedDate()), month - 2);
  calendar->setDate(dateOf(today_), calendar->currentState(), false, false);
  settle();

  // A day rolled on the wheel and confirmed becomes the calendar's day.
  driver().tap(calendar->dateSelectLabel());
  settle();
  panel = panelShown();
  ASSERT_NE(panel, nullptr);
  const fnd::Date later = dateOf(today_).dateByAddingTimeInterval(40 * 86400.0);
  panel->datePickerDateDidChange(*panel->datePicker(), later);
  driver().tap(panel->doneButton());
  settle();
  EXPECT_EQ(panelShown(), nullptr);
  EXPECT_EQ(NSDate_Extension::dateToDateNumber(calendar->highlightedDate()), NSDate_Extension::dateToDateNumber(later));
}

// A list swiped to the end of a long day and then sent to another day shows that day from its header, with no
// load-more left turning.
TEST_F(MemoryPageTest, ADayChosenAfterScrollingALongDayShowsFromItsHeader) {
  const int longDay = today_ - 12;
  const int shortDay = today_ - 7;
  for (int i = 0; i < 12; ++i) store(note(100 + i, dayStart(longDay) + 600 * (i + 1), QStringLiteral("长的一天 %1").arg(i)));
  store(note(200, dayStart(shortDay) + 600, QStringLiteral("短的一天")));
  open();
  const auto& calendar = page_->calendarPicker();
  calendar->setDate(dateOf(longDay), calendar->currentState(), false, true);
  settle();
  ASSERT_EQ(day(1).dateNumber, longDay);
  auto& list = *page_->tableView();
  // Up below the month folds it, then the list runs to its end.
  for (int i = 0; i < 4; ++i) driver().pan({187, 620}, {187, 300}, 0.2, 8);
  settle(3);
  ASSERT_GT(list.contentOffset().y, 200);
  page_->back();  // unfolds
  settle();
  ASSERT_EQ(calendar->currentState(), KRCalendarPickerStateMonth);

  calendar->setDate(dateOf(shortDay), calendar->currentState(), false, true);
  settle();
  ASSERT_EQ(day(1).dateNumber, shortDay);
  EXPECT_DOUBLE_EQ(list.contentOffset().y, 0);
  const auto header = std::dynamic_pointer_cast<KRMemoryHeaderView>(list.headerViewForSection(0));
  ASSERT_TRUE(header);
  EXPECT_EQ(NSDate_Extension::dateToDateNumber(header->date()), shortDay);
  const auto more = UIScrollView_KRInfiniteScrolling::bottomInfiniteScrollingView(list);
  ASSERT_TRUE(more);
  EXPECT_EQ(more->state(), KRInfiniteScrollingStateStopped);
}

// Over the month grid the fold's pan and the list's own pan never run together: pulling up the list gives way,
// pulling down both give way; over a week row both follow the same pull.
TEST_F(MemoryPageTest, OverTheMonthTheFoldAndTheListsPanSettleByDirectionOverAWeekBothRun) {
  for (int i = 0; i < 12; ++i) store(note(i + 1, dayStart(today_) + 100 + i, QStringLiteral("第%1条").arg(i)));
  open();
  const auto& fold = page_->panGestureRecognizer();
  const auto& list = page_->tableView()->panGestureRecognizer();
  const auto ongoing = [](const std::shared_ptr<ui::PanGestureRecognizer>& r) {
    return r->state() == ui::GestureRecognizerState::Began || r->state() == ui::GestureRecognizerState::Changed;
  };
  const double y = page_->cycleScrollView()->frame().minY() + 150;

  driver().pan({187, y}, {187, y + 150}, 0.3, 10, false);
  EXPECT_EQ(fold->state(), ui::GestureRecognizerState::Failed);
  EXPECT_EQ(list->state(), ui::GestureRecognizerState::Failed);
  driver().touchUp({187, y + 150});
  settle();
  EXPECT_EQ(page_->calendarPicker()->currentState(), KRCalendarPickerStateMonth);
  EXPECT_EQ(page_->tableView()->contentOffset().y, 0);

  driver().pan({187, 560}, {187, 300}, 0.4, 12, false);
  EXPECT_TRUE(ongoing(fold));
  EXPECT_FALSE(ongoing(list));
  driver().touchUp({187, 300});
  settle();
  ASSERT_EQ(page_->calendarPicker()->currentState(), KRCalendarPickerStateWeek);

  const double y2 = page_->cycleScrollView()->frame().minY() + 100;
  driver().pan({187, y2}, {187, y2 + 60}, 0.3, 10, false);
  EXPECT_TRUE(ongoing(fold));
  EXPECT_TRUE(ongoing(list));
  driver().touchUp({187, y2 + 60});
  settle();
}

TEST_F(MemoryPageTest, ScreenshotsUnfoldedAndFolded) {
  store(note(1, dayStart(today_) + 100, "一起看海"));
  open();
  const auto skin = KRSkinManager::shareInstance();
  const QColor sideColour = skin->colorWithKey(QStringLiteral("kSkinMainTextColor")).value_or(ui::Color::darkGray()).toQColor();
  const QColor listColour =
      skin->colorWithKey(QStringLiteral("kMainBackgroundColor")).value_or(ui::Color::fromHex(0xF2F2F2)).toQColor();
  for (const char* name : {"unfolded", "folded"}) {
    SCOPED_TRACE(name);
    const QImage shot = driver().screenshot(tempPath(QStringLiteral("memory-%1.png").arg(QLatin1String(name))));
    const double scale = shot.width() / window()->bounds().width();
    const auto pixelAt = [&](double x, double y) { return QColor(shot.pixel(int(x * scale), int(y * scale))); };
    const double top = page_->cycleScrollView()->frame().minY();
    // The day header's side bar sits at the pager's top, the list's background below the card.
    EXPECT_EQ(pixelAt(1.5, top + 20), sideColour);
    EXPECT_EQ(pixelAt(187, window()->bounds().height() - 4), listColour);
    EXPECT_NE(pixelAt(187, top - 20), listColour);
    driver().pan({187, 560}, {187, 300}, 0.4, 12);
    settle();
  }
}

// The calendar under real drags: how far and how fast a pull must go to fold the month or unfold the week, how the
// page follows the finger meanwhile, and drags down the month going back one month each time.
class MemoryCalendarPanTest : public MemoryPageTest {
 protected:
  [[nodiscard]] int state() const { return page_->calendarPicker()->currentState(); }
  [[nodiscard]] double listTop() const { return page_->cycleScrollView()->frame().minY(); }
  // A finger moving in steps of about 7 points, as a pointer drag comes, lifted `still` seconds after its last move.
  void drag(ui::Point from, ui::Point to, double seconds, double still = 0) {
    const int steps = std::max(2, static_cast<int>(std::abs(to.y - from.y) / 7));
    driver().pan(from, to, seconds, steps, false);
    advance(still);
    driver().touchUp(to);
    settle();
  }
};

// The finger's travel, from where it went down, counts against 80 % of the 667-point screen and completes past 30 %
// of it (160 points) when released still moving, or sooner as a flick faster than 700 points a second. The pan
// itself begins a move or two into the pull: those points count too.
TEST_F(MemoryCalendarPanTest, AFoldOrUnfoldCompletesPastThirtyPercentOfTheTravelOrAsAFlick) {
  ASSERT_EQ(ui::Screen::mainScreen().bounds().height(), 667);
  open();
  struct Case {
    const char* name;
    double distance;
    double seconds;
    double still;
    bool completes;
  };
  const Case cases[] = {
      {"100 points flicked in 0.1 s", 100, 0.1, 0, true},
      {"100 points in 0.25 s, slower than a flick", 100, 0.25, 0, false},
      {"150 points slowly: short of 30 %", 150, 0.6, 0, false},
      {"170 points slowly, still moving at the lift", 170, 0.8, 0, true},
      {"190 points slowly, still moving at the lift", 190, 0.8, 0, true},
      {"190 points, held still before the lift", 190, 0.8, 0.3, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(state(), KRCalendarPickerStateMonth);
    drag({187, 600}, {187, 600 - c.distance}, c.seconds, c.still);
    EXPECT_EQ(state(), c.completes ? KRCalendarPickerStateWeek : KRCalendarPickerStateMonth) << "fold";
    if (state() != KRCalendarPickerStateWeek) {
      // The week row to try the unfold from.
      drag({187, 600}, {187, 300}, 0.1);
      ASSERT_EQ(state(), KRCalendarPickerStateWeek);
    }
    const double weekRow = page_->calendarPicker()->frame().maxY() - 20;
    drag({187, weekRow}, {187, weekRow + c.distance}, c.seconds, c.still);
    EXPECT_EQ(state(), c.completes ? KRCalendarPickerStateMonth : KRCalendarPickerStateWeek) << "unfold";
    if (state() != KRCalendarPickerStateMonth) {
      page_->back();
      settle();
    }
  }
}

// While the finger is down the list under the calendar moves by the month's extra height times the travel over
// 80 % of the screen, and stops at the week row's height however far the finger goes.
TEST_F(MemoryCalendarPanTest, ThePageFollowsTheFingerByTheTravelOverEightyPercentOfTheScreen) {
  open();
  const double month = listTop();
  const double step = page_->calendarPicker()->bounds().width() + 2;
  const double week = std::floor(step / 7) + 60 + page_->calendarPicker()->frame().minY();
  const double scale = 0.8 * 667;
  driver().pan({187, 600}, {187, 560}, 0.4, 8, false);
  settle(0.05);
  const double at40 = listTop();
  for (int i = 1; i <= 10; ++i) driver().touchMove({187, 560 - 10.0 * i});
  settle(0.05);
  EXPECT_NEAR(at40 - listTop(), 100 / scale * (month - week), 1.0);
  for (int i = 1; i <= 20; ++i) driver().touchMove({187, 460 - 22.0 * i});
  settle(0.05);
  EXPECT_NEAR(listTop(), week, 1.0);
  driver().touchUp({187, 20});
  settle();
  EXPECT_EQ(state(), KRCalendarPickerStateWeek);
}

// Down the month grid goes back a month, up goes on, every time, quick or slower.
TEST_F(MemoryCalendarPanTest, EachDragDownTheMonthGoesBackAMonthAndEachDragUpOnAMonth) {
  open();
  const auto& calendar = page_->calendarPicker();
  const auto month = [&] {
    const QDate d = QDateTime::fromSecsSinceEpoch(qint64(calendar->highlightedDate().timeIntervalSince1970())).date();
    return d.year() * 12 + d.month();
  };
  const double top = calendar->frame().minY() + 90;
  for (const double seconds : {0.15, 0.3, 0.45}) {
    for (int i = 0; i < 3; ++i) {
      SCOPED_TRACE(testing::Message() << "over " << seconds << " s, drag " << i);
      const int before = month();
      drag({187, top}, {187, top + 150}, seconds);
      EXPECT_EQ(month(), before - 1) << "down";
      drag({187, top + 150}, {187, top}, seconds);
      EXPECT_EQ(month(), before) << "up";
    }
  }
  EXPECT_EQ(state(), KRCalendarPickerStateMonth);
}

}  // namespace
