#include "Libraries/KRInfiniteScrolling/UIScrollView+KRInfiniteScrolling.h"

#include "tests/support/UIDriver.h"

#include <algorithm>
#include <ostream>

namespace ui {
void PrintTo(const EdgeInsets& in, std::ostream* os) {
  *os << "{" << in.top << ", " << in.left << ", " << in.bottom << ", " << in.right << "}";
}
}  // namespace ui

using namespace ui;
namespace IS = UIScrollView_KRInfiniteScrolling;

namespace {

// A 375 × 667 list in the test window, pulled by real touches on the virtual clock.
class InfiniteScrollingTest : public korrintest::UITestCase {
 protected:
  void SetUp() override {
    UITestCase::SetUp();
    scroll = std::make_shared<ScrollView>(window()->bounds());
    scroll->setContentSize({375, 2000});
    scroll->setAlwaysBounceVertical(true);
    scroll->setBackgroundColor(Color::white());
    window()->addSubview(scroll);
  }

  void add(unsigned position) {
    IS::addInfiniteScrollingWithActionHandler(
        scroll, [this, position] { ++runs[position]; }, position);
  }
  // The finger moves the content by `dy` (positive: down, towards the top of the list) and lifts; the loop then
  // runs until the scroll view rests.
  void pull(double dy) {
    driver().pan({187, 333 - dy / 2}, {187, 333 + dy / 2}, 0.3, 10);
    settle();
  }
  // Long enough for a fling's deceleration to end.
  void settle() { advance(3); }
  [[nodiscard]] double maxY() const { return scroll->maximumContentOffset().y; }

  ScrollView::Ptr scroll;
  int runs[2] = {0, 0};
};

TEST_F(InfiniteScrollingTest, BottomRunsOnceWhenPulledPastTheEndAndLetGoThenAgainAfterStopping) {
  add(KRInfiniteScrollingPositionBottom);
  auto bottom = IS::bottomInfiniteScrollingView(*scroll);
  ASSERT_TRUE(bottom);
  EXPECT_EQ(bottom->frame(), Rect(0, 2000, 375, 60));
  settle();
  EXPECT_EQ(scroll->contentInset().bottom, 60);

  // Up to the end of the content but not past it: nothing.
  scroll->setContentOffset({0, 1000});
  pull(-300);
  EXPECT_EQ(bottom->state(), KRInfiniteScrollingStateStopped);
  EXPECT_EQ(runs[1], 0);

  // Past it: triggered while the finger is down, loading once it lifts.
  scroll->setContentOffset({0, maxY()});
  driver().pan({187, 500}, {187, 300}, 0.3, 10, false);
  EXPECT_EQ(bottom->state(), KRInfiniteScrollingStateTriggered);
  EXPECT_TRUE(bottom->activityIndicatorView()->isAnimating());
  EXPECT_EQ(runs[1], 0);
  driver().touchUp({187, 300});
  settle();
  EXPECT_EQ(bottom->state(), KRInfiniteScrollingStateLoading);
  EXPECT_EQ(runs[1], 1);

  // Pulling again while the page loads runs nothing more.
  pull(-200);
  pull(-200);
  EXPECT_EQ(runs[1], 1);
  EXPECT_EQ(bottom->state(), KRInfiniteScrollingStateLoading);

  bottom->stopAnimating();
  EXPECT_FALSE(bottom->activityIndicatorView()->isAnimating());
  EXPECT_TRUE(bottom->activityIndicatorView()->isHidden());
  // The page arrived: the view follows the new end of the content, and the next pull there loads again.
  scroll->setContentSize({375, 3000});
  EXPECT_EQ(bottom->frame(), Rect(0, 3000, 375, 60));
  scroll->setContentOffset({0, maxY()});
  pull(-200);
  EXPECT_EQ(runs[1], 2);
}

TEST_F(InfiniteScrollingTest, PulledBackBeforeLettingGoDoesNotRun) {
  add(KRInfiniteScrollingPositionBottom);
  settle();
  auto bottom = IS::bottomInfiniteScrollingView(*scroll);
  scroll->setContentOffset({0, 1333});  // the last row at the bottom edge
  driver().touchDown({187, 400});
  for (int i = 1; i <= 10; ++i) {
    advance(0.03);
    driver().touchMove({187, 400.0 - i * 10});
  }
  EXPECT_EQ(bottom->state(), KRInfiniteScrollingStateTriggered);
  for (int i = 1; i <= 20; ++i) {
    advance(0.03);
    driver().touchMove({187, 300.0 + i * 10});
  }
  EXPECT_EQ(bottom->state(), KRInfiniteScrollingStateStopped);
  advance(0.3);
  driver().touchUp({187, 500});
  settle();
  EXPECT_EQ(runs[1], 0);
}

TEST_F(InfiniteScrollingTest, TopRunsWhenTheListGoesAboveItsFirstRowAndPausesAfterStopping) {
  add(KRInfiniteScrollingPositionTop);
  auto top = IS::topInfiniteScrollingView(*scroll);
  ASSERT_TRUE(top);
  EXPECT_EQ(top->frame(), Rect(0, -60, 375, 60));
  EXPECT_TRUE(IS::topTriggerPaused(*scroll));  // the growing inset is no pull
  settle();
  EXPECT_FALSE(IS::topTriggerPaused(*scroll));
  EXPECT_EQ(scroll->contentInset().top, 60);

  pull(200);
  EXPECT_EQ(runs[0], 1);
  EXPECT_EQ(top->state(), KRInfiniteScrollingStateLoading);
  EXPECT_EQ(scroll->contentOffset().y, -60);  // resting with the spinner in sight
  pull(200);
  EXPECT_EQ(runs[0], 1);

  // Stopped while resting above the first row: a scroll within 0.2 s does not trigger it again, a later one does.
  top->stopAnimating();
  EXPECT_TRUE(IS::topTriggerPaused(*scroll));
  advance(0.1);
  scroll->setContentOffset({0, -50});
  EXPECT_EQ(top->state(), KRInfiniteScrollingStateStopped);
  advance(0.11);
  EXPECT_FALSE(IS::topTriggerPaused(*scroll));
  scroll->setContentOffset({0, -40});
  EXPECT_EQ(top->state(), KRInfiniteScrollingStateTriggered);  // no finger needed at the top
  scroll->setContentOffset({0, -60}, true);
  settle();
  EXPECT_EQ(runs[0], 2);

  // Scrolled into the content before anything is let go: back to stopped.
  top->stopAnimating();
  settle();
  scroll->setContentOffset({0, -10});
  EXPECT_EQ(top->state(), KRInfiniteScrollingStateTriggered);
  scroll->beginDragging();
  scroll->dragBy({0, -100});
  EXPECT_EQ(top->state(), KRInfiniteScrollingStateStopped);
  scroll->endDragging({0, 0});
  settle();
  EXPECT_EQ(runs[0], 2);
}

TEST_F(InfiniteScrollingTest, ContentShorterThanTheViewTriggersOnAnyDrag) {
  scroll->setContentSize({375, 300});
  add(KRInfiniteScrollingPositionBottom);
  settle();
  auto bottom = IS::bottomInfiniteScrollingView(*scroll);
  EXPECT_EQ(bottom->frame(), Rect(0, 300, 375, 60));
  // It stretches with the list and keeps its spinner centred.
  scroll->setFrame({0, 0, 320, 667});
  scroll->layoutIfNeeded();
  EXPECT_EQ(bottom->frame(), Rect(0, 300, 320, 60));
  EXPECT_EQ(bottom->activityIndicatorView()->frame(), Rect(150, 20, 20, 20));
  pull(100);  // even downwards: the end of the content is already in sight
  EXPECT_EQ(runs[1], 1);
  bottom->stopAnimating();
  pull(-100);
  EXPECT_EQ(runs[1], 2);
}

TEST_F(InfiniteScrollingTest, SwitchedOffOrHiddenViewsIgnoreScrollingAndInsetsComeBack) {
  scroll->setContentInset({64, 0, 49, 0});
  scroll->setContentOffset({0, -64});
  add(KRInfiniteScrollingPositionTop);
  add(KRInfiniteScrollingPositionBottom);  // while the top inset is still moving
  auto top = IS::topInfiniteScrollingView(*scroll);
  auto bottom = IS::bottomInfiniteScrollingView(*scroll);
  settle();
  EXPECT_EQ(top->originalTopInset(), 64);
  EXPECT_EQ(bottom->originalBottomInset(), 49);
  EXPECT_EQ(scroll->contentInset(), EdgeInsets(124, 0, 109, 0));

  // Switched off: pulls change nothing, a refresh by code changes the state but runs nothing.
  bottom->setEnabled(false);
  EXPECT_EQ(scroll->contentInset(), EdgeInsets(124, 0, 109, 0));  // the bottom leaves the insets alone
  scroll->setContentOffset({0, maxY()});
  pull(-200);
  EXPECT_EQ(bottom->state(), KRInfiniteScrollingStateStopped);
  bottom->triggerRefresh();
  EXPECT_EQ(bottom->state(), KRInfiniteScrollingStateLoading);
  EXPECT_EQ(runs[1], 0);
  bottom->stopAnimating();
  bottom->setEnabled(true);
  pull(-200);
  EXPECT_EQ(runs[1], 1);
  bottom->stopAnimating();

  // The top one switched off leaves exactly the bar's inset, at once, even while an inset still moves.
  IS::setShowsInfiniteScrolling(*scroll, false, KRInfiniteScrollingPositionTop);
  IS::setShowsInfiniteScrolling(*scroll, true, KRInfiniteScrollingPositionTop);
  top->setEnabled(false);
  EXPECT_EQ(scroll->contentInset().top, 64);
  settle();
  EXPECT_EQ(scroll->contentInset().top, 64);
  scroll->setContentOffset({0, 0});
  pull(300);
  EXPECT_EQ(runs[0], 0);
  top->setEnabled(true);

  // Hidden: no spinner, no observing, the recorded insets back; shown again, both come back to life.
  IS::setShowsInfiniteScrolling(*scroll, false, KRInfiniteScrollingPositionTop);
  IS::setShowsInfiniteScrolling(*scroll, false, KRInfiniteScrollingPositionBottom);
  EXPECT_FALSE(IS::showsInfiniteScrollingForPosition(*scroll, KRInfiniteScrollingPositionTop));
  EXPECT_FALSE(bottom->isObserving());
  settle();
  EXPECT_EQ(scroll->contentInset(), EdgeInsets(64, 0, 49, 0));
  scroll->setContentOffset({0, maxY()});
  pull(-300);
  scroll->setContentOffset({0, -64});
  pull(300);
  EXPECT_EQ(runs[0], 0);
  EXPECT_EQ(runs[1], 1);

  IS::setShowsInfiniteScrolling(*scroll, true, KRInfiniteScrollingPositionTop);
  IS::setShowsInfiniteScrolling(*scroll, true, KRInfiniteScrollingPositionBottom);
  settle();
  EXPECT_TRUE(IS::showsInfiniteScrollingForPosition(*scroll, KRInfiniteScrollingPositionBottom));
  EXPECT_EQ(scroll->contentInset(), EdgeInsets(124, 0, 109, 0));
  pull(300);
  EXPECT_EQ(runs[0], 1);

  // Taken off the list, a view stops following it.
  bottom->removeFromSuperview();
  EXPECT_FALSE(bottom->isObserving());
  scroll->setContentOffset({0, maxY()});
  pull(-300);
  EXPECT_EQ(runs[1], 1);
}

TEST_F(InfiniteScrollingTest, ByCodeOnePerPositionAndCustomViews) {
  add(KRInfiniteScrollingPositionBottom);
  auto bottom = IS::bottomInfiniteScrollingView(*scroll);
  // A second add keeps the first view and its handler.
  int other = 0;
  IS::addInfiniteScrollingWithActionHandler(
      scroll, [&] { ++other; }, KRInfiniteScrollingPositionBottom);
  IS::addInfiniteScrollingWithActionHandler(
      scroll, [&] { ++other; }, 7);
  EXPECT_EQ(IS::bottomInfiniteScrollingView(*scroll), bottom);
  EXPECT_EQ(IS::infiniteScrollingViewForPosition(*scroll, 7), bottom);
  EXPECT_EQ(IS::topInfiniteScrollingView(*scroll), nullptr);
  EXPECT_FALSE(IS::showsInfiniteScrollingForPosition(*scroll, KRInfiniteScrollingPositionTop));
  IS::triggerInfiniteScrollingForPosition(*scroll, KRInfiniteScrollingPositionTop);  // nothing there
  EXPECT_EQ(std::count_if(scroll->subviews().begin(), scroll->subviews().end(),
                          [](const View::Ptr& v) { return std::dynamic_pointer_cast<KRInfiniteScrollingView>(v); }),
            1);

  // By code, also while loading: each trigger runs the handler once more.
  IS::triggerInfiniteScrollingForPosition(*scroll, KRInfiniteScrollingPositionBottom);
  IS::triggerInfiniteScrollingForPosition(*scroll, KRInfiniteScrollingPositionBottom);
  EXPECT_EQ(runs[1], 2);
  EXPECT_EQ(other, 0);
  bottom->stopAnimating();
  bottom->startAnimating();  // loading without the triggered step runs nothing
  EXPECT_EQ(runs[1], 2);
  bottom->stopAnimating();

  // Custom views take the spinner's place from the next change of state, centred on whole points.
  auto loading = std::make_shared<View>(Rect(0, 0, 101, 31));
  bottom->setCustomView(loading, KRInfiniteScrollingStateLoading);
  EXPECT_EQ(loading->superview(), nullptr);
  bottom->triggerRefresh();
  EXPECT_EQ(runs[1], 3);  // custom views do not stop the handler
  EXPECT_EQ(loading->superview(), bottom);
  EXPECT_EQ(loading->frame(), Rect(137, 15, 101, 31));
  bottom->stopAnimating();
  EXPECT_EQ(loading->superview(), nullptr);
  EXPECT_TRUE(bottom->activityIndicatorView()->isHidden());
  auto every = std::make_shared<View>(Rect(0, 0, 20, 20));
  bottom->setCustomView(every, KRInfiniteScrollingStateAll);
  bottom->setCustomView(nullptr, KRInfiniteScrollingStateStopped);
  EXPECT_EQ(bottom->viewForState()[0], nullptr);
  EXPECT_EQ(bottom->viewForState()[1], every);
  EXPECT_EQ(bottom->viewForState()[2], every);

  // The indicator's look is the caller's to choose.
  EXPECT_EQ(bottom->activityIndicatorViewStyle(), ActivityIndicatorViewStyle::Gray);
  bottom->setActivityIndicatorViewStyle(ActivityIndicatorViewStyle::WhiteLarge);
  EXPECT_EQ(bottom->activityIndicatorView()->bounds().size, Size(37, 37));
}

TEST_F(InfiniteScrollingTest, SettingAViewIsAnnouncedAndAViewGoneIsForgotten) {
  QStringList heard;
  for (const char* key : {IS::kTopViewKey, IS::kBottomViewKey}) {
    scroll->addObserver(QString::fromLatin1(key), [&heard, key](ScrollView&) { heard << key; });
  }
  add(KRInfiniteScrollingPositionTop);
  add(KRInfiniteScrollingPositionBottom);
  EXPECT_EQ(heard, QStringList({IS::kTopViewKey, IS::kBottomViewKey}));

  // Only the subview list holds them.
  std::weak_ptr<KRInfiniteScrollingView> top = IS::topInfiniteScrollingView(*scroll);
  IS::topInfiniteScrollingView(*scroll)->removeFromSuperview();
  EXPECT_TRUE(top.expired());
  EXPECT_EQ(IS::topInfiniteScrollingView(*scroll), nullptr);
  scroll->setContentOffset({0, -100});
  advance(1);
  EXPECT_EQ(runs[0], 0);
}

TEST_F(InfiniteScrollingTest, LoadingShowsTheSpinnerInTheBandBelowTheContent) {
  add(KRInfiniteScrollingPositionBottom);
  auto bottom = IS::bottomInfiniteScrollingView(*scroll);
  bottom->activityIndicatorView()->setColor(Color::fromRGBA255(200, 0, 0));
  settle();
  scroll->setContentOffset({0, maxY()});  // the band fills the last 60 points of the screen: y 607 to 667
  // The spinner's box in window pixels (scale 2): centred at (188, 637), 20 points wide.
  const auto reddish = [](const QImage& shot) {
    int n = 0;
    for (int y = 2 * 627; y < 2 * 647; ++y) {
      for (int x = 2 * 178; x < 2 * 198; ++x) {
        const QColor c = shot.pixelColor(x, y);
        n += c.red() > 150 && c.green() < 120 && c.blue() < 120;
      }
    }
    return n;
  };
  EXPECT_EQ(reddish(driver().screenshot()), 0);

  pull(-200);
  ASSERT_EQ(bottom->state(), KRInfiniteScrollingStateLoading);
  const QImage shot = driver().screenshot(tempPath("loading.png"));
  EXPECT_GT(reddish(shot), 40);
  EXPECT_EQ(shot.pixelColor(2 * 188, 2 * 637), QColor(Qt::white));  // the hub is empty
  EXPECT_EQ(shot.pixelColor(2 * 40, 2 * 637), QColor(Qt::white));   // nothing else in the band

  bottom->stopAnimating();
  EXPECT_EQ(reddish(driver().screenshot()), 0);
}

}  // namespace
