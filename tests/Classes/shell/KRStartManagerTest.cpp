/*
 * Checks a manager that keeps several pages in one container and shows one of them at a time. Most
 * tests give a manager of their own three plain pages through build(), then switch or reset it and
 * compare the current page with the view really on show. The last test launches the app instead
 * and reaches the shared manager's pages through the welcome page's buttons.
 */
#include "tests/Classes/shell/KRAppTestSupport.h"

#include "Classes/account/KRStartViewController.h"
#include "Classes/shell/widgets/KRBaseViewController.h"

#include "Platform/UI/Controllers/NavigationController.h"

#include <QColor>
#include <QImage>

#include <cmath>

namespace {

class Page : public KRBaseViewController {};

class KRStartManagerTest : public korrintest::AppLaunchTestCase {
 protected:
  std::shared_ptr<KRStartManager> manager = std::make_shared<KRStartManager>();
  std::vector<ui::ViewController::Ptr> pages{std::make_shared<Page>(), std::make_shared<Page>(),
                                             std::make_shared<Page>()};

  ui::ViewController::Ptr build() {
    // The pages must be set before startViewController(), which builds the container from them.
    manager->setRealViewControllers(pages);
    auto container = manager->startViewController();
    window()->setRootViewController(container);
    advance(0.1);
    return container;
  }
  // The one page view inside the container.
  [[nodiscard]] ui::View::Ptr shownView() const {
    const auto& subviews = manager->contentViewController()->view()->subviews();
    return subviews.size() == 1 ? subviews.front() : nullptr;
  }
};

QColor at(const QImage& shot, double x, double y) {
  // Assumes two pixels per point: the point (20, 100) reads pixel (40, 200).
  return shot.pixelColor(static_cast<int>(std::floor(x * 2)), static_cast<int>(std::floor(y * 2)));
}

TEST_F(KRStartManagerTest, BuildsOnceShowingTheWelcomePage) {
  manager->switchToIndex(1);  // nothing to switch yet
  EXPECT_EQ(manager->currentViewController(), nullptr);

  const auto container = build();
  EXPECT_EQ(manager->currentViewController(), pages[0]);
  EXPECT_EQ(shownView(), pages[0]->view());
  EXPECT_EQ(container->childViewControllers().size(), 3u);
  // A second call hands back the same container, and the child count shows that the pages were not
  // added again.
  EXPECT_EQ(manager->startViewController(), container);
  EXPECT_EQ(container->childViewControllers().size(), 3u);
  EXPECT_EQ(manager->viewControllers(), pages);
}

TEST_F(KRStartManagerTest, SwitchingCrossDissolvesOrChangesAtOnce) {
  build();
  // Past the pages, or the page already shown: nothing.
  for (std::size_t index : {std::size_t{0}, std::size_t{3}, std::size_t{9}}) {
    // 0 is the page on show, 3 is the first index past the end and 9 lies well beyond it.
    manager->switchToIndex(index);
    advance(1);
    EXPECT_EQ(manager->currentViewController(), pages[0]);
  }

  // The current page changes when the dissolve ends, not when it starts: still page 0 at 0.25 s,
  // page 2 by 0.55 s.
  manager->switchToIndex(2);
  advance(0.25);
  EXPECT_EQ(manager->currentViewController(), pages[0]);  // mid-dissolve
  advance(0.3);
  EXPECT_EQ(manager->currentViewController(), pages[2]);
  EXPECT_EQ(shownView(), pages[2]->view());

  manager->switchToIndex(1, false);
  advance(0.01);
  EXPECT_EQ(manager->currentViewController(), pages[1]);
  EXPECT_EQ(shownView(), pages[1]->view());
}

TEST_F(KRStartManagerTest, ResetEmptiesAndNewPagesBuildANewContainer) {
  const auto first = build();
  manager->switchToIndex(2, false);
  advance(0.1);
  manager->reset();
  EXPECT_EQ(manager->contentViewController(), nullptr);
  EXPECT_EQ(manager->currentViewController(), nullptr);
  EXPECT_TRUE(manager->viewControllers().empty());
  // The container is still held by `first`, so the missing parent comes from reset() detaching the
  // page, not from the container being destroyed.
  EXPECT_EQ(pages[0]->parentViewController(), nullptr);

  pages = {std::make_shared<Page>(), std::make_shared<Page>(), std::make_shared<Page>()};
  const auto second = build();
  // Since `first` is still alive its address cannot be reused, so differing pointers do mean a new
  // container.
  EXPECT_NE(second, first);
  EXPECT_EQ(manager->currentViewController(), pages[0]);
}

TEST_F(KRStartManagerTest, TheWelcomePagesButtonsOpenTheOtherPages) {
  launch();
  // The launched app uses the shared manager, so the fixture's own one plays no part here.
  const auto start = KRStartManager::shareManager();
  const auto welcomeNav = std::dynamic_pointer_cast<ui::NavigationController>(start->viewControllers().at(0));
  ASSERT_NE(welcomeNav, nullptr);
  const auto welcome = std::dynamic_pointer_cast<KRStartViewController>(welcomeNav->topViewController());
  ASSERT_NE(welcome, nullptr);

  const QImage shot = driver().screenshot(tempPath("welcome.png"));
  const QColor ground = at(shot, 20, 100);
  EXPECT_GT(ground.blue(), ground.red() + 60);  // the start picture's blue top, not a bare background
  const ui::Point inButton = welcome->loginButton()->convertPointToView({20, 10}, nullptr);
  // rgb() carries alpha in its top byte; the mask drops it and leaves only the colour to compare.
  EXPECT_EQ(at(shot, inButton.x, inButton.y).rgb() & 0xFFFFFF, 0xFFFFFFu);  // the white log-in button

  driver().tap(welcome->loginButton());
  advance(0.6);
  EXPECT_EQ(start->currentViewController(), start->viewControllers().at(1));
  EXPECT_EQ(welcomeNav->view()->superview(), nullptr);

  // The welcome view has left the container, so it must be brought back before its other button
  // can be tapped.
  start->switchToIndex(0);
  advance(0.6);
  driver().tap(welcome->registerButton());
  advance(0.6);
  EXPECT_EQ(start->currentViewController(), start->viewControllers().at(2));
}

}  // namespace
