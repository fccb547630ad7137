#include "tests/support/UIDriver.h"

#include "Platform/UI/Animation/ViewAnimation.h"
#include "Platform/UI/Controllers/NavigationController.h"
#include "Platform/UI/Text/DrawnText.h"
#include "Platform/UI/Text/Font.h"
#include "Platform/UI/Views/Label.h"

#include <QImage>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

// The navigation bar frame by frame through pushes and pops of real screens, and where it puts a title between
// its buttons.

namespace {

using namespace ui;
using korrintest::UITestCase;

const Color kRed = Color::fromRGBA255(255, 0, 0);
const Color kBlue = Color::fromRGBA255(0, 0, 255);

// A screen whose title and right button are drawn in one colour of its own; it counts the button's taps.
class ColouredScreen final : public ViewController {
 public:
  ColouredScreen(const QString& title, const Color& colour) {
    auto label = std::make_shared<Label>();
    label->setText(title);
    label->setFont(Font::boldSystemFontOfSize(17));
    label->setTextColor(colour);
    label->setBackgroundColor(Color::clear());
    label->sizeToFit();
    navigationItem()->setTitleView(label);
    auto button = BarButtonItem::withTitle(QStringLiteral("完成"), BarButtonItemStyle::Plain,
                                           [this](BarButtonItem&) { ++taps; });
    button->setTintColor(colour);
    navigationItem()->setRightBarButtonItem(button);
  }
  void viewDidLoad() override { view()->setBackgroundColor(Color::white()); }
  int taps = 0;
};

// How strongly each of the two colours is inked in a part of the window, 0 (not at all) to 1 (drawn whole), on a
// white bar: red ink stands out as red over green, blue ink as blue over green, so the two are told apart even
// where their glyphs overlap.
struct Inks {
  double red = 0;
  double blue = 0;
};

Inks inksIn(const QImage& shot, const Rect& area) {
  const double scale = shot.width() / 375.0;
  Inks inks;
  for (int y = int(area.minY() * scale); y < int(area.maxY() * scale); ++y) {
    for (int x = int(area.minX() * scale); x < int(area.maxX() * scale); ++x) {
      const QColor c = shot.pixelColor(x, y);
      inks.red = std::max(inks.red, (c.red() - c.green()) / 255.0);
      inks.blue = std::max(inks.blue, (c.blue() - c.green()) / 255.0);
    }
  }
  return inks;
}

class NavigationBarTest : public UITestCase {
 protected:
  std::shared_ptr<NavigationController> stack(const ViewController::Ptr& root) {
    auto nav = NavigationController::withRootViewController(root);
    nav->navigationBar()->setBarTintColor(Color::white());
    nav->navigationBar()->setTranslucent(false);
    window()->setRootViewController(nav);
    window()->layoutIfNeeded();
    return nav;
  }
  // The bar's title and its right button, in the window.
  static Rect titleArea() { return {100, 20, 175, 44}; }
  static Rect buttonArea() { return {310, 20, 65, 44}; }
};

// A push fades the screen below's title and button out as the pushed screen's fade in, over the slide; a pop
// the other way. The first frame shows only the leaving screen's, the last only the coming one's, and the
// frames between both, the one fainter as the other grows. The coming screen's button takes a tap at once.
TEST_F(NavigationBarTest, TheBarsTitleAndButtonsFadeWithTheirScreensThroughAPushAndAPop) {
  auto below = std::make_shared<ColouredScreen>(QStringLiteral("首页"), kRed);
  auto nav = stack(below);
  auto above = std::make_shared<ColouredScreen>(QStringLiteral("详情"), kBlue);
  const double duration = NavigationController::kTransitionDuration;
  struct Moment {
    double at;
    Inks title;
    Inks button;
  };
  // Screenshots at moments of a slide, from its first frame to after its end.
  const auto slide = [&](const std::function<void()>& start) {
    std::vector<Moment> moments;
    start();
    double at = 0;
    for (const double next : {0.0, 0.25, 0.5, 0.75, 1.0, 1.2}) {
      advance((next - at) * duration);
      at = next;
      const QImage shot = driver().screenshot();
      moments.push_back({at, inksIn(shot, titleArea()), inksIn(shot, buttonArea())});
    }
    return moments;
  };
  const auto expectFade = [&](const std::vector<Moment>& moments, double Inks::*leaving, double Inks::*coming) {
    for (const auto& part : {&Moment::title, &Moment::button}) {
      SCOPED_TRACE(part == &Moment::title ? "title" : "button");
      const Inks& first = moments.front().*part;
      EXPECT_GT(first.*leaving, 0.9) << "the leaving screen's, whole, at the first frame";
      EXPECT_LT(first.*coming, 0.05) << "nothing of the coming screen's at the first frame";
      const Inks& middle = moments[2].*part;
      EXPECT_GT(middle.*leaving, 0.2);
      EXPECT_LT(middle.*leaving, 0.8);
      EXPECT_GT(middle.*coming, 0.2);
      EXPECT_LT(middle.*coming, 0.8);
      for (std::size_t i = 1; i < moments.size(); ++i) {
        SCOPED_TRACE(moments[i].at);
        EXPECT_LE((moments[i].*part).*leaving, (moments[i - 1].*part).*leaving + 0.01);
        EXPECT_GE((moments[i].*part).*coming, (moments[i - 1].*part).*coming - 0.01);
      }
      for (std::size_t i = 4; i < moments.size(); ++i) {
        EXPECT_LT((moments[i].*part).*leaving, 0.02) << "the leaving screen's gone at the end";
        EXPECT_GT((moments[i].*part).*coming, 0.9) << "the coming screen's, whole, at the end";
      }
    }
  };

  {
    SCOPED_TRACE("push");
    expectFade(slide([&] { nav->pushViewController(above, true); }), &Inks::red, &Inks::blue);
    EXPECT_TRUE(nav->navigationBar()->leavingItemsViews().empty());
  }
  {
    SCOPED_TRACE("pop");
    expectFade(slide([&] { (void)nav->popViewControllerAnimated(true); }), &Inks::blue, &Inks::red);
    EXPECT_TRUE(nav->navigationBar()->leavingItemsViews().empty());
  }

  // Mid-slide, the button under the finger is the coming screen's; the leaving one's takes nothing.
  nav->pushViewController(above, true);
  advance(duration / 3);
  driver().tap(nav->navigationBar()->rightViews().front());
  EXPECT_EQ(above->taps, 1);
  EXPECT_EQ(below->taps, 0);
  advance(duration);
  (void)nav->popViewControllerAnimated(true);
  advance(duration / 3);
  driver().tap(nav->navigationBar()->rightViews().front());
  EXPECT_EQ(below->taps, 1);
  EXPECT_EQ(above->taps, 1);
  advance(duration);
}

// A pop asked while a push still fades: the bar fades back to the screen below from wherever the push had got
// to, and at the end shows only its items; a push or pop without animation changes the bar at once.
TEST_F(NavigationBarTest, AReversedSlideFadesBackFromWhereItWasAndAnUnanimatedOneChangesAtOnce) {
  auto below = std::make_shared<ColouredScreen>(QStringLiteral("首页"), kRed);
  auto nav = stack(below);
  auto above = std::make_shared<ColouredScreen>(QStringLiteral("详情"), kBlue);
  const double duration = NavigationController::kTransitionDuration;
  nav->pushViewController(above, true);
  advance(duration / 2);
  const Inks half = inksIn(driver().screenshot(), titleArea());
  (void)nav->popViewControllerAnimated(true);
  const Inks turned = inksIn(driver().screenshot(), titleArea());
  EXPECT_NEAR(turned.red, half.red, 0.1) << "no jump where the pop starts";
  EXPECT_NEAR(turned.blue, half.blue, 0.1);
  advance(duration * 1.2);
  Inks end = inksIn(driver().screenshot(), titleArea());
  EXPECT_GT(end.red, 0.9);
  EXPECT_LT(end.blue, 0.02);
  EXPECT_TRUE(nav->navigationBar()->leavingItemsViews().empty());

  nav->pushViewController(above, false);
  end = inksIn(driver().screenshot(), titleArea());
  EXPECT_LT(end.red, 0.02);
  EXPECT_GT(end.blue, 0.9);
  (void)nav->popViewControllerAnimated(false);
  end = inksIn(driver().screenshot(), titleArea());
  EXPECT_GT(end.red, 0.9);
  EXPECT_LT(end.blue, 0.02);
}

// A title stays clear of the buttons on both sides by the bar's margin: centred on the bar where that leaves it
// clear, moved aside where not, and shortened with "…" only when the room between the buttons is narrower than
// it. A title view shortened so takes back its width when the buttons go.
TEST_F(NavigationBarTest, ATitleKeepsClearOfTheButtonsOnBothSides) {
  const QString longTitle = QStringLiteral("一个很长很长很长很长很长很长的标题");
  struct Case {
    const char* name;
    QString title;
    int left;
    int right;
    bool centred;
    bool shortened;
  };
  const std::vector<Case> cases{
      {"short, one button each side", QStringLiteral("标题"), 1, 1, true, false},
      {"short, two buttons on the right", QStringLiteral("标题"), 1, 2, true, false},
      {"medium, moved aside by three buttons", QStringLiteral("一个不短的标题呀"), 0, 3, false, false},
      {"long, buttons both sides", longTitle, 1, 2, false, true},
      {"long, two buttons each side", longTitle, 2, 2, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto screen = std::make_shared<ViewController>();
    screen->navigationItem()->setTitle(c.title);
    std::vector<BarButtonItem::Ptr> left;
    std::vector<BarButtonItem::Ptr> right;
    for (int i = 0; i < c.left; ++i) left.push_back(BarButtonItem::withTitle(QStringLiteral("取消")));
    for (int i = 0; i < c.right; ++i) right.push_back(BarButtonItem::withTitle(QStringLiteral("分享")));
    screen->navigationItem()->setLeftBarButtonItems(left);
    screen->navigationItem()->setRightBarButtonItems(right);
    auto nav = stack(screen);
    const auto bar = nav->navigationBar();
    const Rect title = bar->titleView()->frame();
    auto* drawn = dynamic_cast<DrawsText*>(bar->titleView().get());
    ASSERT_NE(drawn, nullptr);
    ASSERT_EQ(drawn->drawnTexts().size(), 1u);
    const DrawnText text = drawn->drawnTexts().front();
    const Rect ink = text.inkBounds().offsetBy(title.minX(), 0);
    for (const auto& v : bar->leftViews()) EXPECT_GE(ink.minX() - v->frame().maxX(), NavigationBar::kMargin);
    for (const auto& v : bar->rightViews()) EXPECT_GE(v->frame().minX() - ink.maxX(), NavigationBar::kMargin);
    if (c.centred) EXPECT_NEAR(title.midX(), 375.0 / 2, 0.5);
    else EXPECT_GT(std::abs(title.midX() - 375.0 / 2), 1.0);
    EXPECT_EQ(text.layout.isTruncated(), c.shortened);
    if (c.shortened) {
      const double room = (bar->rightViews().back()->frame().minX() - NavigationBar::kMargin) -
                          (c.left ? bar->leftViews().back()->frame().maxX() + NavigationBar::kMargin : 8.0);
      EXPECT_NEAR(title.width(), room, 0.5) << "as wide as the room between the buttons";
    }
    driver().expectNoCutText();
  }

  // A title view given less room than it asks for, then more.
  auto screen = std::make_shared<ViewController>();
  auto wide = std::make_shared<View>(Rect{0, 0, 300, 44});
  screen->navigationItem()->setTitleView(wide);
  screen->navigationItem()->setRightBarButtonItems(
      {BarButtonItem::withTitle(QStringLiteral("分享")), BarButtonItem::withTitle(QStringLiteral("更多"))});
  auto nav = stack(screen);
  const auto bar = nav->navigationBar();
  EXPECT_LT(wide->frame().width(), 300);
  EXPECT_GE(bar->rightViews().back()->frame().minX() - wide->frame().maxX(), NavigationBar::kMargin);
  screen->navigationItem()->setRightBarButtonItems({});
  window()->layoutIfNeeded();
  EXPECT_EQ(wide->frame().width(), 300);
  EXPECT_NEAR(wide->frame().midX(), 375.0 / 2, 0.5);
}

}  // namespace
