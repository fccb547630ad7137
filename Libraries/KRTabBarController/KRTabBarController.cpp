/*
 * Switches between child screens by means of a tab bar, with one child's view at a time in a
 * content view beneath the bar. A touch comes in through the bar's two delegate calls, the first
 * deciding and the second swapping the child; code can swap directly with setSelectedIndex.
 * Children are listed weakly, and the bar's items are made in the same order, so one index serves
 * both. The bar and the content view are created on first use, so either may be asked for before
 * the view loads.
 */
#include "Libraries/KRTabBarController/KRTabBarController.h"

#include "Libraries/KRTabBarController/UIViewController+KRTabBarControllerItemInternal.h"
#include "Platform/UI/Animation/ViewAnimation.h"
#include "Platform/UI/Controllers/NavigationController.h"
#include "Platform/UI/Views/Screen.h"

#include <algorithm>

using namespace ui;
namespace Link = UIViewController_KRTabBarControllerItemInternal;

void KRTabBarController::viewDidLoad() {
  // Content goes in first so that the bar lies on top of it.
  view()->addSubview(contentView());
  view()->addSubview(tabBar());
}

void KRTabBarController::viewWillAppear(bool animated) {
  ViewController::viewWillAppear(animated);
  // Applies an index and hidden state that may have been set earlier, now that the view is about
  // to be shown.
  setSelectedIndex(selectedIndex_);
  setTabBarHidden(tabBarHidden_, false);
}

std::vector<ViewController::Ptr> KRTabBarController::viewControllers() const {
  std::vector<ViewController::Ptr> out;
  if (!controllers_) {
    return out;
  }
  out.reserve(controllers_->size());
  for (const auto& weak : *controllers_) {
    auto controller = weak.lock();
    if (!controller) {
      // One dead child empties the whole result, since leaving it out would shift later children
      // away from their tabs. Callers that check an index then find it out of range and do
      // nothing.
      return {};
    }
    out.push_back(std::move(controller));
  }
  return out;
}

// Installs the children and one titled item for each, but does not change which child is shown;
// setSelectedIndex does that.
void KRTabBarController::setViewControllers(const std::optional<std::vector<ViewController::Ptr>>& controllers) {
  if (!controllers) {
    for (const auto& old : viewControllers()) {
      Link::rdv_setTabBarController(*old, nullptr);
    }
    controllers_.reset();
    return;
  }
  const auto me = self();
  std::vector<std::weak_ptr<ViewController>> kept;
  std::vector<KRTabBarItem::Ptr> items;
  kept.reserve(controllers->size());
  items.reserve(controllers->size());
  for (const auto& controller : *controllers) {
    if (!controller) {
      // Nulls are dropped from both lists alike: A, null, B gives tabs A at 0 and B at 1.
      continue;
    }
    kept.emplace_back(controller);
    auto item = std::make_shared<KRTabBarItem>();
    item->setTitle(controller->title());
    items.push_back(std::move(item));
    Link::rdv_setTabBarController(*controller, me);
  }
  controllers_ = std::move(kept);
  tabBar()->setItems(std::move(items));
}

std::optional<std::size_t> KRTabBarController::indexForViewController(const ViewController& controller) const {
  const ViewController* wanted = &controller;
  // A screen inside a navigation controller is found under that controller, which is what the tab
  // list holds.
  if (auto nav = controller.navigationController()) {
    wanted = nav.get();
  }
  const auto list = viewControllers();
  const auto it = std::find_if(list.begin(), list.end(), [&](const auto& c) { return c.get() == wanted; });
  return it == list.end() ? std::nullopt : std::optional<std::size_t>(std::size_t(it - list.begin()));
}

const KRTabBar::Ptr& KRTabBarController::tabBar() {
  if (!tabBar_) {
    const Rect screen = Screen::mainScreen().bounds();
    tabBar_ = std::make_shared<KRTabBar>(Rect{0, screen.height() - kTabBarHeight, screen.width(), kTabBarHeight});
    tabBar_->setBackgroundColor(Color::clear());
    // The bar keeps this reference weakly, so controller and bar do not hold each other alive.
    tabBar_->setDelegate(std::static_pointer_cast<KRTabBarDelegate>(self()));
  }
  return tabBar_;
}

const View::Ptr& KRTabBarController::contentView() {
  if (!contentView_) {
    contentView_ = std::make_shared<View>();
    contentView_->setBackgroundColor(Color::white());
  }
  return contentView_;
}

void KRTabBarController::setCenterItem(const KRTabBarItem::Ptr& item) {
  centerItem_ = item;
  tabBar()->setCenterItem(item);
}

ViewController::Ptr KRTabBarController::selectedViewController() const {
  const auto list = viewControllers();
  return selectedIndex_ < list.size() ? list[selectedIndex_] : nullptr;
}

// Swaps the child on show in the order containment expects: the old one is told, its view removed,
// then its parent link cut; the new one is linked, its view added, then told. An index out of
// range changes nothing.
void KRTabBarController::setSelectedIndex(std::size_t index) {
  const auto list = viewControllers();
  if (index >= list.size()) {
    return;
  }
  const auto next = list[index];
  const auto shown = shown_.lock();
  const auto me = self();
  // The child on show may have come from an earlier list, so it is the one that leaves, not the one now at the
  // old index. The same child stays where it is.
  if (shown && shown != next) {
    shown->willMoveToParentViewController(nullptr);
    // Asking for view() could load it just to take it away, hence the check.
    if (shown->isViewLoaded()) {
      shown->view()->removeFromSuperview();
    }
    shown->removeFromParentViewController();
  }
  selectedIndex_ = index;
  const auto& items = tabBar()->items();
  // After a touch the bar has already selected this item, and setting it again has no effect; a
  // call from code needs it.
  tabBar()->setSelectedItem(index < items.size() ? items[index] : nullptr);
  if (shown != next || next->parentViewController() != me) {
    addChildViewController(next);
    shown_ = next;
    // Sized with the content view from here on, however the bar moves.
    next->view()->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
    next->view()->setFrame(contentView()->bounds());
    contentView()->addSubview(next->view());
    next->didMoveToParentViewController(me);
  } else {
    // The same child is only resized, as the content view may have changed since.
    next->view()->setFrame(contentView()->bounds());
  }
}

// In a view 800 high with a bar of 49, showing puts the bar at y = 751 and hiding at 800, just
// below the edge. Content is 800 high when the bar is hidden or translucent; under an opaque bar
// whose lowest item is 40 it is 760.
void KRTabBarController::setTabBarHidden(bool hidden, bool animated) {
  // Stored first because the completion reads this member, not the captured argument, to learn the
  // latest wish.
  tabBarHidden_ = hidden;
  // The animation may outlast the controller, so its blocks hold it weakly.
  const std::weak_ptr<KRTabBarController> weak = self();
  const auto frames = [weak, hidden] {
    const auto me = weak.lock();
    if (!me) {
      return;
    }
    const Size size = me->view()->bounds().size;
    const auto& bar = me->tabBar();
    const double barHeight = bar->frame().height() != 0 ? bar->frame().height() : kDefaultBarHeight;
    double barY = size.height;
    double contentHeight = size.height;
    if (!hidden) {
      if (!bar->isTranslucent()) {
        const double minimum = bar->minimumContentHeight();
        contentHeight = size.height - (minimum != 0 ? minimum : barHeight);
      }
      // Shown before it moves, so it can be seen sliding in; when hiding, it is hidden only after
      // the move has ended.
      bar->setHidden(false);
      barY = size.height - barHeight;
    }
    bar->setFrame({0, barY, size.width, barHeight});
    me->contentView()->setFrame({0, 0, size.width, contentHeight});
  };
  // A hide that a later show overtook leaves the bar shown.
  const auto done = [weak](bool) {
    if (const auto me = weak.lock(); me && me->tabBarHidden_) {
      me->tabBar()->setHidden(true);
    }
  };
  if (animated) {
    ViewAnimation::animateWithDuration(kHideDuration, frames, done);
  } else {
    frames();
    done(true);
  }
}

unsigned KRTabBarController::supportedInterfaceOrientations() const {
  unsigned mask = InterfaceOrientationMaskAll;
  for (const auto& controller : viewControllers()) {
    mask = std::min(mask, controller->supportedInterfaceOrientations());
  }
  return mask;
}

bool KRTabBarController::shouldAutorotateToInterfaceOrientation(unsigned orientation) const {
  // Orientation 1 tests bit 2. Shifting by 32 or more is undefined, so such values become 0, which
  // matches no child; with no children the answer is true.
  const unsigned bit = orientation < 32 ? 1u << orientation : 0;
  const auto list = viewControllers();
  return std::all_of(list.begin(), list.end(),
                     [bit](const auto& c) { return (c->supportedInterfaceOrientations() & bit) != 0; });
}

// Asks the controller's delegate first, and that refusal also stops the return to the root. True
// lets the bar go on to select the item and call didSelectItemAtIndex.
bool KRTabBarController::shouldSelectItemAtIndex(KRTabBar&, std::size_t index) {
  const auto list = viewControllers();
  if (index >= list.size()) {
    return false;
  }
  const auto target = list[index];
  if (auto d = delegate(); d && !d->shouldSelectViewController(*this, target)) {
    return false;
  }
  if (target != selectedViewController()) {
    return true;
  }
  // A touch on the tab already shown: back to its root, reported as a selection, the selection unchanged.
  if (auto nav = std::dynamic_pointer_cast<NavigationController>(target)) {
    const auto stack = nav->viewControllers();
    if (!stack.empty() && nav->topViewController() != stack.front()) {
      nav->popToRootViewControllerAnimated(true);
    }
  }
  // Reported from here because returning false keeps the bar from calling didSelectItemAtIndex.
  if (auto d = delegate()) {
    d->didSelectViewController(*this, target);
  }
  return false;
}

void KRTabBarController::didSelectItemAtIndex(KRTabBar&, std::size_t index) {
  const auto list = viewControllers();
  if (index >= list.size()) {
    return;
  }
  // The child is swapped before the delegate hears of it, so the delegate finds the new one
  // already in place. The local list keeps the child alive until then.
  setSelectedIndex(index);
  if (auto d = delegate()) {
    d->didSelectViewController(*this, list[index]);
  }
}
