#include "Platform/UI/Views/View.h"

#include "Platform/UI/Drawing/DrawingContext.h"
#include "Platform/UI/Gestures/GestureRecognizer.h"
#include "Platform/UI/Input/Keyboard.h"
#include "Platform/UI/Drawing/ImageContext.h"
#include "Platform/UI/Views/FrameScheduler.h"
#include "Platform/UI/Views/ViewRenderer.h"
#include "Platform/UI/Views/Window.h"

#include <algorithm>

namespace ui {

View::View() : layer_(std::make_shared<Layer>()) {}

View::View(const Rect& frame) : View() { layer_->setFrame(frame); }

View::~View() {
  for (const auto& sub : subviews_) {
    sub->superview_.reset();
  }
}

void View::setFrame(const Rect& frame) {
  const Size oldSize = bounds().size;
  layer_->setFrame(frame);
  boundsSizeChanged(oldSize);
}

void View::setBounds(const Rect& b) {
  const Size oldSize = bounds().size;
  layer_->setBounds(b);
  boundsSizeChanged(oldSize);
}

void View::boundsSizeChanged(const Size& oldSize) {
  const Size newSize = bounds().size;
  if (oldSize == newSize) {
    return;
  }
  if (autoresizesSubviews_) {
    resizeSubviewsWithOldSize(oldSize);
  }
  setNeedsLayout();
  if (contentMode_ == ContentMode::Redraw) {
    setNeedsDisplay();
  }
}

void View::resizeSubviewsWithOldSize(const Size& oldSize) {
  const Size newSize = bounds().size;
  const auto subs = subviews_;
  for (const auto& sub : subs) {
    sub->autoresizeWithOldSuperviewSize(oldSize, newSize);
  }
}

namespace {
// Shares a change of the superview's length among the flexible parts of one axis, in proportion to their
// current lengths (evenly when they are all zero).
void distribute(double delta, bool flexLead, bool flexSize, bool flexTrail, double& lead, double& size, double& trail) {
  const int count = int(flexLead) + int(flexSize) + int(flexTrail);
  if (count == 0 || delta == 0) {
    return;
  }
  const double total = (flexLead ? lead : 0) + (flexSize ? size : 0) + (flexTrail ? trail : 0);
  const auto share = [&](double part) { return total != 0 ? delta * part / total : delta / count; };
  const double dLead = flexLead ? share(lead) : 0;
  const double dSize = flexSize ? share(size) : 0;
  const double dTrail = flexTrail ? share(trail) : 0;
  lead += dLead;
  size += dSize;
  trail += dTrail;
}
}  // namespace

void View::autoresizeWithOldSuperviewSize(const Size& oldSize, const Size& newSize) {
  const unsigned m = autoresizingMask_;
  if ((m & 0x3Fu) == 0) {
    return;
  }
  Rect f = frame();
  double left = f.origin.x;
  double width = f.size.width;
  double right = oldSize.width - f.origin.x - f.size.width;
  double top = f.origin.y;
  double height = f.size.height;
  double bottom = oldSize.height - f.origin.y - f.size.height;
  distribute(newSize.width - oldSize.width, (m & AutoresizingFlexibleLeftMargin) != 0,
             (m & AutoresizingFlexibleWidth) != 0, (m & AutoresizingFlexibleRightMargin) != 0, left, width, right);
  distribute(newSize.height - oldSize.height, (m & AutoresizingFlexibleTopMargin) != 0,
             (m & AutoresizingFlexibleHeight) != 0, (m & AutoresizingFlexibleBottomMargin) != 0, top, height, bottom);
  setFrame({left, top, width, height});
}

void View::setBackgroundColor(std::optional<Color> color) { layer_->setBackgroundColor(std::move(color)); }

void View::setContentMode(ContentMode mode) {
  if (mode != contentMode_) {
    contentMode_ = mode;
    layer_->setNeedsDisplay();
  }
}

Color View::tintColor() const {
  Color tint = defaultTintColor();
  for (const View* v = this; v != nullptr; v = v->superview_.lock().get()) {
    if (v->tint_) {
      tint = *v->tint_;
      break;
    }
  }
  if (tintAdjustmentMode() != TintAdjustmentMode::Dimmed || tint.isPattern()) {
    return tint;
  }
  // Same lightness, no hue: the accent recedes while something above it has the user's attention.
  const double luma = 0.299 * tint.redComponent() + 0.587 * tint.greenComponent() + 0.114 * tint.blueComponent();
  return Color::colorWithWhite(luma, tint.alpha());
}

void View::setTintColor(std::optional<Color> color) {
  tint_ = std::move(color);
  notifyTintChange();
}

TintAdjustmentMode View::tintAdjustmentMode() const {
  for (const View* v = this; v != nullptr; v = v->superview_.lock().get()) {
    if (v->tintAdjustment_ != TintAdjustmentMode::Automatic) {
      return v->tintAdjustment_;
    }
  }
  return TintAdjustmentMode::Normal;
}

void View::setTintAdjustmentMode(TintAdjustmentMode mode) {
  if (mode != tintAdjustment_) {
    tintAdjustment_ = mode;
    notifyTintChange();
  }
}

void View::notifyTintChange() {
  std::vector<View*> stack{this};
  while (!stack.empty()) {
    View* v = stack.back();
    stack.pop_back();
    v->tintColorDidChange();
    for (const auto& s : v->subviews_) {
      stack.push_back(s.get());
    }
  }
}

void View::addMaskWithImage(const Image::Ptr& stretchable) {
  if (!stretchable) {
    return;
  }
  auto mask = Layer::layer();
  mask->setContents(stretchable);
  const Size s = stretchable->size();
  const EdgeInsets& c = stretchable->capInsets();
  if (s.width > 0 && s.height > 0) {
    mask->setContentsCenter({c.left / s.width, c.top / s.height, (s.width - c.left - c.right) / s.width,
                             (s.height - c.top - c.bottom) / s.height});
  }
  const Rect f = frame();
  mask->setFrame({0, 0, f.size.width, f.size.height});
  layer_->setMask(mask);
  layer_->setMasksToBounds(true);
}

View::Ptr View::viewWithTag(int tag) {
  if (tag_ == tag) {
    return sharedView();
  }
  for (const auto& sub : subviews_) {
    if (auto found = sub->viewWithTag(tag)) {
      return found;
    }
  }
  return nullptr;
}

const View* View::rootView() const {
  const View* v = this;
  while (auto parent = v->superview_.lock()) {
    v = parent.get();
  }
  return v;
}

std::shared_ptr<Window> View::window() const {
  const View* root = rootView();
  if (!root->isWindow_) {
    return nullptr;
  }
  // Empty while the window itself is being destroyed.
  return std::static_pointer_cast<Window>(const_cast<View*>(root)->weak_from_this().lock());
}

bool View::isDescendantOfView(const View* view) const {
  for (const View* v = this; v != nullptr; v = v->superview_.lock().get()) {
    if (v == view) {
      return true;
    }
  }
  return false;
}

void View::addSubview(const Ptr& view) { insertSubview(view, subviews_.size()); }

void View::insertSubview(const Ptr& view, std::size_t index) {
  // A view cannot hold itself or one of its ancestors.
  if (!view || isDescendantOfView(view.get())) {
    return;
  }
  auto oldSuper = view->superview_.lock();
  if (oldSuper.get() == this) {
    auto it = std::find(subviews_.begin(), subviews_.end(), view);
    const auto pos = std::size_t(it - subviews_.begin());
    subviews_.erase(it);
    if (pos < index) {
      --index;
    }
    subviews_.insert(subviews_.begin() + std::ptrdiff_t(std::min(index, subviews_.size())), view);
    view->layer_->setNeedsDisplay();
    return;
  }
  const auto oldWindow = view->window();
  const auto newWindow = window();
  const Ptr self = sharedView();
  view->willMoveToSuperview(self);
  if (oldWindow != newWindow) {
    view->moveToWindow(oldWindow, newWindow);
  }
  if (oldSuper) {
    oldSuper->willRemoveSubview(view);
    auto& list = oldSuper->subviews_;
    list.erase(std::remove(list.begin(), list.end(), view), list.end());
    oldSuper->setNeedsLayout();
  }
  subviews_.insert(subviews_.begin() + std::ptrdiff_t(std::min(index, subviews_.size())), view);
  view->superview_ = self;
  view->layer_->setDelegateView(view);
  // A view that moves within the window lies among others it did not: its place is drawn again.
  view->layer_->setNeedsDisplay();
  view->didMoveToSuperview();
  if (oldWindow != newWindow) {
    std::vector<View*> stack{view.get()};
    while (!stack.empty()) {
      View* v = stack.back();
      stack.pop_back();
      v->didMoveToWindow();
      if (auto observer = v->layoutObserver_.lock()) {
        observer->viewDidMoveToWindow(*v, v->window() != nullptr);
      }
      for (const auto& s : v->subviews_) {
        stack.push_back(s.get());
      }
    }
  }
  didAddSubview(view);
  view->notifyTintChange();
  view->setNeedsLayout();
  setNeedsLayout();
}

void View::endEditing() { endEditingIn(window()); }

void View::endEditingIn(const std::shared_ptr<Window>& window) {
  if (!window) {
    return;
  }
  if (auto fr = window->firstResponder()) {
    if (auto frView = std::dynamic_pointer_cast<View>(fr); frView && frView->isDescendantOfView(this)) {
      // Resigning ends an input's editing and puts its keyboard away; one that refuses loses the status anyway.
      if (!frView->resignFirstResponder() || window->firstResponder() == fr) {
        window->setFirstResponder({});
        Keyboard::shared().resigned(fr.get());
      }
    }
  }
}

void View::moveToWindow(const std::shared_ptr<Window>& oldWindow, const std::shared_ptr<Window>& newWindow) {
  // A first responder that leaves its window gives up that status.
  endEditingIn(oldWindow);
  std::vector<View*> stack{this};
  while (!stack.empty()) {
    View* v = stack.back();
    stack.pop_back();
    v->willMoveToWindow(newWindow);
    if (auto observer = v->layoutObserver_.lock()) {
      observer->viewWillMoveToWindow(*v, newWindow != nullptr);
    }
    for (const auto& s : v->subviews_) {
      stack.push_back(s.get());
    }
  }
}

void View::insertSubviewAbove(const Ptr& view, const Ptr& sibling) {
  auto it = std::find(subviews_.begin(), subviews_.end(), sibling);
  insertSubview(view, it == subviews_.end() ? subviews_.size() : std::size_t(it - subviews_.begin()) + 1);
}

void View::insertSubviewBelow(const Ptr& view, const Ptr& sibling) {
  auto it = std::find(subviews_.begin(), subviews_.end(), sibling);
  insertSubview(view, it == subviews_.end() ? subviews_.size() : std::size_t(it - subviews_.begin()));
}

void View::bringSubviewToFront(const Ptr& view) {
  auto it = std::find(subviews_.begin(), subviews_.end(), view);
  if (it != subviews_.end()) {
    std::rotate(it, it + 1, subviews_.end());
    view->layer_->setNeedsDisplay();
  }
}

void View::sendSubviewToBack(const Ptr& view) {
  auto it = std::find(subviews_.begin(), subviews_.end(), view);
  if (it != subviews_.end()) {
    std::rotate(subviews_.begin(), it, it + 1);
    view->layer_->setNeedsDisplay();
  }
}

void View::exchangeSubviewAtIndex(std::size_t first, std::size_t second) {
  if (first < subviews_.size() && second < subviews_.size()) {
    std::swap(subviews_[first], subviews_[second]);
    subviews_[first]->layer_->setNeedsDisplay();
    subviews_[second]->layer_->setNeedsDisplay();
  }
}

void View::removeFromSuperview() { detachFromSuperview(true); }

void View::detachFromSuperview(bool notify) {
  auto parent = superview_.lock();
  if (!parent) {
    return;
  }
  const Ptr self = sharedView();  // keeps this view alive through the notifications
  const auto oldWindow = window();
  willMoveToSuperview(nullptr);
  if (oldWindow) {
    moveToWindow(oldWindow, nullptr);
  }
  parent->willRemoveSubview(self);
  auto& list = parent->subviews_;
  list.erase(std::remove(list.begin(), list.end(), self), list.end());
  superview_.reset();
  FrameScheduler::setNeedsFrame();
  didMoveToSuperview();
  if (oldWindow && notify) {
    std::vector<View*> stack{this};
    while (!stack.empty()) {
      View* v = stack.back();
      stack.pop_back();
      v->didMoveToWindow();
      if (auto observer = v->layoutObserver_.lock()) {
        observer->viewDidMoveToWindow(*v, v->window() != nullptr);
      }
      for (const auto& s : v->subviews_) {
        stack.push_back(s.get());
      }
    }
  }
  parent->setNeedsLayout();
}

void View::setNeedsLayout() {
  FrameScheduler::setNeedsFrame();
  if (needsLayout_) {
    return;
  }
  needsLayout_ = true;
  scheduleLayout();
}

void View::scheduleLayout() {
  if (auto w = window()) {
    w->scheduleLayoutPass();
  }
}

void View::layoutIfNeeded() {
  View* top = this;
  while (auto parent = top->superview_.lock()) {
    if (!parent->needsLayout_) {
      break;
    }
    top = parent.get();
  }
  const Ptr keep = top->sharedView();
  top->layoutBelow();
}

void View::layoutBelow() {
  if (needsLayout_) {
    needsLayout_ = false;
    auto observer = layoutObserver_.lock();
    if (observer) {
      observer->viewWillLayoutSubviews(*this);
    }
    layoutSubviews();
    if (observer) {
      observer->viewDidLayoutSubviews(*this);
    }
  }
  // Layout code may add or remove views; walk a copy.
  const auto subs = subviews_;
  for (const auto& sub : subs) {
    sub->layoutBelow();
  }
}

Size View::sizeThatFits(const Size&) const { return bounds().size; }

void View::sizeToFit() {
  const Rect f = frame();
  const Size s = sizeThatFits(bounds().size);
  setFrame({f.origin, s});
}

void View::setNeedsDisplay() {
  contentValid_ = false;
  FrameScheduler::setNeedsFrame();
}

Image::Ptr View::snapshotImage(double scale) {
  const Rect b = bounds();
  ImageContext ctx(b.size, false, scale);
  renderInContext(ctx.context());
  return ctx.image();
}

void View::renderInContext(DrawingContext& ctx) {
  layoutIfNeeded();
  QPainter& p = ctx.painter();
  p.save();
  const Rect& b = bounds();
  p.translate(-b.origin.x, -b.origin.y);
  ViewRenderer::prepare(*this);
  ViewRenderer::drawViewBody(p, *this, ctx.deviceScale());
  p.restore();
}

AffineTransform View::transformToRoot() const {
  AffineTransform t;
  for (const View* v = this; v != nullptr;) {
    auto parent = v->superview_.lock();
    if (!parent) {
      break;
    }
    t = t.concat(v->layer_->transformToSuperlayer());
    v = parent.get();
  }
  return t;
}

Point View::convertPointToView(const Point& p, const View* view) const {
  const Point inRoot = transformToRoot().apply(p);
  return view ? view->transformToRoot().inverted().apply(inRoot) : inRoot;
}

Point View::convertPointFromView(const Point& p, const View* view) const {
  const Point inRoot = view ? view->transformToRoot().apply(p) : p;
  return transformToRoot().inverted().apply(inRoot);
}

Rect View::convertRectToView(const Rect& r, const View* view) const {
  AffineTransform t = transformToRoot();
  if (view) {
    t = t.concat(view->transformToRoot().inverted());
  }
  return t.apply(r);
}

Rect View::convertRectFromView(const Rect& r, const View* view) const {
  AffineTransform t = view ? view->transformToRoot() : AffineTransform::identity();
  t = t.concat(transformToRoot().inverted());
  return t.apply(r);
}

bool View::pointInside(const Point& p, const Event*) const { return bounds().contains(p); }

View::Ptr View::hitTest(const Point& p, const Event* event) {
  if (isHidden() || !userInteractionEnabled_ || alpha() < 0.01 || !pointInside(p, event)) {
    return nullptr;
  }
  for (auto it = subviews_.rbegin(); it != subviews_.rend(); ++it) {
    const auto& sub = *it;
    const AffineTransform toSuper = sub->layer_->transformToSuperlayer();
    // A view squashed to nothing (scale 0) covers no point.
    if (!toSuper.isInvertible()) {
      continue;
    }
    const Point local = toSuper.inverted().apply(p);
    if (auto hit = sub->hitTest(local, event)) {
      return hit;
    }
  }
  return sharedView();
}

void View::addGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer) {
  if (!recognizer) {
    return;
  }
  if (auto old = recognizer->view(); old && old.get() != this) {
    old->removeGestureRecognizer(recognizer);
  }
  if (std::find(recognizers_.begin(), recognizers_.end(), recognizer) != recognizers_.end()) {
    return;
  }
  recognizers_.push_back(recognizer);
  recognizer->view_ = sharedView();
  recognizer->didMoveToView(sharedView());
}

void View::removeGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer) {
  auto it = std::find(recognizers_.begin(), recognizers_.end(), recognizer);
  if (it == recognizers_.end()) {
    return;
  }
  recognizers_.erase(it);
  recognizer->view_.reset();
  recognizer->didMoveToView(nullptr);
}

std::shared_ptr<Responder> View::nextResponder() const {
  if (auto c = controller_.lock()) {
    return c;
  }
  return superview_.lock();
}

}  // namespace ui
