// The calendar of 回忆 under real drags: how far and how fast a pull must go to fold the month or unfold the
// week, how the page follows the finger meanwhile, and drags down the month going back one month each time.
#include "tests/Classes/memories/MemoryFixture.h"

#include "Classes/memories/KRMemoryCycleScrollView.h"
#include "Classes/memories/KRMemoryViewController.h"
#include "Classes/shell/widgets/KRNavManager.h"

#include "Platform/UI/Views/Screen.h"

namespace {

class MemoryCalendarPanTest : public MemoryFixture {
 protected:
  void TearDown() override {
    window()->setRootViewController(nullptr);
    page_.reset();
    MemoryFixture::TearDown();
  }
  void open() {
    page_ = std::make_shared<KRMemoryViewController>();
    window()->setRootViewController(KRNavManager::shareInstance()->createNavControllerWithRootController(page_));
    settle();
  }
  void settle(double seconds = 1.0) {
    advance(seconds);
    window()->layoutIfNeeded();
  }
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

  std::shared_ptr<KRMemoryViewController> page_;
};

// The pull's travel counts against 80 % of the 667-point screen and completes past 30 % of it (160 points after
// the pan began) when released still moving, or sooner as a flick faster than 700 points a second.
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
