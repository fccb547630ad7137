#include "tests/support/UIDriver.h"

#include "Platform/Foundation/MemoryPressure.h"
#include "Platform/UI/Animation/Animator.h"
#include "Platform/UI/Controllers/NavigationController.h"
#include "Platform/UI/Controls/Button.h"
#include "Platform/UI/Views/StatusBar.h"
#include "Platform/UI/Controllers/TabBarController.h"
#include "Platform/UI/Drawing/Image.h"
#include "Platform/UI/Input/Keyboard.h"
#include "Platform/UI/Input/TextField.h"
#include "Platform/UI/Text/DrawnText.h"
#include "Platform/UI/Animation/ViewAnimation.h"

#include <QStringList>

#include <functional>
#include <vector>

namespace {

using namespace ui;
using korrintest::UITestCase;

// Writes every life-cycle call into a shared list as "<name> <call>".
class Screen : public ViewController {
 public:
  Screen(QString name, QStringList& log) : name_(std::move(name)), log_(log) { setTitle(name_); }
  void viewDidLoad() override { note("load"); }
  void viewWillAppear(bool) override { note("willAppear"); }
  void viewDidAppear(bool) override { note("didAppear"); }
  void viewWillDisappear(bool) override { note("willDisappear"); }
  void viewDidDisappear(bool) override { note("didDisappear"); }
  void willMoveToParentViewController(const Ptr& p) override { note(p ? "willMove" : "willMove nil"); }
  void didMoveToParentViewController(const Ptr& p) override { note(p ? "didMove" : "didMove nil"); }
  void didReceiveMemoryWarning() override { note("memory"); }
  void routerEventWithName(const QString& name, const QVariantMap&) override { note("router " + name); }
  [[nodiscard]] StatusBarStyle preferredStatusBarStyle() const override { return StatusBarStyle::LightContent; }

 private:
  void note(const QString& what) { log_ << name_ + " " + what; }
  QString name_;
  QStringList& log_;
};

class ShowLog : public NavigationControllerDelegate {
 public:
  explicit ShowLog(QStringList& log) : log_(log) {}
  void willShowViewController(NavigationController&, ViewController& c, bool) override {
    log_ << "nav willShow " + c.title();
  }
  void didShowViewController(NavigationController&, ViewController& c, bool) override {
    log_ << "nav didShow " + c.title();
  }

 private:
  QStringList& log_;
};

class ViewControllerTest : public UITestCase {
 protected:
  QStringList log;
  std::shared_ptr<Screen> screen(const QString& name) { return std::make_shared<Screen>(name, log); }
  std::string take() {
    const std::string out = log.join(", ").toStdString();
    log.clear();
    return out;
  }
  static std::string list(const QStringList& l) { return l.join(", ").toStdString(); }
};

TEST_F(ViewControllerTest, RootControllerAppearsWithItsWindowAndDisappearsWhenReplaced) {
  auto a = screen("A");
  window()->setRootViewController(a);
  EXPECT_EQ(take(), list(QStringList{"A load", "A willAppear", "A didAppear"}));
  EXPECT_TRUE(a->isVisible());
  EXPECT_EQ(a->view()->nextResponder(), a);
  auto b = screen("B");
  window()->setRootViewController(b);
  EXPECT_EQ(take(), list(QStringList{"B load", "A willDisappear", "A didDisappear", "B willAppear", "B didAppear"}));
  a->simulateMemoryWarning();
  EXPECT_EQ(take(), list(QStringList{"A memory"}));
}

TEST_F(ViewControllerTest, AMemoryWarningReachesEveryScreenOfTheWindowAndWhatItPresents) {
  auto nav = NavigationController::withRootViewController(screen("A"));
  window()->setRootViewController(nav);
  nav->pushViewController(screen("B"), false);
  auto modal = NavigationController::withRootViewController(screen("C"));
  nav->presentViewController(modal, false);
  advance(1);
  take();
  fnd::MemoryPressure::warn();
  EXPECT_EQ(take(), list(QStringList{"A memory", "B memory", "C memory"}));
  // A named picture is read again after the warning; the one a view shows stays with it.
  const auto before = Image::named(QStringLiteral("settings_accessory_arrow"));
  ASSERT_TRUE(before);
  EXPECT_EQ(Image::named(QStringLiteral("settings_accessory_arrow")), before);
  fnd::MemoryPressure::warn();
  const auto after = Image::named(QStringLiteral("settings_accessory_arrow"));
  ASSERT_TRUE(after);
  EXPECT_NE(after, before);
  EXPECT_EQ(before->size(), after->size());
}

TEST_F(ViewControllerTest, PushAndPopFollowThePlatformOrderAndReleaseWhatLeaves) {
  auto shows = std::make_shared<ShowLog>(log);
  auto root = screen("A");
  auto nav = NavigationController::withRootViewController(root);
  nav->setDelegate(shows);
  window()->setRootViewController(nav);
  take();

  std::weak_ptr<ViewController> weakB;
  {
    auto b = screen("B");
    weakB = b;
    nav->pushViewController(b, true);
    EXPECT_EQ(take(), list(QStringList{"B willMove", "B load", "nav willShow B", "A willDisappear", "B willAppear"}));
    EXPECT_EQ(nav->topViewController(), b);
    EXPECT_EQ(b->navigationController(), nav);
    advance(NavigationController::kTransitionDuration);
    EXPECT_EQ(take(), list(QStringList{"A didDisappear", "B didAppear", "B didMove", "nav didShow B"}));
    EXPECT_EQ(root->view()->superview(), nullptr);
  }
  EXPECT_EQ(nav->popViewControllerAnimated(true).get(), weakB.lock().get());
  EXPECT_EQ(take(), list(QStringList{"B willMove nil", "nav willShow A", "B willDisappear", "A willAppear"}));
  advance(1);
  EXPECT_EQ(take(), list(QStringList{"B didDisappear", "A didAppear", "B didMove nil", "nav didShow A"}));
  EXPECT_TRUE(weakB.expired()) << "a popped screen and its views are released";

  // Pop to root from three deep, without animation: only the top and the root hear appearance calls.
  auto c = screen("C");
  auto d = screen("D");
  nav->pushViewController(c, false);
  nav->pushViewController(d, false);
  take();
  std::weak_ptr<ViewController> weakC = c;
  std::weak_ptr<ViewController> weakD = d;
  c.reset();
  d.reset();
  EXPECT_EQ(nav->popToRootViewControllerAnimated(false).size(), 2u);
  EXPECT_EQ(take(),
            list(QStringList{"C willMove nil", "D willMove nil", "nav willShow A", "D willDisappear", "A willAppear",
                             "D didDisappear", "A didAppear", "C didMove nil", "D didMove nil", "nav didShow A"}));
  EXPECT_TRUE(weakC.expired());
  EXPECT_TRUE(weakD.expired());
}

// Quick taps start a push and a pop, or two pops, before the one before has ended. Whatever the order, the screen
// on top is the one in view, its view lies below the bar (a tap on the back button reaches it) and the back
// button takes it away.
TEST_F(ViewControllerTest, OverlappingPushesAndPopsLeaveTheTopScreenInViewBelowTheBar) {
  struct Case {
    const char* name;
    std::function<void(NavigationController&, const std::shared_ptr<ViewController>&)> run;
  };
  const double quarter = NavigationController::kTransitionDuration / 4;
  const std::vector<Case> cases{
      {"push then pop", [&](NavigationController& nav, const std::shared_ptr<ViewController>& c) {
         nav.pushViewController(c, true);
         advance(quarter);
         (void)nav.popViewControllerAnimated(true);
       }},
      {"push then two pops", [&](NavigationController& nav, const std::shared_ptr<ViewController>& c) {
         nav.pushViewController(c, true);
         advance(quarter);
         (void)nav.popViewControllerAnimated(true);
         advance(quarter);
         (void)nav.popViewControllerAnimated(true);
       }},
      {"pop then push", [&](NavigationController& nav, const std::shared_ptr<ViewController>& c) {
         nav.pushViewController(c, false);
         (void)nav.popViewControllerAnimated(true);
         advance(quarter);
         nav.pushViewController(screen("D"), true);
       }},
      {"push, pop, push", [&](NavigationController& nav, const std::shared_ptr<ViewController>& c) {
         nav.pushViewController(c, true);
         advance(quarter);
         (void)nav.popViewControllerAnimated(true);
         advance(quarter);
         nav.pushViewController(screen("D"), true);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto root = screen("A");
    auto nav = NavigationController::withRootViewController(root);
    window()->setRootViewController(nav);
    auto b = screen("B");
    nav->pushViewController(b, false);
    c.run(*nav, screen("C"));
    advance(1);
    const auto top = nav->topViewController();
    ASSERT_TRUE(top);
    const auto& subviews = nav->view()->subviews();
    const auto at = [&](const View::Ptr& v) { return std::find(subviews.begin(), subviews.end(), v) - subviews.begin(); };
    EXPECT_EQ(top->view()->superview(), nav->view());
    EXPECT_LT(at(top->view()), at(nav->navigationBar()));
    // Back, as many times as there are screens above the root.
    while (nav->childViewControllers().size() > 1) {
      const auto before = nav->childViewControllers().size();
      ASSERT_TRUE(nav->navigationBar()->backButtonView());
      driver().tap(nav->navigationBar()->backButtonView());
      advance(1);
      ASSERT_LT(nav->childViewControllers().size(), before);
      EXPECT_EQ(nav->topViewController()->view()->superview(), nav->view());
    }
    EXPECT_EQ(root->view()->superview(), nav->view());
    take();
  }
}

TEST_F(ViewControllerTest, PresentAndDismissWithCompletionsAndChains) {
  auto root = screen("A");
  auto nav = NavigationController::withRootViewController(root);
  window()->setRootViewController(nav);
  take();
  std::weak_ptr<ViewController> weakModal;
  std::weak_ptr<View> weakModalView;
  {
    auto b = screen("B");
    auto modalNav = NavigationController::withRootViewController(b);
    weakModal = modalNav;
    weakModalView = modalNav->view();
    bool presented = false;
    root->presentViewController(modalNav, true, [&] { presented = true; });
    EXPECT_EQ(take(), list(QStringList{"B willMove", "B didMove", "B load", "A willDisappear", "B willAppear"}));
    advance(ViewController::kPresentationDuration);
    EXPECT_TRUE(presented);
    EXPECT_EQ(take(), list(QStringList{"A didDisappear", "B didAppear"}));
    // Any screen of the presented stack sees the presenter; the presenter's children see what it presents.
    EXPECT_EQ(b->presentingViewController(), nav);
    EXPECT_EQ(root->presentedViewController(), modalNav);
    EXPECT_EQ(nav->view()->window(), nullptr) << "a full-screen presentation covers the presenter";

    // A second presentation on a presenting controller is refused.
    auto other = screen("X");
    nav->presentViewController(other, false);
    EXPECT_EQ(root->presentedViewController(), modalNav);

    bool dismissed = false;
    b->dismissViewControllerAnimated(true, [&] { dismissed = true; });
    EXPECT_EQ(take(), list(QStringList{"B willDisappear", "A willAppear"}));
    advance(1);
    EXPECT_TRUE(dismissed);
    EXPECT_EQ(take(), list(QStringList{"B didDisappear", "A didAppear"}));
    EXPECT_EQ(root->presentedViewController(), nullptr);
    EXPECT_EQ(nav->view()->window(), window());
  }
  EXPECT_TRUE(weakModal.expired());
  EXPECT_TRUE(weakModalView.expired());

  // Not animated: everything happens inside the call, so a dismissal can be followed by a presentation.
  auto c = screen("C");
  root->presentViewController(c, false);
  root->dismissViewControllerAnimated(false);
  auto d = screen("D");
  root->presentViewController(d, false);
  EXPECT_EQ(take(), list(QStringList{"C load", "A willDisappear", "C willAppear", "A didDisappear", "C didAppear",
                                     "C willDisappear", "A willAppear", "C didDisappear", "A didAppear", "D load",
                                     "A willDisappear", "D willAppear", "A didDisappear", "D didAppear"}));
  d->setNeedsStatusBarAppearanceUpdate();
  EXPECT_EQ(StatusBar::shared().style(), StatusBarStyle::LightContent);
  StatusBar::shared().reset();
}

// A screen told to leave while it still slides in leaves once it is on screen, and a second word while it leaves
// is answered when it is gone: every completion runs once and the presenter is back on the window.
TEST_F(ViewControllerTest, DismissalsAskedDuringATransitionAreCarriedOut) {
  auto a = screen("A");
  window()->setRootViewController(a);
  take();
  for (const bool fromPresented : {true, false}) {
    SCOPED_TRACE(fromPresented);
    auto b = screen("B");
    a->presentViewController(b, true);
    advance(ViewController::kPresentationDuration / 4);
    ASSERT_TRUE(b->isBeingPresented());
    int done = 0;
    (fromPresented ? b : a)->dismissViewControllerAnimated(true, [&] { ++done; });
    advance(ViewController::kPresentationDuration);
    EXPECT_EQ(take(), list(QStringList{"B load", "A willDisappear", "B willAppear", "A didDisappear", "B didAppear",
                                       "B willDisappear", "A willAppear"}));
    EXPECT_TRUE(b->isBeingDismissed());
    b->dismissViewControllerAnimated(true, [&] { done += 10; });
    advance(ViewController::kPresentationDuration);
    EXPECT_EQ(done, 11);
    EXPECT_EQ(take(), list(QStringList{"B didDisappear", "A didAppear"}));
    EXPECT_EQ(a->presentedViewController(), nullptr);
    EXPECT_EQ(a->view()->window(), window());
  }
}

// A leaving screen that presents another on its own (a load finishing, a long press running out) presents
// nothing: the dismissal under way would take its controller and leave its view in the window, dead to taps (a
// photo's crop screen stayed so after random input). The presenter alone is left, and it answers taps.
TEST_F(ViewControllerTest, AScreenOnItsWayOutPresentsNothing) {
  auto a = screen("A");
  window()->setRootViewController(a);
  int tapsOnA = 0;
  auto onA = std::make_shared<Button>(Rect(20, 300, 200, 60));
  onA->addTarget(a, [&tapsOnA](Control&) { ++tapsOnA; }, ControlEventTouchUpInside);
  a->view()->addSubview(onA);
  const auto windowViews = window()->subviews().size();
  std::weak_ptr<ViewController> leftB, leftC;
  {
    auto b = screen("B");
    auto modal = NavigationController::withRootViewController(b);
    leftB = modal;
    a->presentViewController(modal, true);
    advance(1);
    modal->dismissViewControllerAnimated(true);
    advance(ViewController::kPresentationDuration / 5);
    ASSERT_TRUE(modal->isBeingDismissed());
    auto c = NavigationController::withRootViewController(screen("C"));
    leftC = c;
    b->presentViewController(c, true);
  }
  advance(2);
  take();
  EXPECT_TRUE(leftB.expired());
  EXPECT_TRUE(leftC.expired());
  EXPECT_EQ(a->presentedViewController(), nullptr);
  EXPECT_EQ(window()->subviews().size(), windowViews);
  driver().tapAt({120, 330});
  EXPECT_EQ(tapsOnA, 1);
}

TEST_F(ViewControllerTest, OverFullScreenLeavesThePresenterVisible) {
  auto a = screen("A");
  window()->setRootViewController(a);
  take();
  auto b = screen("B");
  b->setModalPresentationStyle(ModalPresentationStyle::OverFullScreen);
  b->setModalTransitionStyle(ModalTransitionStyle::CrossDissolve);
  a->presentViewController(b, true);
  advance(1);
  EXPECT_EQ(take(), list(QStringList{"B load", "B willAppear", "B didAppear"}));
  EXPECT_EQ(a->view()->window(), window());
}

TEST_F(ViewControllerTest, ContainmentAndChildTransitions) {
  auto parent = screen("P");
  window()->setRootViewController(parent);
  auto one = screen("1");
  auto two = screen("2");
  take();
  parent->addChildViewController(one);
  parent->view()->addSubview(one->view());
  one->didMoveToParentViewController(parent);
  EXPECT_EQ(take(), list(QStringList{"1 willMove", "1 load", "1 willAppear", "1 didAppear", "1 didMove"}));

  parent->addChildViewController(two);
  bool done = false;
  parent->transitionFromViewController(one, two, 0.5, ViewAnimationOptionTransitionCrossDissolve, nullptr,
                                       [&](bool finished) {
                                         done = finished;
                                         one->removeFromParentViewController();
                                         two->didMoveToParentViewController(parent);
                                       });
  EXPECT_EQ(take(), list(QStringList{"2 willMove", "2 load", "1 willDisappear", "2 willAppear"}));
  advance(0.5);
  EXPECT_TRUE(done);
  EXPECT_EQ(take(), list(QStringList{"1 didDisappear", "2 didAppear", "1 didMove nil", "2 didMove"}));
  EXPECT_EQ(two->view()->superview(), parent->view());
  EXPECT_EQ(parent->childViewControllers(), (std::vector<ViewController::Ptr>{two}));

  // Router events from a child's view reach the child, then climb no further unless passed on.
  auto cell = std::make_shared<View>();
  two->view()->addSubview(cell);
  cell->routerEventWithName("kTap", {});
  EXPECT_EQ(take(), list(QStringList{"2 router kTap"}));
}

TEST_F(ViewControllerTest, TabBarControllerSwitchesChildrenAndAsksItsDelegate) {
  struct Gate : TabBarControllerDelegate {
    QStringList& log;
    explicit Gate(QStringList& l) : log(l) {}
    bool shouldSelectViewController(TabBarController&, ViewController& c) override { return c.title() != "T3"; }
    void didSelectViewController(TabBarController&, ViewController& c) override { log << "selected " + c.title(); }
  };
  auto gate = std::make_shared<Gate>(log);
  auto tabs = std::make_shared<TabBarController>();
  tabs->setDelegate(gate);
  tabs->setViewControllers({screen("T1"), screen("T2"), screen("T3")});
  window()->setRootViewController(tabs);
  EXPECT_EQ(take(), list(QStringList{"T1 willMove", "T1 load", "T1 didMove", "T1 willAppear", "T1 didAppear"}));
  EXPECT_TRUE(tabs->selectViewControllerAtIndex(1));
  EXPECT_EQ(take(),
            list(QStringList{"T1 willMove nil", "T1 willDisappear", "T1 didDisappear", "T1 didMove nil", "T2 willMove",
                             "T2 load", "T2 willAppear", "T2 didAppear", "T2 didMove", "selected T2"}));
  EXPECT_FALSE(tabs->selectViewControllerAtIndex(2));
  tabs->setSelectedIndex(7);
  EXPECT_EQ(tabs->selectedIndex(), 1u);
  EXPECT_EQ(take(), "");
}

// A screen that leaves (popped, pushed over, covered, dismissed or switched away from) takes its keyboard down as
// it starts to go: the keys slide down with it, not drawn over the screen that comes until the move ends.
TEST_F(ViewControllerTest, AScreenThatLeavesTakesItsKeyboardDownAsItStartsToGo) {
  struct Case {
    const char* what;
    // Puts the screen with the field on the window and answers how it leaves.
    std::function<std::function<void()>(const ViewController::Ptr& editing)> mount;
  };
  const std::vector<Case> cases = {
      {"popped",
       [this](const ViewController::Ptr& editing) -> std::function<void()> {
         auto nav = NavigationController::withRootViewController(screen("A"));
         window()->setRootViewController(nav);
         nav->pushViewController(editing, false);
         return [nav] { nav->popViewControllerAnimated(true); };
       }},
      {"pushed over",
       [this](const ViewController::Ptr& editing) -> std::function<void()> {
         auto nav = NavigationController::withRootViewController(editing);
         window()->setRootViewController(nav);
         return [this, nav] { nav->pushViewController(screen("B"), true); };
       }},
      {"covered",
       [this](const ViewController::Ptr& editing) -> std::function<void()> {
         window()->setRootViewController(editing);
         return [this, editing] { editing->presentViewController(screen("B"), true); };
       }},
      {"dismissed",
       [this](const ViewController::Ptr& editing) -> std::function<void()> {
         auto root = screen("A");
         window()->setRootViewController(root);
         root->presentViewController(editing, false);
         return [editing] { editing->dismissViewControllerAnimated(true); };
       }},
      {"switched away from",
       [this](const ViewController::Ptr& editing) -> std::function<void()> {
         auto tabs = std::make_shared<TabBarController>();
         tabs->setViewControllers({editing, screen("T2")});
         window()->setRootViewController(tabs);
         return [tabs] { tabs->selectViewControllerAtIndex(1); };
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto editing = screen("E");
    const auto leave = c.mount(editing);
    auto field = std::make_shared<TextField>(Rect(20, 120, 200, 30));
    editing->view()->addSubview(field);
    advance(1);
    ASSERT_TRUE(field->becomeFirstResponder());
    advance(1);
    const auto keys = Keyboard::shared().keyboardView();
    const auto shownTop = [&keys] {
      return std::get<Point>(Animator::shared().presentationValue(*keys->layer(), LayerProperty::Position)).y -
             keys->frame().height() / 2;
    };
    const double top = shownTop();
    leave();
    EXPECT_FALSE(field->isFirstResponder());
    EXPECT_FALSE(Keyboard::shared().isVisible());
    advance(0.1);
    EXPECT_GT(shownTop(), top + 20) << "going down";
    advance(Keyboard::AnimationDuration);
    EXPECT_EQ(keys->superview(), nullptr);
    advance(1);
    window()->setRootViewController(nullptr);
    take();
  }
}

TEST_F(ViewControllerTest, NavigationBarShowsTitleItemsAndBackButton) {
  auto root = screen("Home");
  auto nav = NavigationController::withRootViewController(root);
  window()->setRootViewController(nav);
  int taps = 0;
  root->navigationItem()->setRightBarButtonItem(
      BarButtonItem::withTitle("Edit", BarButtonItemStyle::Plain, [&](BarButtonItem&) { ++taps; }));
  window()->layoutIfNeeded();
  auto bar = nav->navigationBar();
  ASSERT_EQ(bar->rightViews().size(), 1u);
  EXPECT_EQ(bar->backButtonView(), nullptr);
  driver().tap(bar->rightViews().front());
  EXPECT_EQ(taps, 1);
  EXPECT_NEAR(bar->titleView()->center().x, 375.0 / 2, 0.5);

  auto detail = screen("Detail");
  nav->pushViewController(detail, false);
  window()->layoutIfNeeded();
  ASSERT_NE(bar->backButtonView(), nullptr);
  detail->navigationItem()->setRightBarButtonItem(BarButtonItem::withTitle("Share", BarButtonItemStyle::Plain));
  window()->layoutIfNeeded();
  driver().tap(bar->backButtonView());
  advance(1);
  EXPECT_EQ(nav->topViewController(), root);
  // The popped screen's items leave with it: the root's own button takes the touch again.
  window()->layoutIfNeeded();
  EXPECT_EQ(bar->topItem(), root->navigationItem());
  EXPECT_EQ(bar->backButtonView(), nullptr);
  ASSERT_EQ(bar->rightViews().size(), 1u);
  driver().tap(bar->rightViews().front());
  EXPECT_EQ(taps, 2);

  nav->setNavigationBarHidden(true, true);
  EXPECT_TRUE(nav->isNavigationBarHidden());
  EXPECT_FALSE(bar->isHidden()) << "still sliding away";
  advance(NavigationController::kTransitionDuration);
  EXPECT_TRUE(bar->isHidden());
  nav->setNavigationBarHidden(false);
  EXPECT_FALSE(bar->isHidden());
  EXPECT_EQ(bar->frame().origin.y, 20);
}

// The back button names the screen below as long as that leaves this screen's title and items clear; else it
// says the phone's "返回", else it is the arrow alone. It never runs under the title.
TEST_F(ViewControllerTest, TheBackButtonNamesTheScreenBelowWhileThereIsRoom) {
  const QString longTree = QStringLiteral("一棵很长很长很长的树的名字长到放不下");
  struct Case {
    QString below;
    QString title;
    int rightItems;
    QString shown;
  };
  const std::vector<Case> cases{
      {"Home", "Detail", 0, QStringLiteral("\u2039 Home")},
      {"", "Detail", 0, QStringLiteral("\u2039 返回")},
      {longTree, QStringLiteral("树"), 2, QStringLiteral("\u2039 返回")},
      {longTree, QStringLiteral("一个长到几乎占满整条导航栏的标题呀"), 2, QStringLiteral("\u2039")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.below.toStdString() + " / " + c.title.toStdString());
    auto below = screen("below");
    below->navigationItem()->setTitle(c.below);
    auto nav = NavigationController::withRootViewController(below);
    window()->setRootViewController(nav);
    auto top = screen("top");
    top->navigationItem()->setTitle(c.title);
    std::vector<BarButtonItem::Ptr> items;
    for (int i = 0; i < c.rightItems; ++i) items.push_back(BarButtonItem::withTitle("⋯", BarButtonItemStyle::Plain));
    top->navigationItem()->setRightBarButtonItems(items);
    nav->pushViewController(top, false);
    window()->layoutIfNeeded();
    const auto bar = nav->navigationBar();
    ASSERT_NE(bar->backButtonView(), nullptr);
    auto* drawn = dynamic_cast<DrawsText*>(bar->backButtonView().get());
    ASSERT_NE(drawn, nullptr);
    ASSERT_EQ(drawn->drawnTexts().size(), 1u);
    EXPECT_EQ(drawn->drawnTexts().front().layout.text().string(), c.shown);
    EXPECT_LE(bar->backButtonView()->frame().maxX(), bar->titleView()->frame().minX());
    driver().expectNoCutText();
  }
}

}  // namespace
