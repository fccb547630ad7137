/*
 * Keeps a stack of screens as child view controllers, the last child on top, and shows the top
 * one's view below a navigation bar. Push, pop and setViewControllers settle which children come
 * and go, then hand over to transition, which swaps the views, gives the bar its items and sends
 * the appearance and delegate calls. Leaving children are removed only in its last step, so during
 * a slide the child list and the bar's items can differ. Before the view is loaded only the
 * children and the bar's items change, and loadView shows the top screen later.
 */
#include "Platform/UI/Controllers/NavigationController.h"

#include "Platform/UI/Controllers/NavigationItem.h"
#include "Platform/UI/Views/Screen.h"
#include "Platform/UI/Views/StatusBar.h"
#include "Platform/UI/Animation/ViewAnimation.h"

#include <algorithm>

namespace ui {

namespace {

// Leaving screens stay children until their transition ends; the bar shows only what stays.
std::vector<NavigationItem::Ptr> itemsStaying(const std::vector<ViewController::Ptr>& children,
                                              const std::vector<ViewController::Ptr>& leaving) {
  // The order of the children is kept, since the bar takes its last item as the top and the one
  // before as the back item: children A, B, C with C leaving give A, B, so B is shown with a way
  // back to A.
  std::vector<NavigationItem::Ptr> items;
  for (const auto& c : children) {
    if (std::find(leaving.begin(), leaving.end(), c) == leaving.end()) {
      items.push_back(c->navigationItem());
    }
  }
  return items;
}

}  // namespace

std::shared_ptr<NavigationController> NavigationController::withRootViewController(const ViewController::Ptr& root) {
  auto nav = std::make_shared<NavigationController>();
  if (root) {
    nav->pushViewController(root, false);
  }
  return nav;
}

const std::shared_ptr<NavigationBar>& NavigationController::navigationBar() {
  // Made on first call, so code that reads bar_ directly must check it for null or run after this.
  // The back action holds the controller weakly, because the controller owns the bar and a strong
  // pointer would close a cycle.
  if (!bar_) {
    bar_ = std::make_shared<NavigationBar>(
        Rect{0, StatusBar::height(), Screen::mainScreen().bounds().width(), NavigationBar::kHeight});
    std::weak_ptr<ViewController> weak = sharedController();
    bar_->setBackAction([weak] {
      if (auto self = std::static_pointer_cast<NavigationController>(weak.lock())) {
        self->popViewControllerAnimated(true);
      }
    });
  }
  return bar_;
}

void NavigationController::loadView() {
  ViewController::loadView();
  view()->addSubview(navigationBar());
  // Screens pushed before the view was loaded were only recorded as children. The bar is already a
  // subview here, so there is a sibling to insert the screen below.
  if (auto top = topViewController()) {
    place(*top);
    view()->insertSubviewBelow(top->view(), bar_);
  }
  navigationBar()->setHidden(barHidden_);
}

ViewController::ChildPlacement NavigationController::placement(const ViewController& controller) const {
  const Rect b = viewIfLoaded() ? viewIfLoaded()->bounds() : Screen::mainScreen().bounds();
  // What covers this controller's own view (a tab bar) covers its screens too.
  EdgeInsets bars = contentOverlayInsets();
  unsigned opaque = RectEdgeNone;
  // The larger of the two insets counts, not their sum: with a 20-point status bar the bar ends at
  // 64, so an outer top inset of 20 still gives 64.
  if (!barHidden_ && bar_) {
    // The bar's place, not its frame, which is in flight while it slides.
    bars.top = std::max(bars.top, StatusBar::height() + NavigationBar::kHeight);
    opaque = bar_->isTranslucent() ? RectEdgeNone : RectEdgeTop;
  }
  return placeUnderBars(controller, b, bars, opaque);
}

void NavigationController::place(ViewController& controller) {
  const ChildPlacement p = placement(controller);
  controller.view()->setFrame(p.frame);
  controller.setContentOverlayInsets(p.overlay);
}

void NavigationController::viewWillLayoutSubviews() {
  const Rect b = view()->bounds();
  bar_->setFrame({0, StatusBar::height(), b.width(), NavigationBar::kHeight});
  if (auto top = topViewController(); top && top->isViewLoaded() && top->view()->superview() == view()) {
    place(*top);
  }
}

void NavigationController::contentOverlayInsetsDidChange() {
  if (isViewLoaded()) {
    view()->setNeedsLayout();
  }
}

ViewController::Ptr NavigationController::topViewController() const {
  // During an animated pop this is still the leaving screen, which stays a child until the slide
  // ends.
  const auto& list = childViewControllers();
  return list.empty() ? nullptr : list.back();
}

ViewController::Ptr NavigationController::visibleViewController() const {
  if (auto presented = presentedViewController()) {
    return presented;
  }
  return topViewController();
}

void NavigationController::updateBarItems() { navigationBar()->setItems(itemsStaying(childViewControllers(), {})); }

void NavigationController::pushViewController(const ViewController::Ptr& controller, bool animated) {
  const auto& list = childViewControllers();
  if (!controller || std::find(list.begin(), list.end(), controller) != list.end()) {
    return;
  }
  // Read before the child is added, as the new controller is the top one afterwards. It is null
  // for the first screen.
  const auto from = topViewController();
  addChildViewController(controller);
  transition(from, controller, {}, true, animated);
}

ViewController::Ptr NavigationController::popViewControllerAnimated(bool animated) {
  // A copy, because a transition without animation removes the leaving child before it returns,
  // while the target is still referred to through this list.
  const auto list = childViewControllers();
  if (list.size() < 2) {
    return nullptr;
  }
  const auto top = list.back();
  top->willMoveToParentViewController(nullptr);
  transition(top, list[list.size() - 2], {top}, false, animated);
  return top;
}

std::vector<ViewController::Ptr> NavigationController::popToViewController(const ViewController::Ptr& controller,
                                                                           bool animated) {
  const auto list = childViewControllers();
  auto it = std::find(list.begin(), list.end(), controller);
  // An unknown controller, or one already on top, leaves nothing to pop.
  if (it == list.end() || it + 1 == list.end()) {
    return {};
  }
  // With A, B, C, D and a pop to B, C and D leave. Only D gets the appearance calls and slides
  // out; C is just removed as a child.
  std::vector<ViewController::Ptr> leaving(it + 1, list.end());
  for (const auto& c : leaving) {
    c->willMoveToParentViewController(nullptr);
  }
  transition(list.back(), controller, leaving, false, animated);
  return leaving;
}

std::vector<ViewController::Ptr> NavigationController::popToRootViewControllerAnimated(bool animated) {
  const auto list = childViewControllers();
  if (list.empty()) {
    return {};
  }
  return popToViewController(list.front(), animated);
}

void NavigationController::setViewControllers(const std::vector<ViewController::Ptr>& controllers, bool animated) {
  const auto old = childViewControllers();
  const auto from = topViewController();
  std::vector<ViewController::Ptr> leaving;
  for (const auto& c : old) {
    if (std::find(controllers.begin(), controllers.end(), c) == controllers.end()) {
      c->willMoveToParentViewController(nullptr);
      leaving.push_back(c);
    }
  }
  // The new order; leaving controllers stay children until the transition ends.
  for (const auto& c : controllers) {
    if (std::find(old.begin(), old.end(), c) == old.end()) {
      addChildViewController(c);
    }
  }
  // Leaving controllers go first so that the last child is already the new top. Going from A, B, C
  // to A, D gives B, C, A, D, and D counts as a push because it was not in the old list.
  std::vector<ViewController::Ptr> ordered = leaving;
  ordered.insert(ordered.end(), controllers.begin(), controllers.end());
  setChildOrder(ordered);
  const auto to = controllers.empty() ? nullptr : controllers.back();
  const bool push = std::find(old.begin(), old.end(), to) == old.end();
  transition(from == to ? nullptr : from, to, leaving, push, animated && from != to);
}

void NavigationController::transition(const ViewController::Ptr& from, const ViewController::Ptr& to,
                                      const std::vector<ViewController::Ptr>& leaving, bool push, bool animated) {
  const auto self = std::static_pointer_cast<NavigationController>(sharedController());
  auto finishLeaving = [leaving] {
    for (const auto& c : leaving) {
      c->removeFromParentViewController();
    }
  };
  // With no container view there is nothing to swap. The children leave first, because
  // updateBarItems takes its items from whatever children remain.
  if (!isViewLoaded()) {
    finishLeaving();
    updateBarItems();
    if (to && push) {
      to->didMoveToParentViewController(self);
    }
    return;
  }
  if (to) {
    (void)to->view();
  }
  const auto container = view();
  // Read once and kept for finish, so each begin call is matched by an end call even if the
  // container leaves its window during the slide.
  const bool inWindow = container->window() != nullptr;
  const bool run = animated && inWindow && ViewAnimation::areAnimationsEnabled();
  if (to && inWindow) {
    if (auto d = delegate()) {
      d->willShowViewController(*this, *to, animated);
    }
  }
  if (inWindow) {
    if (from && from != to) {
      from->beginAppearanceTransition(false, animated);
    }
    if (to && from != to) {
      to->beginAppearanceTransition(true, animated);
    }
  }
  // The latest target. The finish step of an earlier transition compares its leaving screen with
  // this before taking the view out.
  showing_ = to;
  if (to) {
    place(*to);
    if (to->view()->superview() != container) {
      container->insertSubviewBelow(to->view(), navigationBar());
    }
  }
  // The bar's items go with their screens: faded over the slide, or at once.
  navigationBar()->setItems(itemsStaying(childViewControllers(), leaving), run && from && to && from != to);
  // Holds the controller strongly, so it lives until the slide ends. The view goes and the
  // appearance calls end before the children are removed, and the delegate hears last, when the
  // stack is settled.
  auto finish = [self, from, to, finishLeaving, inWindow, animated, push](bool) {
    // A transition started meanwhile (a pop during a push) may be bringing this one's leaving screen back.
    if (from && from != to && from != self->showing_.lock() && from->isViewLoaded() &&
        from->view()->superview() == self->view()) {
      from->view()->removeFromSuperview();
    }
    if (inWindow) {
      if (from && from != to) {
        from->endAppearanceTransition();
      }
      if (to && from != to) {
        to->endAppearanceTransition();
      }
    }
    finishLeaving();
    if (to && push) {
      to->didMoveToParentViewController(self);
    }
    if (to && inWindow) {
      if (auto d = self->delegate()) {
        d->didShowViewController(*self, *to, animated);
      }
    }
  };
  // Without a slide the same closing steps run at once, before the caller gets control back.
  if (!run || !from || !to || from == to) {
    finish(true);
    return;
  }
  // The leaving screen's keyboard (or input view) goes down while it slides, not drawn over the coming screen.
  from->view()->endEditing();
  // The resting frames, read before either view is shifted: the coming screen ends at the first,
  // and the leaving one gets the second back afterwards.
  const Rect toFrame = to->view()->frame();
  const Rect fromFrame = from->view()->frame();
  const double w = container->bounds().width();
  // At a width of 375 a push starts the new screen at x = 375 and moves the old one to -112.5; a
  // pop starts the lower screen at -112.5 and moves the top one out to 375. The start position is
  // set outside any animation so that it does not itself move.
  ViewAnimation::performWithoutAnimation([&] { to->view()->setFrame(toFrame.offsetBy(push ? w : -w * 0.3, 0)); });
  // Below the leaving screen only while that one is still in the container: otherwise the sibling is missing
  // and the screen would land above the bar, which then takes no tap.
  if (!push && from->view()->superview() == container) {
    container->insertSubviewBelow(to->view(), from->view());
  }
  ViewAnimation::animateWithDuration(
      kTransitionDuration, 0, ViewAnimationOptionCurveEaseInOut,
      [&] {
        to->view()->setFrame(toFrame);
        from->view()->setFrame(fromFrame.offsetBy(push ? -w * 0.3 : w, 0));
      },
      [finish, from, fromFrame](bool f) {
        // The closing steps come first, so a view they take out is no longer on screen when its
        // frame jumps back.
        finish(f);
        from->view()->setFrame(fromFrame);
      });
}

void NavigationController::setNavigationBarHidden(bool hidden, bool animated) {
  if (hidden == barHidden_) {
    return;
  }
  // Recorded even when there is no bar yet, as loadView applies it.
  barHidden_ = hidden;
  if (!bar_) {
    return;
  }
  const bool run = animated && isViewLoaded() && view()->window() && ViewAnimation::areAnimationsEnabled();
  if (!run) {
    bar_->setHidden(hidden);
    if (isViewLoaded()) {
      // Placement depends on whether the bar is hidden, so the top screen must be laid out again.
      view()->setNeedsLayout();
    }
    return;
  }
  // The bar slides up out of sight, or down into place, in the time of a push.
  const Rect shown{0, StatusBar::height(), view()->bounds().width(), NavigationBar::kHeight};
  // With a 20-point status bar the shift is 64: the bar goes from y = 20 to -44, its bottom edge
  // at the top of the view.
  const Rect gone = shown.offsetBy(0, -(StatusBar::height() + NavigationBar::kHeight));
  // Visible in both directions while it slides; hiding waits for the end.
  bar_->setHidden(false);
  ViewAnimation::performWithoutAnimation([&] { bar_->setFrame(hidden ? shown : gone); });
  std::weak_ptr<ViewController> weak = sharedController();
  ViewAnimation::animateWithDuration(
      kTransitionDuration, [&] { bar_->setFrame(hidden ? gone : shown); },
      [weak](bool) {
        if (auto self = std::static_pointer_cast<NavigationController>(weak.lock())) {
          // Takes the current setting, not the one this slide began with, so an opposite call made
          // meanwhile wins. The frame returns to its normal place even when hidden, ready for
          // showing the bar without a slide.
          self->bar_->setHidden(self->barHidden_);
          self->bar_->setFrame({0, StatusBar::height(), self->view()->bounds().width(), NavigationBar::kHeight});
          self->view()->setNeedsLayout();
        }
      });
}

}  // namespace ui
