/*
 * Checks the tab bar controller and its bar: how items are placed, how touches and code select
 * tabs, how the bar hides, and how badges, titles and images are drawn. The fixture builds four
 * navigation controllers, gives them to the controller and adds a centre item that is not a tab.
 * Tests that need frames or touches first call show, which puts the controller in the window and
 * lays it out; the recorder then logs what the delegate is asked and told. Layout and badge sizes
 * are checked on bars and items made on their own. The controller holds its tabs weakly, so a test
 * has to keep its list alive.
 */
#include "Libraries/KRTabBarController/KRTabBarController.h"
#include "Libraries/KRTabBarController/UIViewController+KRTabBarControllerItem.h"

#include "Platform/UI/Controllers/NavigationController.h"
#include "Platform/UI/Text/FixedTextMetrics.h"
#include "Platform/UI/Text/TextMetrics.h"
#include "Platform/UI/Views/TextFit.h"
#include "tests/support/UIDriver.h"

#include <QStringList>

#include <ostream>

namespace ui {
// It stands in namespace ui, beside Rect, because googletest finds it by the argument's type. A
// failed frame check then prints x, y, width and height instead of raw bytes.
void PrintTo(const Rect& r, std::ostream* os) {
  *os << "{" << r.origin.x << ", " << r.origin.y << ", " << r.size.width << ", " << r.size.height << "}";
}
}  // namespace ui

using namespace ui;
namespace Tab = UIViewController_KRTabBarControllerItem;

namespace {

// Records what the tab bar controller asks and tells, and can refuse one tab.
struct Recorder : KRTabBarControllerDelegate {
  // Questions and reports share one list, so a comparison also checks that "should" comes before
  // "did".
  QStringList log;
  QString refused;
  bool shouldSelectViewController(KRTabBarController&, const ViewController::Ptr& c) override {
    log << "should " + c->title();
    // With nothing refused the name is a null string, which Qt treats as equal to an empty one. A
    // controller without a title would therefore be turned down when touched; the fixture's tabs
    // have titles.
    return c->title() != refused;
  }
  void didSelectViewController(KRTabBarController&, const ViewController::Ptr& c) override {
    log << "did " + c->title();
  }
};

// A controller that allows only the orientations it is given.
struct Oriented : ViewController {
  // A set of bits, one for each orientation: orientation 3 is allowed when 1 << 3 = 8 is in the
  // mask.
  unsigned mask;
  explicit Oriented(unsigned m) : mask(m) {}
  [[nodiscard]] unsigned supportedInterfaceOrientations() const override { return mask; }
};

class TabBarControllerTest : public korrintest::UITestCase {
 protected:
  void SetUp() override {
    UITestCase::SetUp();
    for (int i = 0; i < 4; ++i) {
      auto root = std::make_shared<ViewController>();
      // Root and navigation controller get different titles, R0 and T0 for example, so the item's
      // title and the log show which of the two the tab bar uses.
      root->setTitle(QStringLiteral("R%1").arg(i));
      auto nav = NavigationController::withRootViewController(root);
      nav->setTitle(QStringLiteral("T%1").arg(i));
      roots.push_back(root);
      navs.push_back(nav);
    }
    tabs = std::make_shared<KRTabBarController>();
    tabs->setDelegate(recorder);
    tabs->setViewControllers(navs);
    tabs->tabBar()->setHeight(60);
    center = std::make_shared<KRTabBarItem>();
    // The action runs on touch down and counts in the fixture, which lets a test tell the centre
    // item's own action from a tab selection.
    center->addTarget([this](Control&) { ++centerTouches; }, ControlEventTouchDown);
    tabs->setCenterItem(center);
  }

  void show() {
    window()->setRootViewController(tabs);
    // Layout is forced here so that frames can be read and items touched straight away.
    window()->layoutIfNeeded();
  }
  // at throws for an index past the last tab, so a wrong index fails the test instead of reading
  // beyond the list.
  [[nodiscard]] KRTabBarItem::Ptr item(std::size_t i) const { return tabs->tabBar()->items().at(i); }
  // Reading the log also empties it, so each check covers just what happened since the previous
  // one.
  QStringList take() { return std::exchange(recorder->log, {}); }

  // Fixed text metrics make title and badge sizes the same on every machine. As the first member
  // it is in place before the others are made and goes after them.
  TextMetrics::Scope metrics_{std::make_shared<FixedTextMetrics>()};
  std::vector<ViewController::Ptr> roots;
  std::vector<ViewController::Ptr> navs;  // the owner's list: the tab bar controller holds it weakly
  std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
  KRTabBarController::Ptr tabs;
  KRTabBarItem::Ptr center;
  int centerTouches = 0;
};

TEST_F(TabBarControllerTest, BarLaysOutTabsAroundTheCentreSlot) {
  struct Case {
    double width;
    int tabs;
    bool center;
    EdgeInsets insets;
    std::vector<double> tabX;
    double centerX;  // -1: the centre item is not shown
    double itemWidth;
  };
  const Case cases[] = {
      {320, 4, true, {}, {0, 64, 192, 256}, 128, 64},
      {320, 1, true, {}, {0}, -1, 160},  // two slots, but no tab at index 1 to place the centre with
      {320, 2, true, {}, {0, 214}, 107, 107},
      {375, 4, false, {}, {0, 94, 188, 282}, -1, 94},
      {320, 4, true, {2, 10, 3, 10}, {10, 70, 190, 250}, 130, 60},
  };
  // The width between the insets is shared by the tabs plus one slot for the centre item, then
  // rounded: 320 / 5 = 64, 320 / 3 gives 107 and (320 - 20) / 5 = 60. With four tabs the centre
  // item takes the third slot at 2 x 64 = 128, and the tabs after it move on by one, to 192 and
  // 256.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " wide, " << c.tabs << " tabs, centre " << c.center);
    auto bar = std::make_shared<KRTabBar>(Rect{0, 0, c.width, 60});
    bar->setContentEdgeInsets(c.insets);
    std::vector<KRTabBarItem::Ptr> items;
    for (int i = 0; i < c.tabs; ++i) {
      items.push_back(std::make_shared<KRTabBarItem>());
    }
    bar->setItems(items);
    auto middle = std::make_shared<KRTabBarItem>();
    if (c.center) {
      bar->setCenterItem(middle);
    }
    bar->layoutIfNeeded();
    EXPECT_EQ(bar->itemWidth(), c.itemWidth);
    // The background is the first subview, so it is drawn behind the items.
    EXPECT_EQ(bar->subviews().front(), bar->backgroundView());
    for (int i = 0; i < c.tabs; ++i) {
      // The top inset moves an item up and the bottom inset shortens it: insets of 2 and 3 on a
      // bar 60 high give y -2 and height 57.
      EXPECT_EQ(items[i]->frame(), Rect(c.tabX[i], 0 - c.insets.top, c.itemWidth, 60 - c.insets.bottom)) << i;
    }
    if (c.centerX < 0) {
      // An item that cannot be placed must stay out of the bar altogether, not sit there with an
      // empty frame.
      EXPECT_EQ(middle->superview(), nullptr);
    } else {
      EXPECT_EQ(middle->superview(), bar);
      EXPECT_EQ(middle->frame(), Rect(c.centerX, 0 - c.insets.top, c.itemWidth, 60 - c.insets.bottom));
    }
  }
}

TEST_F(TabBarControllerTest, LowerItemsSitOnTheBottomAndSetTheContentHeight) {
  auto bar = std::make_shared<KRTabBar>(Rect{0, 0, 320, 60});
  bar->setContentEdgeInsets({2, 0, 3, 0});
  std::vector<KRTabBarItem::Ptr> items{std::make_shared<KRTabBarItem>(), std::make_shared<KRTabBarItem>()};
  // Just one item gets its own height; the other keeps following the bar's height of 60.
  items[1]->setItemHeight(50);
  bar->setItems(items);
  auto middle = std::make_shared<KRTabBarItem>();
  bar->setCenterItem(middle);
  bar->layoutIfNeeded();
  // The content height is that of the lowest item, 50 here. The background starts at 60 - 50 = 10,
  // so the higher item rises above it.
  EXPECT_EQ(bar->minimumContentHeight(), 50);
  EXPECT_EQ(bar->backgroundView()->frame(), Rect(0, 10, 320, 60));
  // The low item stands on the bar's foot: y is 60 - 50 - 2 = 8 and the height 50 - 3 = 47. The
  // item that follows the bar has y 0 - 2 = -2 and height 60 - 3 = 57.
  EXPECT_EQ(items[0]->frame(), Rect(0, -2, 107, 57));
  // The centre item takes the height of the tab whose slot it takes.
  EXPECT_EQ(middle->frame(), Rect(107, 8, 107, 47));
  EXPECT_EQ(items[1]->frame(), Rect(214, 8, 107, 47));
  bar->setHeight(40);
  EXPECT_EQ(bar->frame(), Rect(0, 0, 320, 40));
  // The first item shrinks with the bar to 40 and is now lower than the one fixed at 50, so it
  // sets the content height.
  EXPECT_EQ(bar->minimumContentHeight(), 40);
}

TEST_F(TabBarControllerTest, TouchesSelectTabsAndTheCentreItemIsNoTab) {
  show();
  // The window is 667 high, so a bar of 60 starts at 607.
  EXPECT_EQ(tabs->tabBar()->frame(), Rect(0, 607, 375, 60));
  ASSERT_EQ(tabs->tabBar()->items().size(), 4u);
  EXPECT_EQ(item(2)->title(), "T2");
  EXPECT_EQ(tabs->selectedIndex(), 0u);
  EXPECT_TRUE(item(0)->isSelected());
  EXPECT_EQ(navs[0]->view()->superview(), tabs->contentView());
  EXPECT_EQ(navs[0]->view()->frame(), tabs->contentView()->bounds());

  driver().tap(item(3));
  // Just this touch is in the log, so choosing the first tab at the start did not go through the
  // delegate.
  EXPECT_EQ(take(), (QStringList{"should T3", "did T3"}));
  EXPECT_EQ(tabs->selectedIndex(), 3u);
  EXPECT_EQ(tabs->selectedViewController(), navs[3]);
  EXPECT_TRUE(item(3)->isSelected());
  EXPECT_FALSE(item(0)->isSelected());
  // The tab left behind loses both its parent and its place in the view tree; the selected one is
  // the one attached.
  EXPECT_EQ(navs[0]->parentViewController(), nullptr);
  EXPECT_EQ(navs[0]->view()->superview(), nullptr);
  EXPECT_EQ(navs[3]->parentViewController(), tabs);
  EXPECT_EQ(navs[3]->view()->superview(), tabs->contentView());

  // The delegate may refuse a tab.
  recorder->refused = "T1";
  driver().tap(item(1));
  // There is no "did" after a refusal, and the selection stays where it was.
  EXPECT_EQ(take(), (QStringList{"should T1"}));
  EXPECT_EQ(tabs->selectedIndex(), 3u);

  // The centre item runs its owner's action only.
  driver().tap(center);
  EXPECT_EQ(centerTouches, 1);
  EXPECT_EQ(take(), QStringList{});
  EXPECT_EQ(tabs->selectedIndex(), 3u);
  EXPECT_FALSE(center->isSelected());

  // Selecting from code: past the end changes nothing.
  tabs->setSelectedIndex(4);
  // With four tabs the last valid index is 3, so 4 is ignored and neither wraps round nor clears
  // the selection.
  EXPECT_EQ(tabs->selectedIndex(), 3u);
  tabs->setSelectedIndex(2);
  EXPECT_EQ(tabs->selectedViewController(), navs[2]);
  EXPECT_TRUE(item(2)->isSelected());
  // A selection made from code neither asks nor tells the delegate; touches do both.
  EXPECT_EQ(take(), QStringList{});
}

TEST_F(TabBarControllerTest, TouchingTheSelectedTabPopsToItsRootAndReportsIt) {
  show();
  auto pushed = std::make_shared<ViewController>();
  std::static_pointer_cast<NavigationController>(navs[0])->pushViewController(pushed, false);
  auto nav = std::static_pointer_cast<NavigationController>(navs[0]);
  // Makes sure that there is something to pop, otherwise the checks below would pass without
  // showing anything.
  ASSERT_EQ(nav->topViewController(), pushed);

  driver().tap(item(0));
  // The delegate is asked and told even though the selected index does not change, so it must
  // expect reports for the tab already showing.
  EXPECT_EQ(take(), (QStringList{"should T0", "did T0"}));
  EXPECT_EQ(nav->topViewController(), pushed) << "the pop is animated";
  advance(NavigationController::kTransitionDuration);
  EXPECT_EQ(nav->topViewController(), roots[0]);
  EXPECT_EQ(tabs->selectedIndex(), 0u);
  EXPECT_TRUE(item(0)->isSelected());

  // At the root only the delegate hears of it.
  driver().tap(item(0));
  EXPECT_EQ(take(), (QStringList{"should T0", "did T0"}));
  EXPECT_EQ(nav->viewControllers().size(), 1u);
}

TEST_F(TabBarControllerTest, HidingAndShowingTheBar) {
  show();
  tabs->setTabBarHidden(true, true);
  EXPECT_TRUE(tabs->isTabBarHidden());
  // The bar slides down by its own height, from 607 to 667, just below the window.
  EXPECT_EQ(tabs->tabBar()->frame(), Rect(0, 667, 375, 60));
  EXPECT_FALSE(tabs->tabBar()->isHidden()) << "still sliding away";
  advance(KRTabBarController::kHideDuration);
  // The hidden flag is set when the slide ends, not when it starts; setting it earlier would make
  // the bar vanish at once.
  EXPECT_TRUE(tabs->tabBar()->isHidden());
  EXPECT_EQ(tabs->contentView()->frame(), Rect(0, 0, 375, 667));

  tabs->setTabBarHidden(false);
  EXPECT_FALSE(tabs->tabBar()->isHidden());
  EXPECT_EQ(tabs->tabBar()->frame(), Rect(0, 607, 375, 60));
  EXPECT_EQ(tabs->contentView()->frame(), Rect(0, 0, 375, 667)) << "translucent: content runs under the bar";
  EXPECT_EQ(navs[0]->view()->frame(), Rect(0, 0, 375, 667));

  // A show that overtakes a running hide leaves the bar on screen.
  tabs->setTabBarHidden(true, true);
  // This stops the hide part of the way. Its ending must not hide the bar that the next call
  // brings back, which is why a full second is run before the check.
  advance(0.1);
  tabs->setTabBarHidden(false, true);
  advance(1);
  EXPECT_FALSE(tabs->tabBar()->isHidden());
  EXPECT_EQ(tabs->tabBar()->frame(), Rect(0, 607, 375, 60));

  // An opaque bar takes its lowest item's height off the content; the child follows the content view.
  tabs->tabBar()->setTranslucent(false);
  item(1)->setItemHeight(50);
  tabs->setTabBarHidden(false);
  // The height taken off is the lowest item's 50 and not the bar's 60: 667 - 50 = 617. Setting the
  // bar as shown again, though it was showing already, is what applies the new height.
  EXPECT_EQ(tabs->contentView()->frame(), Rect(0, 0, 375, 617));
  EXPECT_EQ(navs[0]->view()->frame(), Rect(0, 0, 375, 617));
  tabs->setTabBarHidden(true);
  // Hiding the opaque bar gives its height back to the content. Without animation the hidden flag
  // is set at once.
  EXPECT_EQ(tabs->contentView()->frame(), Rect(0, 0, 375, 667));
  EXPECT_TRUE(tabs->tabBar()->isHidden());
}

TEST_F(TabBarControllerTest, ScreensFindTheirControllerAndItem) {
  show();
  // Tab 2 has not been selected and is not on screen, yet its screens find the controller, so the
  // lookup does not depend on being the visible child.
  EXPECT_EQ(Tab::rdv_tabBarController(*roots[2]), tabs) << "through its navigation controller";
  EXPECT_EQ(Tab::rdv_tabBarController(*navs[2]), tabs);
  EXPECT_EQ(Tab::rdv_tabBarItem(*roots[2]), item(2));
  EXPECT_EQ(tabs->indexForViewController(*roots[3]), 3u);
  auto stranger = std::make_shared<ViewController>();
  EXPECT_EQ(Tab::rdv_tabBarController(*stranger), nullptr);
  EXPECT_EQ(Tab::rdv_tabBarItem(*stranger), nullptr);
  // An unknown controller gives no index at all, which cannot be mistaken for tab 0.
  EXPECT_EQ(tabs->indexForViewController(*stranger), std::nullopt);

  // A replaced item takes the old one's place and selects its tab once per touch; so do the kept items,
  // which were installed a second time.
  auto replacement = std::make_shared<KRTabBarItem>();
  Tab::rdv_setTabBarItem(*roots[1], replacement);
  window()->layoutIfNeeded();
  EXPECT_EQ(item(1), replacement);
  // The four tabs and the centre item share 375 points, so a slot is 75 wide and the second one
  // starts at 75.
  EXPECT_EQ(replacement->frame(), Rect(75, 0, 75, 60));
  driver().tap(replacement);
  // Had the kept or new items been connected twice, one touch would log the pair two times.
  EXPECT_EQ(take(), (QStringList{"should T1", "did T1"}));
  driver().tap(item(3));
  EXPECT_EQ(take(), (QStringList{"should T3", "did T3"}));

  // No list: the controllers are let go of and find no tab bar any more.
  tabs->setViewControllers(std::nullopt);
  EXPECT_TRUE(tabs->viewControllers().empty());
  EXPECT_EQ(Tab::rdv_tabBarController(*roots[2]), nullptr);
}

TEST_F(TabBarControllerTest, BadgesAreCountsDotsOrNothing) {
  struct Case {
    QString value;
    bool withImage;
    bool withColor;
    Offset adjustment;
    Rect expected;  // empty: nothing drawn
  };
  const Case cases[] = {
      {"12", true, true, {}, {47, 2, 16, 16}},
      {"128", true, true, {}, {47, 2, 22, 16}},  // wider than high
      {"7", false, true, {3, -1}, {41, 1, 16, 16}},
      {"-1", true, true, {}, {47, 2, 9, 9}},
      {"-5", false, true, {}, {38, 2, 9, 9}},
      {"-1", true, false, {}, {}},  // a dot needs a colour
      {"0", true, true, {}, {}},
      {"", true, true, {}, {}},
      {QString(), true, true, {}, {}},
      {"new", true, true, {}, {}},
  };
  // A count gets a badge at least 16 wide that grows with its text, and a negative number gets a
  // dot of 9 x 9. Zero, an empty or null value and text that is not a number draw nothing. The
  // left edge follows the image: 47 with the 20 point image and 38 without one.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value.isNull() ? QStringLiteral("null").toStdString() : c.value.toStdString());
    auto item = std::make_shared<KRTabBarItem>(Rect{0, 0, 75, 60});
    if (c.withImage) {
      item->setFinishedSelectedImage(nullptr, Image::imageWithColor(Color::blue(), {20, 20}));
    }
    if (!c.withColor) {
      item->setBadgeBackgroundColor(std::nullopt);
    }
    // The adjustment is added to the usual place: without an image (38, 2) becomes (38 + 3, 2 - 1)
    // = (41, 1).
    item->setBadgePositionAdjustment(c.adjustment);
    item->setBadgeValue(c.value);
    EXPECT_EQ(item->badgeRect(), c.expected);
  }
}

TEST_F(TabBarControllerTest, RendersImagesTitlesAndBadges) {
  const Color bar = Color::fromRGBA255(40, 40, 40);
  const Color green = Color::fromRGBA255(0, 200, 0);
  const Color gray = Color::fromRGBA255(150, 150, 150);
  const Color blue = Color::fromRGBA255(0, 0, 230);
  const Color yellow = Color::fromRGBA255(240, 220, 0);
  tabs->tabBar()->backgroundView()->setBackgroundColor(bar);
  for (std::size_t i = 0; i < 4; ++i) {
    // The first image is for the selected state and the second for the unselected one, so the
    // colour in the screenshot tells which state was drawn.
    item(i)->setFinishedSelectedImage(Image::imageWithColor(green, {20, 20}), Image::imageWithColor(gray, {20, 20}));
    item(i)->setSelectedTitleAttributes(TextAttributes(Font::boldSystemFontOfSize(12), Color::white()));
  }
  // Clearing the title taken from the controller leaves this item with its image alone, which is
  // then centred in the whole height.
  item(3)->setTitle("");
  item(3)->setFinishedSelectedImage(nullptr, Image::imageWithColor(blue, {20, 20}));
  center->setFinishedSelectedImage(nullptr, Image::imageWithColor(yellow, {30, 30}));
  item(0)->setBadgeValue("0");
  item(1)->setBadgeValue("12");
  item(2)->setBadgeValue("-1");
  show();
  const QImage shot = driver().screenshot(tempPath("tabbar.png"));
  // The screen is 375 points wide and drawn at two pixels for each point; the sampling below
  // doubles its coordinates to match.
  ASSERT_EQ(shot.width(), 750);
  const auto at = [&](double x, double y) { return shot.pixelColor(int(x * 2), int(y * 2)); };
  const auto is = [](const QColor& got, const Color& want) {
    const QColor w = want.toQColor();
    // Each channel may be off by up to 7, which leaves room for small drawing differences while
    // the colours used here stay well apart.
    return std::abs(got.red() - w.red()) < 8 && std::abs(got.green() - w.green()) < 8 &&
           std::abs(got.blue() - w.blue()) < 8;
  };
  // The bar starts at y 607 with slots of 75; with a 12-point title under it, a 20-point image sits 14 down.
  EXPECT_TRUE(is(at(38, 631), green)) << "the selected tab's image";
  EXPECT_TRUE(is(at(113, 631), gray)) << "an unselected tab's image";
  // This point is 12 below the bar's top, above the image that starts at 14, so it must show the
  // background.
  EXPECT_TRUE(is(at(38, 619), bar));
  // Without a title the image is centred both ways: (328, 627) to (348, 647).
  EXPECT_TRUE(is(at(328.5, 627.5), blue));
  EXPECT_TRUE(is(at(347.5, 646.5), blue));
  EXPECT_TRUE(is(at(327.5, 637), bar));
  EXPECT_TRUE(is(at(338, 626.5), bar));
  EXPECT_TRUE(is(at(187.5, 637), yellow)) << "the centre item in the middle slot";
  // "12": a 16 × 16 ellipse from (122, 609), white text inside; "-1": a 9 × 9 dot from (272, 609); "0": nothing.
  EXPECT_TRUE(is(at(130, 610), Color::red()));
  // Both samples lie close to the edge of the ellipse, one at its top and one at its left, to miss
  // the white digits in the middle.
  EXPECT_TRUE(is(at(123, 617), Color::red()));
  EXPECT_TRUE(is(at(122.3, 609.3), bar)) << "an ellipse, not a box";
  EXPECT_TRUE(is(at(276.5, 613.5), Color::red()));
  // The dot ends at 272 + 9 = 281, so a point at 282 is already outside.
  EXPECT_TRUE(is(at(282, 613.5), bar));
  EXPECT_TRUE(is(at(51, 613), bar));
}

// An item draws its title and badge itself; the cut-text check sees both where they pass the item.
TEST_F(TabBarControllerTest, TitlesAndBadgesPastTheItemAreCutText) {
  // The cases below put cut text on screen on purpose.
  allowCutText();
  struct Case {
    const char* kind;
    double height;
    QString title, badge;
    QStringList cut;
  };
  const Case cases[] = {
      {"title under its image", 60, "Home", "", {}},
      {"title pushed past a low item's foot", 25, "Home", "", {"Home"}},
      {"count badge", 60, "", "12", {}},
      {"count badge taller than the item", 12, "", "12", {"12"}},
  };
  // The count badge starts at 2 and is 16 high, so it ends at 18: inside an item of 60 but past
  // the foot of one of 12. In the same way 25 points are too few for a 20 point image with a title
  // under it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    auto item = std::make_shared<KRTabBarItem>(Rect{0, 0, 75, c.height});
    item->setFinishedSelectedImage(nullptr, Image::imageWithColor(Color::blue(), {20, 20}));
    item->setTitle(c.title);
    item->setBadgeValue(c.badge);
    window()->addSubview(item);
    const auto cuts = TextFit::check(*window());
    QStringList texts;
    for (const auto& cut : cuts) {
      texts << cut.text;
      // The text is reported under the item itself, as there is no label below it in the view
      // tree.
      EXPECT_TRUE(cut.path.endsWith(QStringLiteral("KRTabBarItem"))) << cut.path.toStdString();
    }
    EXPECT_EQ(texts, c.cut) << TextFit::describe(cuts).toStdString();
    // The item is taken out again, otherwise the next check would also find this case's text.
    item->removeFromSuperview();
  }
}

TEST_F(TabBarControllerTest, TheListIsTheOwnersAndGoesWithIt) {
  auto extra = std::make_shared<ViewController>();
  tabs->setViewControllers(std::vector<ViewController::Ptr>{navs[0], extra});
  EXPECT_EQ(tabs->viewControllers().size(), 2u);
  // This drops the last strong reference to the second controller. The list then reads as empty as
  // a whole, although the first controller is still alive, and selecting index 1 has no effect.
  extra.reset();
  EXPECT_TRUE(tabs->viewControllers().empty());
  tabs->setSelectedIndex(1);
  EXPECT_EQ(tabs->selectedIndex(), 0u);
}

TEST_F(TabBarControllerTest, ANewListsFirstSwitchLetsTheOldChildGo) {
  show();
  // A named list keeps the two controllers alive for the rest of the test, since the tab bar
  // controller does not.
  std::vector<ViewController::Ptr> fresh{std::make_shared<ViewController>(), std::make_shared<ViewController>()};
  tabs->setViewControllers(fresh);
  tabs->setSelectedIndex(1);
  EXPECT_EQ(navs[0]->parentViewController(), nullptr);
  EXPECT_EQ(navs[0]->view()->superview(), nullptr);
  // The old child does not belong to the new list, so the switch has to remove it by what is
  // attached and not by its index. Left in place, it would remain under the new view.
  EXPECT_EQ(tabs->childViewControllers(), std::vector<ViewController::Ptr>{fresh[1]});
  EXPECT_EQ(tabs->contentView()->subviews(), std::vector<View::Ptr>{fresh[1]->view()});
}

TEST_F(TabBarControllerTest, OrientationsAreTheTabsMostRestrictive) {
  // These controllers are owned by the local list alone, so it has to outlive the checks on it.
  std::vector<ViewController::Ptr> all{std::make_shared<Oriented>(30), std::make_shared<Oriented>(30)};
  tabs->setViewControllers(all);
  EXPECT_EQ(tabs->supportedInterfaceOrientations(), 30u);
  EXPECT_TRUE(tabs->shouldAutorotateToInterfaceOrientation(3));
  std::vector<ViewController::Ptr> mixed{std::make_shared<Oriented>(30), std::make_shared<Oriented>(2)};
  tabs->setViewControllers(mixed);
  // 30 has bits 1 to 4 set and 2 has bit 1, so one limited tab narrows the whole controller to 2.
  // Orientation 1 asks for 1 << 1 = 2 and passes, while orientation 3 asks for 8 and is refused.
  EXPECT_EQ(tabs->supportedInterfaceOrientations(), 2u);
  EXPECT_TRUE(tabs->shouldAutorotateToInterfaceOrientation(1));
  EXPECT_FALSE(tabs->shouldAutorotateToInterfaceOrientation(3));
}

}  // namespace
