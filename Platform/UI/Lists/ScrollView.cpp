/*
 * Scrolls by moving the origin of the view's bounds, and zooms by scaling a view the delegate
 * names. Gesture callbacks become drag and zoom steps, while a released drag, an animated setter
 * or a zoom starts a motion that tick advances on the main run loop until finishMotion reports its
 * end. One motion exists at a time, and a generation counter makes steps posted for a replaced one
 * do nothing. Offset changes made here pass through applyOffset, which tells the subclass, the
 * observers and the delegate in turn, so callers must expect state to change under them.
 */
#include "Platform/UI/Lists/ScrollView.h"

#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/UI/Animation/Animator.h"
#include "Platform/UI/Gestures/PanGestureRecognizer.h"
#include "Platform/UI/Gestures/PinchGestureRecognizer.h"
#include "Platform/UI/Views/Window.h"

#include <algorithm>
#include <cmath>

namespace ui {

namespace {

// The kind selects the curve, whether a step moves the offset, the inset or also the scale, and
// which end call the delegate gets. An inset motion ends without one.
enum MotionKind { kAnimation = 0, kDeceleration = 1, kInset = 2, kZoom = 3 };

// Returns b itself at the end, because a + (b - a) may miss it by a rounding error and the setters
// compare values exactly.
double lerp(double a, double b, double t) { return t >= 1 ? b : a + (b - a) * t; }

double easeInOut(double t) { return t < 0.5 ? 4 * t * t * t : 1 - std::pow(-2 * t + 2, 3) / 2; }
double easeOut(double t) { return 1 - std::pow(1 - t, 3); }

// Rubber band: past an edge the content moves half as far as the finger.
double resist(double v, double lo, double hi) {
  // With a lower limit of 0, a raw position of -40 is shown at -20.
  if (v < lo) {
    return lo + (v - lo) / 2;
  }
  if (v > hi) {
    return hi + (v - hi) / 2;
  }
  return v;
}
// The inverse of resist: content shown at -20 maps back to -40. It lets a new drag take hold of
// content that is past an edge without a jump.
double unresist(double v, double lo, double hi) {
  if (v < lo) {
    return lo + (v - lo) * 2;
  }
  if (v > hi) {
    return hi + (v - hi) * 2;
  }
  return v;
}

}  // namespace

// One running animation, with its duration in seconds. The inset pair is used by inset motions,
// the offset and scale pairs by the others.
struct ScrollView::Motion {
  int kind = kAnimation;
  double start = 0;
  double duration = 0;
  Point fromOffset;
  Point toOffset;
  EdgeInsets fromInset;
  EdgeInsets toInset;
  double fromScale = 1;
  double toScale = 1;
  // Per-millisecond decay of a fling; the curve reaches the target exactly at the end.
  double decay = 0;
};

ScrollView::ScrollView() : ScrollView(Rect()) {}

ScrollView::ScrollView(const Rect& frame) : View(frame) { setClipsToBounds(true); }

// Defined in this file because the pointer owning the Motion needs the complete type to delete it.
ScrollView::~ScrollView() = default;

// Observers hear of real changes only. The offset is left alone, even if the content shrinks
// beneath it; a caller that needs it inside the new limits sets it.
void ScrollView::setContentSize(const Size& size) {
  if (size == contentSize_) {
    return;
  }
  contentSize_ = size;
  notifyObservers(QStringLiteral("contentSize"));
}

// Setting the offset at once ends a scroll or zoom in flight without the delegate's end call, but
// lets an inset animation run on.
void ScrollView::setContentOffset(const Point& offset) {
  if (motion_ && motion_->kind != kInset) {
    motion_.reset();
    decelerating_ = false;
  }
  // Moved under a finger (a list that grew above it keeps its row in place): the finger goes on from here.
  if (tracking_) dragStart_ = dragStart_ + (offset - contentOffset());
  applyOffset(offset);
}

void ScrollView::setContentOffset(const Point& offset, bool animated) {
  if (!animated) {
    setContentOffset(offset);
    return;
  }
  // The new motion replaces any fling, and finishMotion clears this flag for a fling only, so it
  // has to be cleared here.
  decelerating_ = false;
  startMotion(offset, ScrollAnimationDuration, kAnimation);
}

void ScrollView::setContentInset(const EdgeInsets& insets) {
  // Set at once means set for good: an inset animation still running would overwrite it on its next frame.
  if (motion_ && motion_->kind == kInset) {
    motion_.reset();
    ++motionGeneration_;
  }
  applyInset(insets);
}

// Where the inset will settle. Code that adjusts the inset should start from this value, since the
// current one may be halfway through an animation.
EdgeInsets ScrollView::targetContentInset() const {
  return motion_ && motion_->kind == kInset ? motion_->toInset : contentInset_;
}

void ScrollView::applyInset(const EdgeInsets& insets) {
  if (insets == contentInset_) {
    return;
  }
  contentInset_ = insets;
  notifyObservers(QStringLiteral("contentInset"));
}

// Animates the inset only while no scroll or zoom holds the single motion slot; during one, the
// new inset is applied at once.
void ScrollView::setContentInset(const EdgeInsets& insets, bool animated) {
  if (!animated) {
    setContentInset(insets);
    return;
  }
  auto m = std::make_unique<Motion>();
  m->kind = kInset;
  m->start = fnd::Clock::now();
  m->duration = Animator::shared().completesImmediately() ? 0 : ScrollAnimationDuration;
  m->fromInset = contentInset_;
  m->toInset = insets;
  // An inset change does not interrupt a scroll in flight: it waits behind it as its own motion.
  if (motion_ && motion_->kind != kInset) {
    setContentInset(insets);
    return;
  }
  motion_ = std::move(m);
  const auto generation = ++motionGeneration_;
  // The posted step holds the view weakly, so it does not keep a discarded view alive and does
  // nothing after it is gone.
  std::weak_ptr<View> weak = sharedView();
  fnd::RunLoop::main().postAfter(motion_->duration > 0 ? FrameInterval : 0, [weak, generation] {
    if (auto self = std::static_pointer_cast<ScrollView>(weak.lock())) {
      self->tick(generation);
    }
  });
}

// The insets extend the range before the content's origin: a top inset of 20 gives a lowest offset
// of -20.
Point ScrollView::minimumContentOffset() const { return {-contentInset_.left, -contentInset_.top}; }

// Content 1000 high with a bottom inset of 30 in a view of 400 ends at 630. The max with the lower
// limit makes short content rest at its start: 100 in a view of 400 gives 0 and not -300. It also
// keeps the limits ordered, as std::clamp requires.
Point ScrollView::maximumContentOffset() const {
  const Point lo = minimumContentOffset();
  const Size b = bounds().size;
  return {std::max(lo.x, contentSize_.width + contentInset_.right - b.width),
          std::max(lo.y, contentSize_.height + contentInset_.bottom - b.height)};
}

Point ScrollView::clampedOffset(const Point& offset) const {
  const Point lo = minimumContentOffset();
  const Point hi = maximumContentOffset();
  return {std::clamp(offset.x, lo.x, hi.x), std::clamp(offset.y, lo.y, hi.y)};
}

// Content that fits exactly does not scroll unless the bounce flag asks for it.
bool ScrollView::canScrollVertically() const {
  return alwaysBounceVertical_ || contentSize_.height + contentInset_.top + contentInset_.bottom > bounds().height();
}

bool ScrollView::canScrollHorizontally() const {
  return alwaysBounceHorizontal_ || contentSize_.width + contentInset_.left + contentInset_.right > bounds().width();
}

// The bounds move before anyone is told, so callbacks read the new offset. An equal offset returns
// early, which also stops a callback that sets the same value from looping. No clamping happens
// here, because a rubber band has to go past the limits.
void ScrollView::applyOffset(const Point& offset) {
  Rect b = bounds();
  if (b.origin == offset) {
    return;
  }
  b.origin = offset;
  setBounds(b);
  contentOffsetDidChange();
  notifyObservers(QStringLiteral("contentOffset"));
  if (auto d = delegate()) {
    d->scrollViewDidScroll(*this);
  }
}

// Replaces the current motion with one from the present offset to the target. The scale pair
// starts out equal and the decay at zero; callers that need other values write them into motion_
// after this returns, which is in time because the first step is posted and not run here.
void ScrollView::startMotion(const Point& target, double duration, int kind) {
  auto m = std::make_unique<Motion>();
  m->kind = kind;
  m->start = fnd::Clock::now();
  // Tests that make animations finish at once get the end on the next turn of the loop.
  m->duration = Animator::shared().completesImmediately() ? 0 : duration;
  m->fromOffset = contentOffset();
  m->toOffset = target;
  m->fromScale = m->toScale = zoomScale_;
  if (motion_ && motion_->kind == kInset) {
    // Land the inset at once so the scroll owns the frames.
    applyInset(motion_->toInset);
  }
  motion_ = std::move(m);
  const auto generation = ++motionGeneration_;
  std::weak_ptr<View> weak = sharedView();
  fnd::RunLoop::main().postAfter(motion_->duration > 0 ? FrameInterval : 0, [weak, generation] {
    if (auto self = std::static_pointer_cast<ScrollView>(weak.lock())) {
      self->tick(generation);
    }
  });
}

// Runs one step. A step whose generation no longer matches belongs to a motion that was stopped or
// replaced, so it returns without touching the new one.
void ScrollView::tick(std::uint64_t generation) {
  if (!motion_ || generation != motionGeneration_) {
    return;
  }
  Motion& m = *motion_;
  // A zero duration counts as finished, which also avoids dividing by it. The clamp keeps a late
  // step from running past the target.
  const double t = m.duration <= 0 ? 1.0 : std::clamp((fnd::Clock::now() - m.start) / m.duration, 0.0, 1.0);
  double f = 0;
  switch (m.kind) {
    case kDeceleration:
      if (m.decay > 0) {
        const double totalMs = m.duration * 1000;
        // The distance covered under exponential decay, scaled so that the whole duration gives 1.
        // With a decay of 0.998 over 1000 ms, half the time already covers about 0.73 of the way.
        f = (1 - std::pow(m.decay, t * totalMs)) / (1 - std::pow(m.decay, totalMs));
      } else {
        // Without a decay this is a bounce back or a page snap, which simply slows towards its
        // target.
        f = easeOut(t);
      }
      break;
    default:
      f = easeInOut(t);
      break;
  }
  if (t >= 1) {
    f = 1;
  }
  if (m.kind == kInset) {
    applyInset(EdgeInsets(lerp(m.fromInset.top, m.toInset.top, f), lerp(m.fromInset.left, m.toInset.left, f),
                          lerp(m.fromInset.bottom, m.toInset.bottom, f), lerp(m.fromInset.right, m.toInset.right, f)));
  } else {
    if (m.kind == kZoom) {
      applyZoomScale(lerp(m.fromScale, m.toScale, f), Point());
    }
    applyOffset({lerp(m.fromOffset.x, m.toOffset.x, f), lerp(m.fromOffset.y, m.toOffset.y, f)});
  }
  // A delegate may have started another motion from inside the callbacks.
  if (!motion_ || generation != motionGeneration_) {
    return;
  }
  if (t >= 1) {
    finishMotion();
    return;
  }
  std::weak_ptr<View> weak = sharedView();
  // Steps keep the display's beat from the motion's start: a step that ran late does not put the next ones off.
  const double beats = std::round((fnd::Clock::now() - m.start) / FrameInterval) + 1;
  fnd::RunLoop::main().schedule(m.start + beats * FrameInterval, [weak, generation] {
    if (auto self = std::static_pointer_cast<ScrollView>(weak.lock())) {
      self->tick(generation);
    }
  });
}

// The motion is cleared before the delegate is told, so the delegate can start a new one from the
// end call without having it wiped out afterwards. The kind is saved first for the same reason.
void ScrollView::finishMotion() {
  const int kind = motion_->kind;
  motion_.reset();
  ++motionGeneration_;
  auto d = delegate();
  switch (kind) {
    case kDeceleration:
      decelerating_ = false;
      if (d) {
        d->scrollViewDidEndDecelerating(*this);
      }
      break;
    case kAnimation:
      if (d) {
        d->scrollViewDidEndScrollingAnimation(*this);
      }
      break;
    case kZoom:
      if (d) {
        d->scrollViewDidEndZooming(*this, zoomView(), zoomScale_);
      }
      break;
    default:
      break;
  }
}

// Ends a scroll or zoom where it stands, without any end call to the delegate. An inset animation
// is left running.
void ScrollView::stopScrolling() {
  if (motion_ && motion_->kind != kInset) {
    motion_.reset();
    ++motionGeneration_;
    decelerating_ = false;
  }
}

// Stops moving content in place. If it was caught past an edge and neither a drag nor a pinch
// holds it, it is sent back inside, as no release would follow to do so.
void ScrollView::catchScrolling() {
  if (!motion_ || motion_->kind == kInset) return;
  stopScrolling();
  const Point inside = clampedOffset(contentOffset());
  if (inside != contentOffset() && !tracking_ && !zooming_) {
    setContentOffset(inside, true);
  }
}

// Prepares a drag but does not announce one: tracking_ is set here, while dragging_ waits for the
// first step that really moves the content.
void ScrollView::beginDragging() {
  if (!scrollEnabled_) {
    return;
  }
  stopScrolling();
  tracking_ = true;
  lockedAxis_ = 0;
  fingerTotal_ = Point();
  const Point lo = minimumContentOffset();
  const Point hi = maximumContentOffset();
  const Point now = contentOffset();
  // dragStart_ is kept in raw coordinates, before the rubber band. Content shown 20 past the top
  // is stored as 40 past, so applying the band again gives the same place and the content does not
  // jump.
  dragStart_ = {unresist(now.x, lo.x, hi.x), unresist(now.y, lo.y, hi.y)};
  willBeginDragging();
}

// Takes the finger's movement since the previous call, not since the start; the total is built up
// in fingerTotal_. Starts a drag itself if none is being tracked.
void ScrollView::dragBy(const Point& fingerTranslation) {
  if (!scrollEnabled_) {
    return;
  }
  if (!tracking_) {
    beginDragging();
  }
  Point t = fingerTranslation;
  if (!canScrollHorizontally()) {
    t.x = 0;
  }
  if (!canScrollVertically()) {
    t.y = 0;
  }
  if (directionalLock_) {
    if (lockedAxis_ == 0 && (t.x != 0 || t.y != 0)) {
      // The first step that moves picks the axis for the whole drag, 1 for horizontal and 2 for
      // vertical. A step of (3, 5) locks to vertical, and so does a tie.
      lockedAxis_ = std::abs(t.x) > std::abs(t.y) ? 1 : 2;
    }
    if (lockedAxis_ == 1) {
      t.y = 0;
    } else if (lockedAxis_ == 2) {
      t.x = 0;
    }
  }
  if (t.x == 0 && t.y == 0) {
    return;
  }
  // Reached only by a step that survived the axis filters, so a touch on content that cannot
  // scroll neither dismisses the keyboard nor reports a drag. It runs once per drag.
  if (!dragging_) {
    dragging_ = true;
    if (keyboardDismissMode_ != ScrollViewKeyboardDismissMode::None) {
      if (auto w = window()) {
        if (auto responder = w->firstResponder()) {
          responder->resignFirstResponder();
        }
      }
    }
    if (auto d = delegate()) {
      d->scrollViewWillBeginDragging(*this);
    }
  }
  fingerTotal_ = fingerTotal_ + t;
  // Worked out from the drag's start and the total, not from the offset shown, because the band
  // changes the rate at the edge. From 0, 40 down shows -20, and 40 back up lands on 0 again. The
  // offset moves against the finger, hence the minus.
  const Point raw = dragStart_ - fingerTotal_;
  const Point lo = minimumContentOffset();
  const Point hi = maximumContentOffset();
  Point next;
  if (bounces_) {
    next = {resist(raw.x, lo.x, hi.x), resist(raw.y, lo.y, hi.y)};
  } else {
    next = clampedOffset(raw);
  }
  const Point current = contentOffset();
  // An axis without movement in this step keeps its present offset and is not pulled to a
  // recomputed place.
  if (t.x == 0) {
    next.x = current.x;
  }
  if (t.y == 0) {
    next.y = current.y;
  }
  applyOffset(next);
}

Point ScrollView::projectedOffset(const Point& velocity) const {
  const Point o = contentOffset();
  return {o.x + decelerationDistance(velocity.x, decelerationRate_),
          o.y + decelerationDistance(velocity.y, decelerationRate_)};
}

// Both axes are taken from the present offset, so a hard fling still turns a single page.
Point ScrollView::pagedTarget(const Point& target, const Point& velocity) const {
  const Size page = bounds().size;
  const Point o = contentOffset();
  auto axis = [](double offset, double v, double pageLength) {
    if (pageLength <= 0) {
      return offset;
    }
    const double p = offset / pageLength;
    double index = 0;
    // With pages of 100 and an offset of 130, a forward velocity goes to 200, a backward one to
    // 100, and none to the nearest page, 100. From exactly 200, forward gives 300 and backward
    // 100.
    if (v > 1e-6) {
      index = std::floor(p) + 1;
    } else if (v < -1e-6) {
      index = std::ceil(p) - 1;
    } else {
      index = std::round(p);
    }
    return index * pageLength;
  };
  Point result = target;
  result.x = axis(o.x, velocity.x, page.width);
  result.y = axis(o.y, velocity.y, page.height);
  return result;
}

// Finishes a drag and picks where the content settles. A touch that never moved the content ends
// silently, since no drag was announced for it.
void ScrollView::endDragging(const Point& velocity) {
  if (!tracking_) {
    return;
  }
  tracking_ = false;
  if (!dragging_) {
    return;
  }
  Point v = velocity;
  // Speed on an axis that cannot scroll, or that the lock excluded, must not carry into the fling.
  if (!canScrollHorizontally() || lockedAxis_ == 2) {
    v.x = 0;
  }
  if (!canScrollVertically() || lockedAxis_ == 1) {
    v.y = 0;
  }
  Point target = pagingEnabled_ ? pagedTarget(projectedOffset(v), v) : projectedOffset(v);
  target = clampedOffset(target);
  auto d = delegate();
  if (d) {
    d->scrollViewWillEndDragging(*this, v, &target);
    // The delegate may have rewritten the target through the pointer, so it is clamped again to
    // stay within the limits.
    target = clampedOffset(target);
  }
  // Cleared before the next call, so the delegate already sees the drag as over.
  dragging_ = false;
  const Point from = contentOffset();
  const bool decelerate = target != from;
  if (d) {
    d->scrollViewDidEndDragging(*this, decelerate);
  }
  if (!decelerate || motion_) {
    return;  // the delegate may have started its own animation
  }
  decelerating_ = true;
  if (d) {
    d->scrollViewWillBeginDecelerating(*this);
  }
  // The length of a fling follows how long its speed takes to decay to a crawl; a settle without speed (a
  // bounce back or a page snap) takes a fixed short time.
  const double speed = std::hypot(v.x, v.y);
  double duration = 0.3;
  double decay = 0;
  if (speed > 10 && !pagingEnabled_) {
    // Solves for the time at which the speed has decayed to 10. At 1000 with a rate of 0.998 that
    // is ln(0.01) / ln(0.998), about 2300 ms or 2.3 s. The limits keep a weak fling visible and a
    // strong one from lasting too long.
    duration = std::clamp(std::log(10 / speed) / std::log(decelerationRate_) / 1000, 0.25, 3.0);
    decay = decelerationRate_;
  } else if (pagingEnabled_) {
    duration = 0.35;
  }
  startMotion(target, duration, kDeceleration);
  // Set after startMotion, which builds a fresh motion with no decay.
  motion_->decay = decay;
}

void ScrollView::flick(const Point& fingerTranslation, const Point& velocity) {
  beginDragging();
  dragBy(fingerTranslation);
  endDragging(velocity);
}

// Returns false when the feature is off or the delegate refuses. The horizontal offset is kept.
bool ScrollView::scrollToTop() {
  if (!scrollsToTop_) {
    return false;
  }
  auto d = delegate();
  if (d && !d->scrollViewShouldScrollToTop(*this)) {
    return false;
  }
  const Point top{contentOffset().x, -contentInset_.top};
  setContentOffset(top, true);
  // Told once the animation lands.
  std::weak_ptr<View> weak = sharedView();
  fnd::RunLoop::main().postAfter(ScrollAnimationDuration + FrameInterval, [weak] {
    if (auto self = std::static_pointer_cast<ScrollView>(weak.lock())) {
      if (auto dd = self->delegate()) {
        dd->scrollViewDidScrollToTop(*self);
      }
    }
  });
  return true;
}

// Moves as little as needed; a rectangle already in view leaves its axis alone.
void ScrollView::scrollRectToVisible(const Rect& rect, bool animated) {
  const Rect b = bounds();
  Point o = b.origin;
  if (rect.minY() < b.minY()) {
    o.y = rect.minY();
  } else if (rect.maxY() > b.maxY()) {
    // In a view showing 0 to 400, a rectangle from 300 to 450 gives 50, which just uncovers its
    // end. One from 300 to 900 is too tall and gives 300, so its start is shown and not its end.
    o.y = std::min(rect.minY(), rect.maxY() - b.height());
  }
  if (rect.minX() < b.minX()) {
    o.x = rect.minX();
  } else if (rect.maxX() > b.maxX()) {
    o.x = std::min(rect.minX(), rect.maxX() - b.width());
  }
  setContentOffset(clampedOffset(o), animated);
}

// Asked anew at each use. Null, from a missing delegate or from its answer, means there is nothing
// to zoom.
View::Ptr ScrollView::zoomView() {
  auto d = delegate();
  return d ? d->viewForZoomingInScrollView(*this) : nullptr;
}

// Scales the view and resizes the content to match, but leaves the offset to the caller. A view of
// 200 by 100 at scale 2 gets its centre at (200, 100) and a content size of 400 by 200, which
// keeps its corner at the content's origin. A scale of zero or less is refused, as zoomScale_ is
// later used as a divisor.
void ScrollView::applyZoomScale(double scale, const Point& anchorInBounds) {
  auto view = zoomView();
  if (!view || scale <= 0) {
    return;
  }
  zoomScale_ = scale;
  const Size s = view->bounds().size;
  view->setTransform(AffineTransform::makeScale(scale, scale));
  view->setCenter({s.width * scale / 2, s.height * scale / 2});
  setContentSize({s.width * scale, s.height * scale});
  if (auto d = delegate()) {
    d->scrollViewDidZoom(*this);
  }
}

void ScrollView::setZoomScale(double scale) { setZoomScale(scale, false); }

void ScrollView::setZoomScale(double scale, bool animated) {
  if (!zoomView()) {
    return;
  }
  const double target = std::clamp(scale, minimumZoomScale_, maximumZoomScale_);
  const Size b = bounds().size;
  const Point centre{contentOffset().x + b.width / 2, contentOffset().y + b.height / 2};
  const double ratio = target / zoomScale_;
  // Keeps the point at the middle of the view in the middle. At scale 1 and offset 0 in a view 400
  // wide the middle is 200; at scale 2 it lies at 400, so the offset becomes 200.
  const Point offset{centre.x * ratio - b.width / 2, centre.y * ratio - b.height / 2};
  if (!animated) {
    applyZoomScale(target, Point());
    applyOffset(clampedOffset(offset));
    return;
  }
  const double startScale = zoomScale_;
  // Clamp against the content size the target scale will have.
  applyZoomScale(target, Point());
  const Point end = clampedOffset(offset);
  // Puts the present scale back so the animation starts from it. The delegate's zoom call is made
  // for both of these changes.
  applyZoomScale(startScale, Point());
  startMotion(end, ScrollAnimationDuration, kZoom);
  motion_->fromScale = startScale;
  motion_->toScale = target;
}

// The rectangle is in the zoomed view's unscaled coordinates.
void ScrollView::zoomToRect(const Rect& rect, bool animated) {
  if (!zoomView() || rect.width() <= 0 || rect.height() <= 0) {
    return;
  }
  const Size b = bounds().size;
  const double target =
      std::clamp(std::min(b.width / rect.width(), b.height / rect.height()), minimumZoomScale_, maximumZoomScale_);
  const Point offset{rect.midX() * target - b.width / 2, rect.midY() * target - b.height / 2};
  const double startScale = zoomScale_;
  applyZoomScale(target, Point());
  const Point end = clampedOffset(offset);
  if (!animated) {
    applyOffset(end);
    if (auto d = delegate()) {
      d->scrollViewDidEndZooming(*this, zoomView(), zoomScale_);
    }
    return;
  }
  applyZoomScale(startScale, Point());
  startMotion(end, ScrollAnimationDuration, kZoom);
  motion_->fromScale = startScale;
  motion_->toScale = target;
}

// Sets zooming_ only if there is a view to zoom, which zoomBy checks after calling this. The scale
// is remembered because a pinch reports its own relative to its start.
void ScrollView::beginZooming() {
  auto view = zoomView();
  if (!view) {
    return;
  }
  stopScrolling();
  zooming_ = true;
  pinchStartScale_ = zoomScale_;
  if (auto d = delegate()) {
    d->scrollViewWillBeginZooming(*this, view);
  }
}

void ScrollView::zoomBy(double pinchScale, const Point& anchorInBounds) {
  if (!zooming_) {
    beginZooming();
    if (!zooming_) {
      return;
    }
  }
  double scale = pinchStartScale_ * pinchScale;
  if (!bouncesZoom_) {
    scale = std::clamp(scale, minimumZoomScale_, maximumZoomScale_);
  }
  // The content point under the fingers stays under them.
  const Point offset = contentOffset();
  // Must be taken before applyZoomScale overwrites the old scale. With an offset of 100 and the
  // anchor at 50, the content point is 150; doubling the scale moves it to 300, so the new offset
  // is 250.
  const double ratio = scale / zoomScale_;
  const Point contentPoint{offset.x + anchorInBounds.x, offset.y + anchorInBounds.y};
  applyZoomScale(scale, anchorInBounds);
  applyOffset({contentPoint.x * ratio - anchorInBounds.x, contentPoint.y * ratio - anchorInBounds.y});
}

// A scale outside the limits is animated back to the nearest one: 0.8 with a minimum of 1 returns
// to 1. Otherwise the offset is brought inside its limits at once and the delegate is told here.
void ScrollView::endZooming() {
  if (!zooming_) {
    return;
  }
  zooming_ = false;
  const double settled = std::clamp(zoomScale_, minimumZoomScale_, maximumZoomScale_);
  if (settled != zoomScale_) {
    setZoomScale(settled, true);  // the bounce back ends with the end-zooming call
    return;
  }
  if (contentOffset() != clampedOffset(contentOffset())) {
    applyOffset(clampedOffset(contentOffset()));
  }
  if (auto d = delegate()) {
    d->scrollViewDidEndZooming(*this, zoomView(), zoomScale_);
  }
}

// Made once and kept. The view owns the recognizer, so the callback holds the view weakly; a
// strong pointer would keep both alive forever.
std::shared_ptr<PanGestureRecognizer> ScrollView::panGestureRecognizer() {
  if (!pan_) {
    std::weak_ptr<View> weak = sharedView();
    pan_ = std::make_shared<PanGestureRecognizer>([weak](GestureRecognizer& recognizer) {
      if (auto self = std::static_pointer_cast<ScrollView>(weak.lock())) {
        self->panned(static_cast<PanGestureRecognizer&>(recognizer));
      }
    });
    addGestureRecognizer(pan_);
  }
  return pan_;
}

void ScrollView::didMoveToWindow() {
  if (window()) {
    (void)panGestureRecognizer();
  }
  updatePinchRecognizer();
}

void ScrollView::setDelegate(std::weak_ptr<ScrollViewDelegate> delegate) {
  delegate_ = std::move(delegate);
  updatePinchRecognizer();
}

void ScrollView::setMinimumZoomScale(double scale) {
  minimumZoomScale_ = scale;
  updatePinchRecognizer();
}

void ScrollView::setMaximumZoomScale(double scale) {
  maximumZoomScale_ = scale;
  updatePinchRecognizer();
}

// Adds or removes the pinch recognizer to match its conditions. It must run whenever one of them
// changes, so the window hook, the delegate setter and both limit setters call it.
void ScrollView::updatePinchRecognizer() {
  // The delegate may name its view only later, so its view is asked for when a pinch begins.
  const bool possible = window() && maximumZoomScale_ > minimumZoomScale_ && delegate();
  if (possible && !pinch_) {
    std::weak_ptr<View> weak = sharedView();
    pinch_ = std::make_shared<PinchGestureRecognizer>([weak](GestureRecognizer& recognizer) {
      if (auto self = std::static_pointer_cast<ScrollView>(weak.lock())) {
        self->pinched(static_cast<PinchGestureRecognizer&>(recognizer));
      }
    });
    addGestureRecognizer(pinch_);
    // A second finger may turn a running scroll into a zoom.
    pinch_->recognizeSimultaneouslyWith(panGestureRecognizer());
  } else if (!possible && pinch_ && !zooming_) {
    // Not done during a pinch, so that the gesture's end still reaches endZooming.
    removeGestureRecognizer(pinch_);
    pinch_.reset();
  }
}

void ScrollView::pinched(PinchGestureRecognizer& pinch) {
  const Point inBounds = pinch.locationInView(this);
  // A location in the view includes the scroll offset; subtracting it gives a position relative to
  // the visible corner, which scrolling does not change.
  const Point anchor{inBounds.x - contentOffset().x, inBounds.y - contentOffset().y};
  switch (pinch.state()) {
    case GestureRecognizerState::Began:
      // The drag has to end before the zoom begins, so the delegate sees the two one after the
      // other.
      yieldDragToZoom();
      beginZooming();
      {
        // The content that was under the fingers when they came together stays under them.
        const Point start = pinch.startLocationInView(this);
        pinchAnchor_ = {start.x - contentOffset().x, start.y - contentOffset().y};
      }
      [[fallthrough]];
    case GestureRecognizerState::Changed:
      // The content under the fingers follows them: scaled around where they were, then moved to where they are.
      zoomBy(pinch.scale(), pinchAnchor_);
      if (zooming_ && anchor != pinchAnchor_) {
        // Fingers that moved 10 to the right lower the horizontal offset by 10, so the content
        // moves right with them.
        applyOffset(contentOffset() + (pinchAnchor_ - anchor));
      }
      pinchAnchor_ = anchor;
      break;
    case GestureRecognizerState::Ended:
    case GestureRecognizerState::Cancelled:
    case GestureRecognizerState::Failed:
      endZooming();
      break;
    default:
      break;
  }
}

// Converts two points and subtracts, so the view's position cancels out and only a direction and
// length remain.
Point ScrollView::vectorFromWindow(const Point& v) const {
  const Point a = convertPointFromView({0, 0}, nullptr);
  const Point b = convertPointFromView(v, nullptr);
  return b - a;
}

void ScrollView::yieldDragToZoom() {
  // The drag ends where it is, without a fling: the zoom moves the content from here on.
  if (!tracking_) {
    return;
  }
  tracking_ = false;
  if (!dragging_) {
    return;
  }
  dragging_ = false;
  if (auto d = delegate()) {
    // The call needs somewhere to put a target, but nothing written there is used, as no fling
    // follows.
    Point target = contentOffset();
    d->scrollViewWillEndDragging(*this, {0, 0}, &target);
    d->scrollViewDidEndDragging(*this, false);
  }
}

void ScrollView::panned(PanGestureRecognizer& pan) {
  if (!scrollEnabled_) {
    return;
  }
  // Measured in window coordinates, because the view's own coordinates shift as it scrolls.
  const Point t = vectorFromWindow(pan.translationInView(nullptr));
  if (zooming_) {
    // The pinch has the fingers; a finger left over after it scrolls on from here.
    panLast_ = t;
    return;
  }
  switch (pan.state()) {
    case GestureRecognizerState::Began:
      beginDragging();
      // Starting from zero makes the first step include the movement the recognizer already
      // reports when it begins.
      panLast_ = Point();
      [[fallthrough]];
    case GestureRecognizerState::Changed: {
      // The recognizer reports the whole translation, while dragBy expects the part since the last
      // call.
      const Point step = t - panLast_;
      panLast_ = t;
      // After a pinch the drag starts again only when the finger left over moves.
      if (tracking_ || step != Point()) {
        dragBy(step);
      }
      break;
    }
    case GestureRecognizerState::Ended: {
      if (!tracking_) {
        break;  // the fingers went to a pinch and no drag followed it
      }
      // The final movement is applied before the release, so the fling starts from where the
      // finger left.
      dragBy(t - panLast_);
      panLast_ = t;
      const Point v = vectorFromWindow(pan.velocityInView(nullptr));
      endDragging({-v.x, -v.y});  // the content follows the finger, so the offset moves against it
      break;
    }
    case GestureRecognizerState::Cancelled:
    case GestureRecognizerState::Failed:
      // Ends without speed, yet content past an edge still bounces back and a paged view still
      // snaps.
      endDragging({0, 0});
      break;
    default:
      break;
  }
}

// The returned id is the only handle for removing the observer; several may watch the same key
// path.
ScrollView::ObserverId ScrollView::addObserver(const QString& keyPath, Observer observer) {
  const ObserverId id = nextObserverId_++;
  observers_.emplace(id, std::make_pair(keyPath, std::move(observer)));
  return id;
}

void ScrollView::removeObserver(ObserverId id) { observers_.erase(id); }

void ScrollView::notifyObservers(const QString& keyPath) {
  if (observers_.empty()) {
    return;
  }
  // Observers may remove themselves (or others) while being told.
  std::vector<ObserverId> ids;
  for (const auto& [id, entry] : observers_) {
    if (entry.first == keyPath) {
      ids.push_back(id);
    }
  }
  // Each id is looked up again because an earlier observer may have removed it. The function is
  // copied before the call, so one that removes itself does not destroy the code it is running.
  // Observers added meanwhile are not told this time.
  for (const auto id : ids) {
    auto it = observers_.find(id);
    if (it != observers_.end()) {
      auto fn = it->second.second;
      fn(*this);
    }
  }
}

// Null for an unknown key. The type is erased, so the caller must cast back to the type it stored.
std::shared_ptr<void> ScrollView::associatedValue(const void* key) const {
  const auto it = associated_.find(key);
  return it == associated_.end() ? nullptr : it->second;
}

// Keys compare by address, not by what they point to. A null value removes the entry, so no empty
// ones are stored.
void ScrollView::setAssociatedValue(const void* key, std::shared_ptr<void> value) {
  if (value) {
    associated_[key] = std::move(value);
  } else {
    associated_.erase(key);
  }
}

}  // namespace ui
