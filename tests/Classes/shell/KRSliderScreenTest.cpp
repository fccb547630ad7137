/*
 * Drives a two-page slider screen with taps, swipes and a hand-delivered scroll callback, then
 * checks that the title switch, the pager's offset and the reported index agree. The fixture
 * mounts the screen in a navigation controller and fills its pager with a red and a blue page
 * before each test. Tests that expect the index to change first install a block, which records
 * what the screen reports. Time moves through advance(), so the length of each step decides
 * whether a check lands during an animation or after it.
 */
#include "tests/support/AnalyticsLog.h"
#include "tests/support/UIDriver.h"

#include "Classes/shell/services/KRSkinManager.h"
#include "Classes/shell/widgets/KRBaseViewController.h"
#include "Classes/shell/widgets/KRSliderTitleView.h"
#include "Classes/shell/widgets/KRSliderViewController.h"

#include "Platform/UI/Controllers/NavigationController.h"
#include "Platform/UI/Lists/TableView.h"
#include "Platform/UI/Views/Label.h"
#include "Platform/UI/Views/Window.h"

#include <QImage>

#include <cmath>
#include <vector>

namespace {

// Looked up afresh on each call, so expectations follow whichever skin is in force at that moment.
ui::Color skinColour() {
  return KRSkinManager::shareInstance()->colorWithKey(QStringLiteral("kSkinNavTitleViewColor")).value();
}

class KRSliderScreenTest : public korrintest::UITestCase {
 protected:
  void SetUp() override {
    UITestCase::SetUp();
    screen = std::make_shared<KRSliderViewController>(QStringList{QStringLiteral("广场"), QStringLiteral("关注")});
    window()->setRootViewController(ui::NavigationController::withRootViewController(screen));
    // Lets layout run first: the page frames below are computed once from the pager's bounds and
    // are not recomputed here if those change.
    advance(0.1);
    pager = screen->wrapScrollView();
    // Page colours let the screenshot tell the pages apart.
    const ui::Size page = pager->bounds().size;
    for (int i = 0; i < 2; ++i) {
      // Pages lie side by side: with a 320-point pager, page 0 spans 0 to 320 and page 1 spans 320
      // to 640.
      auto content = std::make_shared<ui::View>(ui::Rect(page.width * i, 0, page.width, page.height));
      content->setBackgroundColor(i == 0 ? ui::Color(0.9, 0.2, 0.2, 1) : ui::Color(0.2, 0.2, 0.9, 1));
      pager->addSubview(content);
    }
  }

  // Kept out of SetUp because one test needs the screen without a block. Reports are stored in
  // order, so a repeated one shows up as an extra element.
  void withBlock() {
    screen->setDidScrollBlock([this](int index) { reported.push_back(index); });
  }

  // Gives null when no label carries the tag. expectSelected() dereferences the result unchecked,
  // so the index must be 0 or 1.
  [[nodiscard]] std::shared_ptr<ui::Label> title(int index) const {
    return std::dynamic_pointer_cast<ui::Label>(
        screen->sliderTitleView()->viewWithTag(KRSliderTitleView::kTagBase + index));
  }

  // Checks both titles, so a title that stays highlighted after losing the selection fails too.
  void expectSelected(int index) const {
    for (int i = 0; i < 2; ++i) {
      EXPECT_EQ(title(i)->textColor(), i == index ? skinColour() : ui::Color::white()) << "title " << i;
    }
    // The 120-point switch has two 60-point halves, so the pill's centre is at 30 for index 0 and
    // at 90 for index 1.
    EXPECT_DOUBLE_EQ(screen->sliderTitleView()->sliderView()->center().x, 60.0 * index + 30);
  }

  // Both x values go to the driver as given, while y is converted from the pager's centre. The
  // long advance lets the drag, the paging and the switch's own animation finish before the caller
  // checks anything.
  void swipePager(double fromX, double toX) {
    const double y = pager->convertPointToView(pager->bounds().center(), nullptr).y;
    driver().swipe({fromX, y}, {toX, y});
    advance(3);
  }

  std::shared_ptr<KRSliderViewController> screen;
  ui::ScrollView::Ptr pager;
  std::vector<int> reported;
};

TEST_F(KRSliderScreenTest, BuildsAPagerAndATwoTitleSwitchInTheBar) {
  const auto& sw = screen->sliderTitleView();
  EXPECT_EQ(screen->navigationItem()->titleView(), sw);
  EXPECT_EQ(sw->frame().size, ui::Size(120, 26));
  EXPECT_EQ(sw->sliderView()->frame(), ui::Rect(1, 1, 58, 24));
  // First in the subview list, so the pill is drawn behind the titles.
  EXPECT_EQ(sw->subviews().front(), sw->sliderView());
  EXPECT_EQ(sw->backgroundColor(), skinColour());
  expectSelected(0);
  EXPECT_EQ(screen->currentSliderIndex(), 0);
  EXPECT_TRUE(pager->isPagingEnabled());
  EXPECT_EQ(pager->superview(), screen->view());
  EXPECT_EQ(pager->contentSize(), ui::Size(pager->bounds().size.width * 2, pager->bounds().size.height));
}

TEST_F(KRSliderScreenTest, IsASkinnedTabRootWhoseReskinAlsoRestylesTheBar) {
  // SetUp has already shown the screen, before any log was listening. Taking it off and mounting
  // it again makes it appear once more with the log running.
  window()->setRootViewController(nullptr);
  korrintest::AnalyticsLog analytics;
  analytics.start();
  window()->setRootViewController(ui::NavigationController::withRootViewController(screen));
  advance(0.1);
  std::vector<QString> pages;
  for (const auto& [begin, page] : analytics.pages()) {
    // Page ends are dropped, so the single expected entry means exactly one page begin.
    if (begin) pages.push_back(page);
  }
  EXPECT_EQ(pages, std::vector<QString>{QStringLiteral("KRSliderViewController")});
  EXPECT_NE(std::dynamic_pointer_cast<KRFirstViewController>(screen), nullptr);
  EXPECT_EQ(screen->view()->backgroundColor(),
            KRSkinManager::shareInstance()->colorWithKey(QStringLiteral("kMainBackgroundColor")));
  EXPECT_EQ(screen->preferredStatusBarStyle(), ui::StatusBarStyle::LightContent);

  const auto& bar = screen->navigationController()->navigationBar();
  // White first, so the check below passes only if applySkin() itself sets the tint, not because
  // an earlier colour was left in place.
  bar->setBarTintColor(ui::Color::white());
  screen->applySkin();
  EXPECT_EQ(bar->barTintColor(), KRSkinManager::shareInstance()->colorWithKey(QStringLiteral("kGenderColor")));
}

TEST_F(KRSliderScreenTest, TappingATitleTurnsThePageAndLocksThePagerMeanwhile) {
  withBlock();
  const double width = pager->bounds().size.width;
  driver().tap(title(1));
  // Index and report change within the tap, before any time passes; the pill and the pager follow
  // later.
  EXPECT_EQ(screen->currentSliderIndex(), 1);
  EXPECT_EQ(reported, std::vector<int>{1});
  // At 0.25 s the switch has settled but the pager is still locked; by 0.55 s it accepts touches
  // again.
  advance(0.25);
  expectSelected(1);
  EXPECT_FALSE(pager->isUserInteractionEnabled());
  advance(0.3);
  EXPECT_TRUE(pager->isUserInteractionEnabled());
  EXPECT_DOUBLE_EQ(pager->contentOffset().x, width);

  // The title already shown: no report, and the pager's move to where it stands leaves it as it was.
  driver().tap(title(1));
  EXPECT_EQ(reported, std::vector<int>{1});
  EXPECT_EQ(screen->currentSliderIndex(), 1);
  advance(0.6);
  EXPECT_TRUE(pager->isUserInteractionEnabled());
  EXPECT_DOUBLE_EQ(pager->contentOffset().x, width);
}

// On a tap the index moves only when a block is set, so code that reads currentSliderIndex() after
// taps depends on having installed one.
TEST_F(KRSliderScreenTest, WithoutABlockATapMovesThePagesButNotTheIndex) {
  driver().tap(title(1));
  advance(0.6);
  EXPECT_EQ(screen->currentSliderIndex(), 0);
  EXPECT_DOUBLE_EQ(pager->contentOffset().x, pager->bounds().size.width);
}

TEST_F(KRSliderScreenTest, SwipingBetweenPagesMovesTheSwitchAndReportsEachChange) {
  withBlock();
  const double width = pager->bounds().size.width;
  // A leftward drag over 70% of the width, for example from 256 to 32 on a 320-point pager, which
  // paging completes to one full page.
  swipePager(width * 0.8, width * 0.1);
  EXPECT_DOUBLE_EQ(pager->contentOffset().x, width);
  EXPECT_EQ(screen->currentSliderIndex(), 1);
  EXPECT_EQ(reported, std::vector<int>{1});
  expectSelected(1);

  // A re-skin keeps the page and repaints the selected title.
  screen->applySkin();
  advance(0.3);
  expectSelected(1);

  swipePager(width * 0.1, width * 0.8);
  EXPECT_EQ(screen->currentSliderIndex(), 0);
  // The extra parentheses stop the macro from splitting its arguments at the comma inside the
  // braces.
  EXPECT_EQ(reported, (std::vector<int>{1, 0}));
  expectSelected(0);
}

TEST_F(KRSliderScreenTest, ATableInsideAPageNeverTurnsThePage) {
  withBlock();
  auto table = std::make_shared<ui::TableView>(pager->bounds());
  pager->addSubview(table);
  // The pager stands between pages when a page's table reports its own stop.
  pager->setContentOffset({pager->bounds().size.width, 0});
  // The offset equals one full page, so a handler that ignored which view had stopped would work
  // out index 1 and report it.
  screen->scrollViewDidEndDecelerating(*table);
  EXPECT_EQ(screen->currentSliderIndex(), 0);
  EXPECT_TRUE(reported.empty());
  // Gives a wrongly started pill animation time to show.
  advance(0.3);
  expectSelected(0);
}

TEST_F(KRSliderScreenTest, ScreenshotShowsThePillUnderTheSelectedTitle) {
  withBlock();
  driver().tap(title(1));
  advance(0.6);
  const QImage shot = driver().screenshot(tempPath("slider.png"));
  // Pixels per point: a 640-pixel shot of a 320-point window gives 2.
  const double scale = shot.width() / window()->bounds().size.width;
  auto at = [&](const ui::Point& p) {
    return shot.pixelColor(static_cast<int>(std::floor(p.x * scale)), static_cast<int>(std::floor(p.y * scale)));
  };
  const auto& sw = screen->sliderTitleView();
  // Probe above the text, inside the pill and inside the switch's ground.
  const ui::Point pill = sw->convertPointToView({90, 4}, nullptr);
  // With index 1 selected the pill is centred at 90, so x 30 is bare ground. The pill spans y 1 to
  // 25, which puts y 4 inside it.
  const ui::Point ground = sw->convertPointToView({30, 4}, nullptr);
  EXPECT_EQ(at(pill), QColor(Qt::white));
  EXPECT_EQ(at(ground), skinColour().toQColor());
  // The second page fills the screen below the bar (probed near the bottom of what the pager shows).
  const QColor page =
      at(pager->convertPointToView({pager->bounds().minX() + 20, pager->bounds().maxY() - 20}, nullptr));
  // The second page's blue of 0.9 is about 229 of 255 and its red of 0.2 is 51; the first page
  // would give the reverse.
  EXPECT_GT(page.blue(), 200);
  EXPECT_LT(page.red(), 80);
}

}  // namespace
