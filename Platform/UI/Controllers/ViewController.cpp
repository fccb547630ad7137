#include "Platform/UI/Controllers/ViewController.h"

#include "Platform/Foundation/Console.h"
#include "Platform/UI/Animation/Animator.h"
#include "Platform/UI/Controllers/NavigationController.h"
#include "Platform/UI/Controllers/NavigationItem.h"
#include "Platform/UI/Lists/ScrollView.h"
#include "Platform/UI/Views/Screen.h"
#include "Platform/UI/Views/StatusBar.h"
#include "Platform/UI/Views/WebView.h"
#include "Platform/UI/Animation/ViewAnimation.h"
#include "Platform/UI/Views/Window.h"

#include <algorithm>
#include <utility>

namespace ui {

namespace {
bool coversPresenter(ModalPresentationStyle style) {
  return style != ModalPresentationStyle::OverFullScreen && style != ModalPresentationStyle::OverCurrentContext &&
         style != ModalPresentationStyle::Custom;
}

// The view of `view`'s branch that sits directly in its window.
View::Ptr windowLevelView(const View::Ptr& view) {
  View::Ptr v = view;
  while (v) {
    auto parent = v->superview();
    if (!parent || std::dynamic_pointer_cast<Window>(parent)) {
      return parent ? v : nullptr;
    }
    v = parent;
  }
  return nullptr;
}

bool animationsRun(bool animated) { return animated && ViewAnimation::areAnimationsEnabled(); }

EdgeInsets plus(const EdgeInsets& a, const EdgeInsets& b) {
  return {a.top + b.top, a.left + b.left, a.bottom + b.bottom, a.right + b.right};
}
EdgeInsets minus(const EdgeInsets& a, const EdgeInsets& b) {
  return {a.top - b.top, a.left - b.left, a.bottom - b.bottom, a.right - b.right};
}

// Moves a scroll view's insets by `delta`. Content resting at its top stays at the (new) top, so a list that
// has not been scrolled starts clear of the bar; one the user has scrolled keeps its place.
void shiftInsets(ScrollView& scroll, const EdgeInsets& delta) {
  if (delta.isZero()) {
    return;
  }
  const EdgeInsets target = plus(scroll.targetContentInset(), delta);
  const bool atTop =
      scroll.contentOffset().y == -scroll.contentInset().top && !scroll.isDragging() && !scroll.isDecelerating();
  scroll.setContentInset(target);
  scroll.setScrollIndicatorInsets(plus(scroll.scrollIndicatorInsets(), delta));
  if (atTop) {
    scroll.setContentOffset({scroll.contentOffset().x, -target.top});
  }
}

// A web view keeps the page clear of what the insets cover, as a scroll view keeps its content.
void shiftInsets(View& view, const EdgeInsets& delta) {
  if (auto* scroll = dynamic_cast<ScrollView*>(&view)) {
    shiftInsets(*scroll, delta);
  } else if (auto* web = dynamic_cast<WebView*>(&view); web && !delta.isZero()) {
    web->setContentInset(plus(web->contentInset(), delta));
  }
}

bool takesOverlayInsets(const View::Ptr& view) {
  return std::dynamic_pointer_cast<ScrollView>(view) || std::dynamic_pointer_cast<WebView>(view);
}
}  // namespace

ViewController::~ViewController() {
  if (view_) {
    view_->setOwningController({});
  }
}

View::Ptr ViewController::view() {
  if (!view_) {
    loadView();
    if (!view_) {
      setView(std::make_shared<View>(Screen::mainScreen().bounds()));
    }
    viewDidLoad();
  }
  return view_;
}

void ViewController::loadView() { setView(std::make_shared<View>(Screen::mainScreen().bounds())); }

void ViewController::setView(const View::Ptr& view) {
  if (view_ == view) {
    return;
  }
  if (view_) {
    view_->setOwningController({});
    view_->setLayoutObserver({});
  }
  view_ = view;
  if (view_) {
    const auto self = sharedController();
    view_->setOwningController(std::weak_ptr<Responder>(self));
    view_->setLayoutObserver(std::weak_ptr<ViewLayoutObserver>(self));
  }
}

void ViewController::setTitle(const QString& title) {
  title_ = title;
  if (navigationItem_) {
    navigationItem_->setTitle(title);
  }
}

// Bars and insets.

void ViewController::setEdgesForExtendedLayout(unsigned edges) {
  if (edges != extendedEdges_) {
    extendedEdges_ = edges;
    setParentNeedsLayout();
  }
}

void ViewController::setExtendedLayoutIncludesOpaqueBars(bool on) {
  if (on != includesOpaqueBars_) {
    includesOpaqueBars_ = on;
    setParentNeedsLayout();
  }
}

void ViewController::setParentNeedsLayout() {
  if (auto parent = parent_.lock(); parent && parent->view_) {
    parent->view_->setNeedsLayout();
  }
}

void ViewController::setAutomaticallyAdjustsScrollViewInsets(bool on) {
  adjustsInsets_ = on;
  adjustScrollViewInsets();
}

void ViewController::setContentOverlayInsets(const EdgeInsets& insets) {
  if (insets != overlay_) {
    overlay_ = insets;
    contentOverlayInsetsDidChange();
  }
  adjustScrollViewInsets();
}

void ViewController::viewWillLayoutSubviews(View&) {
  viewWillLayoutSubviews();
  adjustScrollViewInsets();
}

View::Ptr ViewController::overlayInsetsView() {
  if (!view_ || takesOverlayInsets(view_)) {
    return view_;
  }
  if (view_->subviews().empty()) {
    return nullptr;
  }
  const View::Ptr first = view_->subviews().front();
  // A child controller's list is that child's to adjust.
  return takesOverlayInsets(first) && !first->owningController() ? first : nullptr;
}

void ViewController::adjustScrollViewInsets() {
  View::Ptr scroll = view_ ? overlayInsetsView() : nullptr;
  if (scroll && !takesOverlayInsets(scroll)) {
    scroll.reset();
  }
  // The record is brought up to date before each shift: a shift moves the offset, which lays the list out and
  // can come back here, and that call must not apply the same change again.
  auto old = adjusted_.lock();
  if (old != scroll) {
    const EdgeInsets undo = minus({}, applied_);
    applied_ = {};
    adjusted_ = scroll;
    if (old) {
      shiftInsets(*old, undo);
    }
  }
  if (!scroll) {
    return;
  }
  const EdgeInsets wanted = adjustsInsets_ ? overlay_ : EdgeInsets{};
  const EdgeInsets delta = minus(wanted, applied_);
  applied_ = wanted;
  shiftInsets(*scroll, delta);
}

ViewController::ChildPlacement ViewController::placeUnderBars(const ViewController& child, const Rect& area,
                                                              const EdgeInsets& bars, unsigned opaqueEdges) {
  ChildPlacement out{area, bars};
  const auto extends = [&](unsigned edge) {
    return (child.extendedEdges_ & edge) != 0 && ((opaqueEdges & edge) == 0 || child.includesOpaqueBars_);
  };
  // Along an edge it does not extend, the view stops at the bar and nothing of it is covered there.
  EdgeInsets cut;
  if (!extends(RectEdgeTop)) {
    cut.top = bars.top;
    out.overlay.top = 0;
  }
  if (!extends(RectEdgeLeft)) {
    cut.left = bars.left;
    out.overlay.left = 0;
  }
  if (!extends(RectEdgeBottom)) {
    cut.bottom = bars.bottom;
    out.overlay.bottom = 0;
  }
  if (!extends(RectEdgeRight)) {
    cut.right = bars.right;
    out.overlay.right = 0;
  }
  out.frame = area.inset(cut);
  return out;
}

std::shared_ptr<NavigationItem> ViewController::navigationItem() {
  if (!navigationItem_) {
    navigationItem_ = std::make_shared<NavigationItem>(title_);
  }
  return navigationItem_;
}

std::shared_ptr<NavigationController> ViewController::navigationController() const {
  for (auto p = parent_.lock(); p; p = p->parent_.lock()) {
    if (auto nav = std::dynamic_pointer_cast<NavigationController>(p)) {
      return nav;
    }
  }
  return nullptr;
}

std::shared_ptr<Responder> ViewController::nextResponder() const {
  if (view_) {
    if (auto superview = view_->superview()) {
      if (!std::dynamic_pointer_cast<Window>(superview)) {
        return superview;
      }
    }
  }
  if (auto presenter = presenting_.lock()) {
    return presenter;
  }
  return view_ ? std::shared_ptr<Responder>(view_->superview()) : nullptr;
}

void ViewController::simulateMemoryWarning() {
  const auto self = sharedController();
  didReceiveMemoryWarning();
  const auto children = children_;
  for (const auto& c : children) {
    c->simulateMemoryWarning();
  }
  if (presented_) {
    presented_->simulateMemoryWarning();
  }
}

// Appearance.

std::vector<ViewController::Ptr> ViewController::visibleChildren() const {
  std::vector<Ptr> out;
  for (const auto& c : children_) {
    if (c->view_ && view_ && c->view_->isDescendantOfView(view_.get())) {
      out.push_back(c);
    }
  }
  return out;
}

void ViewController::beginAppearanceTransition(bool appearing, bool animated) {
  const auto self = sharedController();
  if (appearing) {
    if (appearance_ == Appearance::Appeared || appearance_ == Appearance::Appearing) {
      return;
    }
    appearance_ = Appearance::Appearing;
    appearanceAnimated_ = animated;
    viewWillAppear(animated);
    // A list made as the screen comes up is adjusted before it is seen.
    adjustScrollViewInsets();
  } else {
    if (appearance_ == Appearance::Disappeared || appearance_ == Appearance::Disappearing) {
      return;
    }
    appearance_ = Appearance::Disappearing;
    appearanceAnimated_ = animated;
    viewWillDisappear(animated);
  }
  for (const auto& c : visibleChildren()) {
    c->beginAppearanceTransition(appearing, animated);
  }
}

void ViewController::endAppearanceTransition() {
  const auto self = sharedController();
  if (appearance_ == Appearance::Appearing) {
    appearance_ = Appearance::Appeared;
    viewDidAppear(appearanceAnimated_);
  } else if (appearance_ == Appearance::Disappearing) {
    appearance_ = Appearance::Disappeared;
    viewDidDisappear(appearanceAnimated_);
  } else {
    return;
  }
  const auto children = children_;
  for (const auto& c : children) {
    if (c->appearance_ == Appearance::Appearing || c->appearance_ == Appearance::Disappearing) {
      c->endAppearanceTransition();
    }
  }
}

void ViewController::viewWillMoveToWindow(View&, bool toWindow) {
  const Appearance steady = toWindow ? Appearance::Disappeared : Appearance::Appeared;
  if (appearance_ != steady) {
    return;
  }
  appearanceFromWindow_ = true;
  beginAppearanceTransition(toWindow, false);
}

void ViewController::viewDidMoveToWindow(View&, bool) {
  if (appearanceFromWindow_) {
    appearanceFromWindow_ = false;
    endAppearanceTransition();
  }
}

// Containment.

void ViewController::addChildViewController(const Ptr& child) {
  if (!child || child.get() == this) {
    return;
  }
  const auto self = sharedController();
  if (child->parent_.lock() == self) {
    return;
  }
  if (child->parent_.lock()) {
    child->removeFromParentViewController();
  }
  child->movingToParent_ = true;
  child->willMoveToParentViewController(self);
  children_.push_back(child);
  child->parent_ = self;
  child->movingToParent_ = false;
}

void ViewController::removeFromParentViewController() {
  auto parent = parent_.lock();
  if (!parent) {
    return;
  }
  const auto self = sharedController();
  movingFromParent_ = true;
  auto& list = parent->children_;
  list.erase(std::remove(list.begin(), list.end(), self), list.end());
  parent_.reset();
  didMoveToParentViewController(nullptr);
  movingFromParent_ = false;
}

void ViewController::transitionFromViewController(const Ptr& from, const Ptr& to, double duration, unsigned options,
                                                  const std::function<void()>& animations,
                                                  std::function<void(bool finished)> completion) {
  if (!from || !to || from == to) {
    return;
  }
  auto container = from->view()->superview();
  if (!container) {
    return;
  }
  (void)to->view();
  const bool inWindow = container->window() != nullptr;
  const bool animated = duration > 0;
  if (inWindow) {
    from->beginAppearanceTransition(false, animated);
    to->beginAppearanceTransition(true, animated);
  }
  ViewAnimation::transitionFromView(from->view(), to->view(), duration, options,
                                    [from, to, inWindow, completion = std::move(completion)](bool finished) {
                                      if (inWindow) {
                                        from->endAppearanceTransition();
                                        to->endAppearanceTransition();
                                      }
                                      if (completion) {
                                        completion(finished);
                                      }
                                    });
  if (animations) {
    ViewAnimation::animateWithDuration(duration, 0, options & ~(0x7u << 20), animations);
  }
}

// Presentation.

ViewController::Ptr ViewController::rootAncestor() {
  Ptr c = sharedController();
  while (auto p = c->parent_.lock()) {
    c = p;
  }
  return c;
}

ViewController::Ptr ViewController::presentedViewController() const {
  auto self = const_cast<ViewController*>(this)->rootAncestor();
  return self->presented_;
}

ViewController::Ptr ViewController::presentingViewController() const {
  auto self = const_cast<ViewController*>(this)->rootAncestor();
  return self->presenting_.lock();
}

void ViewController::presentViewController(const Ptr& controller, bool animated, Completion completion) {
  if (!controller) {
    return;
  }
  const auto source = rootAncestor();
  if (source->presented_ || source->transitioning_ || controller->presenting_.lock() || controller == source) {
    fnd::Console::log(QStringLiteral("Warning: attempt to present a controller on one that is already presenting"));
    return;
  }
  // A screen on its way out presents nothing: the dismissal under way takes the chain it saw at its start, so a
  // screen presented from it meanwhile would lose its controller and leave its view in the window, dead to taps.
  for (Ptr p = source; p; p = p->presenting_.lock()) {
    if (p->beingDismissed_) {
      fnd::Console::log(QStringLiteral("Warning: attempt to present a controller on one that is being dismissed"));
      return;
    }
  }
  source->presented_ = controller;
  controller->presenting_ = source;
  const View::Ptr presentedView = controller->view();
  const View::Ptr sourceLevel = source->isViewLoaded() ? windowLevelView(source->view_) : nullptr;
  auto window = sourceLevel ? sourceLevel->window() : nullptr;
  if (!window) {
    // Nothing on screen to cover: the chain is linked, the views wait for a window.
    if (completion) {
      completion();
    }
    return;
  }
  const bool covers = coversPresenter(controller->presentationStyle_);
  const bool run = animationsRun(animated);
  controller->beingPresented_ = true;
  source->transitioning_ = true;
  if (covers) {
    source->beginAppearanceTransition(false, animated);
  }
  controller->beginAppearanceTransition(true, animated);
  const Rect full = window->bounds();
  presentedView->setFrame(full);
  window->insertSubviewAbove(presentedView, sourceLevel);
  presentedView->layoutIfNeeded();
  auto finish = [source, controller, covers, sourceLevel, completion = std::move(completion)](bool) {
    if (covers && sourceLevel->superview() && !sourceLevel->isHidden()) {
      sourceLevel->removeFromSuperview();
    }
    if (covers) {
      source->endAppearanceTransition();
    }
    controller->endAppearanceTransition();
    controller->beingPresented_ = false;
    source->transitioning_ = false;
    if (completion) {
      completion();
    }
    if (auto pending = std::exchange(source->pendingDismissal_, std::nullopt)) {
      Completion all = [completions = std::move(pending->completions)] {
        for (const auto& c : completions) {
          c();
        }
      };
      if (source->presented_ == controller) {
        source->dismissViewControllerAnimated(pending->animated, std::move(all));
      } else {
        all();
      }
    }
  };
  if (!run) {
    finish(true);
    return;
  }
  if (covers) {
    // The covered screen's keyboard goes down as the new one comes over it.
    sourceLevel->endEditing();
  }
  if (controller->transitionStyle_ == ModalTransitionStyle::CrossDissolve) {
    ViewAnimation::performWithoutAnimation([&] { presentedView->setAlpha(0); });
    ViewAnimation::animateWithDuration(
        kPresentationDuration, 0, 0, [&] { presentedView->setAlpha(1); }, std::move(finish));
  } else {
    ViewAnimation::performWithoutAnimation([&] { presentedView->setFrame(full.offsetBy(0, full.height())); });
    ViewAnimation::animateWithDuration(
        kPresentationDuration, 0, ViewAnimationOptionCurveEaseInOut, [&] { presentedView->setFrame(full); },
        std::move(finish));
  }
}

void ViewController::dismissViewControllerAnimated(bool animated, Completion completion) {
  auto root = rootAncestor();
  Ptr presenter = root->presented_ ? root : root->presenting_.lock();
  if (!presenter) {
    if (completion) {
      completion();
    }
    return;
  }
  if (presenter->transitioning_) {
    // A screen told to leave while it still slides in leaves once it is on screen; one told again while it
    // leaves reports when it is gone. Either way the caller hears back.
    if (presenter->presented_ && presenter->presented_->beingDismissed_) {
      if (completion) {
        presenter->dismissalWaiters_.push_back(std::move(completion));
      }
      return;
    }
    auto& pending = presenter->pendingDismissal_;
    if (!pending) {
      pending = PendingDismissal{animated, {}};
    }
    pending->animated = animated;
    if (completion) {
      pending->completions.push_back(std::move(completion));
    }
    return;
  }
  const Ptr dismissed = presenter->presented_;
  // Everything presented above the dismissed one goes with it; only the top one is seen leaving.
  std::vector<Ptr> chain;
  for (Ptr c = dismissed; c; c = c->presented_) {
    chain.push_back(c);
  }
  const Ptr top = chain.back();
  const bool covers = coversPresenter(dismissed->presentationStyle_);
  const View::Ptr topView = top->isViewLoaded() ? windowLevelView(top->view_) : nullptr;
  auto window = topView ? topView->window() : nullptr;
  const bool run = animationsRun(animated) && window != nullptr;
  presenter->transitioning_ = true;
  dismissed->beingDismissed_ = true;
  if (window) {
    top->beginAppearanceTransition(false, animated);
    if (covers && presenter->isViewLoaded()) {
      presenter->beginAppearanceTransition(true, animated);
      auto presenterView = presenter->view_;
      if (!presenterView->window()) {
        auto dismissedLevel = dismissed->isViewLoaded() ? windowLevelView(dismissed->view_) : nullptr;
        window->insertSubviewBelow(presenterView, dismissedLevel ? dismissedLevel : topView);
        presenterView->setFrame(window->bounds());
      }
    }
  }
  auto finish = [presenter, dismissed, chain, window, completion = std::move(completion)](bool) {
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
      const Ptr& c = *it;
      if (c->isViewLoaded()) {
        if (auto level = windowLevelView(c->view_); level && level == c->view_) {
          level->removeFromSuperview();
        }
      }
      c->endAppearanceTransition();
      c->presenting_.reset();
      c->presented_.reset();
    }
    presenter->presented_.reset();
    if (window) {
      presenter->endAppearanceTransition();
    }
    dismissed->beingDismissed_ = false;
    presenter->transitioning_ = false;
    if (completion) {
      completion();
    }
    for (const auto& waiter : std::exchange(presenter->dismissalWaiters_, {})) {
      waiter();
    }
  };
  if (!run) {
    finish(true);
    return;
  }
  // The leaving screen's keyboard goes down with it, not drawn over the screen it uncovers.
  topView->endEditing();
  if (top->transitionStyle_ == ModalTransitionStyle::CrossDissolve) {
    ViewAnimation::animateWithDuration(
        kPresentationDuration, 0, 0, [&] { topView->setAlpha(0); },
        [topView, finish](bool f) {
          finish(f);
          topView->setAlpha(1);
        });
  } else {
    const Rect start = topView->frame();
    ViewAnimation::animateWithDuration(
        kPresentationDuration, 0, ViewAnimationOptionCurveEaseInOut,
        [&] { topView->setFrame(start.offsetBy(0, start.height())); },
        [topView, start, finish](bool f) {
          finish(f);
          topView->setFrame(start);
        });
  }
}

void ViewController::setNeedsStatusBarAppearanceUpdate() {
  Ptr top = rootAncestor();
  while (top->presented_ && coversPresenter(top->presented_->presentationStyle_)) {
    top = top->presented_;
  }
  StatusBar::shared().setStyle(top->preferredStatusBarStyle(), false);
  StatusBar::shared().setHidden(top->prefersStatusBarHidden(), top->preferredStatusBarUpdateAnimation());
}

}  // namespace ui
