#include "Platform/UI/Widgets/ProgressHUD.h"
#include "Platform/UI/Widgets/PullToRefreshView.h"
#include "Platform/UI/Lists/TableView.h"
#include "Platform/UI/Views/Window.h"

#include "tests/support/TestCase.h"

#include <thread>

using namespace ui;

namespace {

class OverlayWidgetsTest : public korrintest::TestCase {
 protected:
  void SetUp() override {
    TestCase::SetUp();
    ProgressHUD::resetForTesting();
    window = std::make_shared<Window>(Rect(0, 0, 375, 667));
    window->makeKeyAndVisible();
    scroll = std::make_shared<ScrollView>(Rect(0, 0, 375, 667));
    scroll->setContentSize({375, 2000});
    scroll->setAlwaysBounceVertical(true);
    scroll->setContentInset({64, 0, 0, 0});
    scroll->setContentOffset({0, -64});
    window->addSubview(scroll);
  }
  void TearDown() override {
    ProgressHUD::resetForTesting();
    TestCase::TearDown();
  }
  std::shared_ptr<Window> window;
  ScrollView::Ptr scroll;
};

TEST_F(OverlayWidgetsTest, PullPastTheThresholdRunsOnceAndStopPutsTheInsetBack) {
  int runs = 0;
  auto refresh = PullToRefreshView::addPullToRefreshWithActionHandler(scroll, [&] { ++runs; });
  EXPECT_EQ(refresh->frame(), Rect(0, -60, 375, 60));
  // A short pull springs back without running.
  scroll->beginDragging();
  scroll->dragBy({0, 80});  // 40 points of content movement past the top
  EXPECT_EQ(refresh->state(), PullToRefreshView::StatePulling);
  scroll->endDragging({0, 0});
  advance(1);
  EXPECT_EQ(runs, 0);
  EXPECT_EQ(refresh->state(), PullToRefreshView::StateStopped);

  scroll->beginDragging();
  scroll->dragBy({0, 140});  // 70 points past the top
  EXPECT_EQ(refresh->state(), PullToRefreshView::StateTriggered);
  scroll->endDragging({0, 0});
  advance(1);
  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(refresh->isRefreshing());
  EXPECT_EQ(refresh->state(), 3);
  EXPECT_EQ(scroll->contentInset().top, 124);
  EXPECT_EQ(scroll->contentOffset().y, -124);
  // Pulling again while it runs changes nothing.
  scroll->flick({0, 200}, {0, 0});
  advance(1);
  EXPECT_EQ(runs, 1);
  refresh->stopRefreshing();
  advance(1);
  EXPECT_EQ(scroll->contentInset().top, 64);
  EXPECT_EQ(scroll->contentOffset().y, -64);
  EXPECT_EQ(refresh->state(), PullToRefreshView::StateStopped);
}

TEST_F(OverlayWidgetsTest, StartsByCodeQuietlyAnimatedOrFromAnotherThread) {
  int runs = 0;
  auto refresh = PullToRefreshView::addPullToRefreshWithActionHandler(scroll, [&] { ++runs; });
  refresh->startRefreshing(false);
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(scroll->contentInset().top, 64);  // the spinner stays out of sight
  refresh->startRefreshing(true);
  EXPECT_EQ(runs, 1);  // already running
  refresh->stopRefreshing();
  EXPECT_EQ(scroll->contentInset().top, 64);

  refresh->startRefreshing(true);
  advance(0.5);
  EXPECT_EQ(runs, 2);
  EXPECT_EQ(scroll->contentOffset().y, -124);
  refresh->stopRefreshing();
  advance(0.5);

  std::thread([refresh] { refresh->triggerRefreshing(false); }).join();
  EXPECT_EQ(runs, 2);
  drainMainQueue();
  EXPECT_EQ(runs, 3);
  EXPECT_EQ(PullToRefreshView::pullToRefreshViewOf(*scroll), refresh);
}

TEST_F(OverlayWidgetsTest, ProgressDisplayMasksTouchesAndHidesMarksByItself) {
  ProgressHUD::showWithStatus("正在加载");
  auto hud = ProgressHUD::shared();
  EXPECT_EQ(hud->superview(), window);
  EXPECT_EQ(window->hitTest({10, 10}, nullptr), hud);  // the mask takes touches
  EXPECT_NEAR(hud->hudView()->frame().midX(), 187.5, 0.5);
  EXPECT_NEAR(hud->hudView()->frame().midY(), 333.5, 0.5);
  advance(10);
  EXPECT_TRUE(ProgressHUD::isVisible());  // a status stays until dismissed

  ProgressHUD::showProgress(1.5, "上传中");
  EXPECT_EQ(hud->progress(), 1);
  ProgressHUD::showSuccessWithStatus("成功");  // 2 characters: 1.66 s
  EXPECT_NE(window->hitTest({10, 10}, nullptr), hud);
  advance(1.6);
  EXPECT_TRUE(ProgressHUD::isVisible());
  advance(0.1);
  EXPECT_FALSE(ProgressHUD::isVisible());
  EXPECT_EQ(hud->superview(), nullptr);

  // A new message restarts the timing.
  ProgressHUD::showErrorWithStatus("网络错误");
  advance(1.5);
  ProgressHUD::showErrorWithStatus("网络错误");
  advance(1.5);
  EXPECT_TRUE(ProgressHUD::isVisible());
  ProgressHUD::dismiss();
  EXPECT_FALSE(ProgressHUD::isVisible());
  EXPECT_EQ(ProgressHUD::shownTexts(), QStringList({"正在加载", "上传中", "成功", "网络错误", "网络错误"}));
  // Every message stays long enough to be read, a longer one longer, none for ever.
  struct Case {
    const char* text;
    double atLeast;
  };
  for (const Case c : {Case{"好", 1.5}, Case{"同步成功", 1.5}, Case{"该邮箱已被注册", 2.0}}) {
    EXPECT_GE(ProgressHUD::displayDurationForString(QString::fromUtf8(c.text)), c.atLeast) << c.text;
  }
  EXPECT_GT(ProgressHUD::displayDurationForString(QStringLiteral("该邮箱已被注册")),
            ProgressHUD::displayDurationForString(QStringLiteral("同步成功")));
  EXPECT_EQ(ProgressHUD::displayDurationForString(QString(200, 'x')), 5);
}

}  // namespace
