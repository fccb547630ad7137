/*
 * Keeps one delivery object per window and carries each finger change through it. A new finger is
 * hit-tested, given its tap count and attached to the recognisers up the view tree; later changes
 * look the finger up by its id. Every change then passes through dispatch(), which runs overdue
 * waits, then the recognisers, then the view. The list of active recognisers is shared by all
 * fingers, and purge() tidies it when the first finger lands and when the last one leaves.
 */
#include "Platform/UI/Gestures/TouchDelivery.h"

#include "Platform/Foundation/Clock.h"
#include "Platform/UI/Animation/Animator.h"
#include "Platform/UI/Gestures/GestureRecognizer.h"
#include "Platform/UI/Gestures/WheelTarget.h"
#include "Platform/UI/Views/Window.h"

#include <algorithm>
#include <cmath>

namespace ui {

namespace {
// The weak pointer lets a window die while it is listed; forWindow() sweeps such entries out. The
// delivery sits behind a unique_ptr so that references handed out stay valid when the vector grows
// or shifts.
struct Entry {
  std::weak_ptr<Window> window;
  std::unique_ptr<TouchDelivery> delivery;
};
std::vector<Entry>& entries() {
  static std::vector<Entry> list;
  return list;
}
std::function<void()>& pendingInputSource() {
  static std::function<void()> source;
  return source;
}
bool terminal(GestureRecognizerState s) {
  return s == GestureRecognizerState::Ended || s == GestureRecognizerState::Cancelled ||
         s == GestureRecognizerState::Failed;
}
}  // namespace

TouchDelivery& TouchDelivery::forWindow(const std::shared_ptr<Window>& window) {
  auto& list = entries();
  list.erase(std::remove_if(list.begin(), list.end(), [](const Entry& e) { return e.window.expired(); }), list.end());
  for (auto& e : list) {
    if (e.window.lock() == window) {
      return *e.delivery;
    }
  }
  list.push_back({window, std::make_unique<TouchDelivery>(window)});
  return *list.back().delivery;
}

void TouchDelivery::resetAll() { entries().clear(); }

void TouchDelivery::setPendingInputSource(std::function<void()> deliver) { pendingInputSource() = std::move(deliver); }

// Delivering input can make another wait run out, which calls this again; the flag turns that
// nested call into a no-op. The source is copied so that replacing it during the call does not
// destroy the function being run.
void TouchDelivery::deliverPendingInput() {
  static bool delivering = false;
  const auto source = pendingInputSource();
  if (!source || delivering) {
    return;
  }
  delivering = true;
  source();
  delivering = false;
}

double TouchDelivery::eventTime(std::optional<double> time, const Touch* touch) {
  const double now = fnd::Clock::now();
  // With now at 10.0, a given time of 9.8 and a last change at 9.9, the result is 9.9; a given
  // time of 10.4 is cut to 10.0.
  double t = time ? std::min(*time, now) : now;
  if (touch) {
    t = std::max(t, touch->timestamp());
  }
  return t;
}

void TouchDelivery::touchBegan(int finger, const Point& windowPoint, std::optional<double> time) {
  auto window = window_.lock();
  if (!window || fingers_.count(finger) != 0) {
    return;
  }
  const double now = eventTime(time, nullptr);
  int tapCount = 1;
  // A negative lastTapTime_ means that no finger has lifted yet. After a lift at 2.00 with count
  // 1, a finger landing close by at 2.30 gets count 2, while one at 2.40 starts again at 1.
  if (lastTapTime_ >= 0 && now - lastTapTime_ <= kMultiTapInterval &&
      std::hypot(windowPoint.x - lastTapPoint_.x, windowPoint.y - lastTapPoint_.y) <= kMultiTapDistance) {
    tapCount = lastTapCount_ + 1;
  }
  auto touch = std::make_shared<Touch>(window, windowPoint, tapCount, now);
  auto view = window->hitTest(windowPoint, nullptr);
  // A view in an animation that does not allow interaction takes no touches.
  if (view && Animator::shared().blocksInteraction(*view)) {
    view = nullptr;
  }
  touch->setView(view);
  fingers_[finger] = touch;
  // The first finger of a new sequence must find finished recognisers reset, so this runs before
  // they are offered the touch below.
  if (fingers_.size() == 1) {
    purge();
  }
  for (View* v = view.get(); v != nullptr;) {
    for (const auto& r : v->gestureRecognizers()) {
      if (r->canReceive(*touch)) {
        touch->addGestureRecognizer(r);
        r->trackTouch(touch);
        // A recogniser may already be listed because of another finger or an earlier tap; it is
        // entered once, so purge() handles it once.
        if (std::find(active_.begin(), active_.end(), r) == active_.end()) {
          active_.push_back(r);
        }
      }
    }
    auto parent = v->superview();
    v = parent.get();
  }
  // Peers are passed weakly, since recognisers holding each other strongly would never be freed.
  // The lists are renewed for all active recognisers, because this finger may have added some.
  std::vector<std::weak_ptr<GestureRecognizer>> peers(active_.begin(), active_.end());
  for (const auto& r : active_) {
    r->setPeers(peers);
  }
  // A finger that joins a gesture already recognised, which keeps its touches from the view, stays out of it.
  for (const auto& r : touch->gestureRecognizers()) {
    const auto s = r->state();
    if ((s == GestureRecognizerState::Began || s == GestureRecognizerState::Changed) && r->cancelsTouchesInView()) {
      touch->stopDeliveryToView();
      break;
    }
  }
  dispatch(TouchPhase::Began, touch);
}

void TouchDelivery::touchMoved(int finger, const Point& windowPoint, std::optional<double> time) {
  auto it = fingers_.find(finger);
  if (it == fingers_.end()) {
    return;
  }
  it->second->update(TouchPhase::Moved, windowPoint, eventTime(time, it->second.get()));
  dispatch(TouchPhase::Moved, it->second);
}

void TouchDelivery::touchEnded(int finger, const Point& windowPoint, std::optional<double> time) {
  auto it = fingers_.find(finger);
  if (it == fingers_.end()) {
    return;
  }
  // This copy keeps the touch alive beyond the erase. Erasing by key rather than by iterator stays
  // valid even if a handler called from dispatch() has changed the map.
  auto touch = it->second;
  touch->update(TouchPhase::Ended, windowPoint, eventTime(time, touch.get()));
  lastTapTime_ = touch->timestamp();
  lastTapPoint_ = windowPoint;
  lastTapCount_ = touch->tapCount();
  dispatch(TouchPhase::Ended, touch);
  fingers_.erase(finger);
  if (fingers_.empty()) {
    purge();
  }
}

// Unlike a lift, a cancel leaves the last-tap values alone, so it does not count towards a
// multiple tap. It brings no position, so the last known one is reused.
void TouchDelivery::touchCancelled(int finger, std::optional<double> time) {
  auto it = fingers_.find(finger);
  if (it == fingers_.end()) {
    return;
  }
  auto touch = it->second;
  touch->update(TouchPhase::Cancelled, touch->locationInWindow(), eventTime(time, touch.get()));
  dispatch(TouchPhase::Cancelled, touch);
  fingers_.erase(finger);
  if (fingers_.empty()) {
    purge();
  }
}

bool TouchDelivery::scrollWheel(const Point& windowPoint, const Point& delta) {
  auto window = window_.lock();
  if (!window) {
    return false;
  }
  auto view = window->hitTest(windowPoint, nullptr);
  if (view && Animator::shared().blocksInteraction(*view)) {
    return false;
  }
  // Climbs from the hit view through its superviews. A view that is disabled, is no target or
  // declines the wheel is passed over and the climb goes on.
  for (auto v = view; v; v = v->superview()) {
    auto* target = dynamic_cast<WheelTarget*>(v.get());
    if (target && v->isUserInteractionEnabled() && target->scrollWheel(v->convertPointFromView(windowPoint, nullptr), delta)) {
      return true;
    }
  }
  return false;
}

void TouchDelivery::dispatch(TouchPhase phase, const std::shared_ptr<Touch>& changed) {
  // A lifted or cancelled finger is still in this list, since the callers erase it only after
  // dispatch() returns.
  TouchSet all;
  for (const auto& [finger, t] : fingers_) {
    all.push_back(t);
  }
  const Event event(all, changed->timestamp());
  const TouchSet one{changed};
  // What a loop on time would have done before this change (a hold that ran out) happens first.
  for (const auto& r : changed->gestureRecognizers()) {
    if (!terminal(r->state()) && r->isEnabled()) {
      r->timeReached(changed->timestamp());
    }
  }
  for (const auto& r : changed->gestureRecognizers()) {
    // The state is checked again here because a wait that ran out above, or the handler of a
    // recogniser earlier in this loop, may have ended this one.
    if (terminal(r->state()) || !r->isEnabled()) {
      continue;
    }
    switch (phase) {
      case TouchPhase::Began:
        r->touchesBegan(one, event);
        break;
      case TouchPhase::Moved:
      case TouchPhase::Stationary:
        r->touchesMoved(one, event);
        break;
      case TouchPhase::Ended:
        r->touchesEnded(one, event);
        break;
      case TouchPhase::Cancelled:
        r->touchesCancelled(one, event);
        break;
    }
  }
  // Looked at only after the recognisers have run, so one that takes the touch during this very
  // change already keeps it from the view.
  auto view = changed->view();
  if (!view || !changed->isDeliveredToView()) {
    return;
  }
  if (phase == TouchPhase::Ended || phase == TouchPhase::Cancelled) {
    // Set before the view's handler runs, so code called from there already sees the touch as
    // finished.
    changed->markFinished();
  }
  switch (phase) {
    case TouchPhase::Began:
      view->touchesBegan(one, &event);
      break;
    case TouchPhase::Moved:
    case TouchPhase::Stationary:
      view->touchesMoved(one, &event);
      break;
    case TouchPhase::Ended:
      view->touchesEnded(one, &event);
      break;
    case TouchPhase::Cancelled:
      view->touchesCancelled(one, &event);
      break;
  }
}

// Rebuilds active_ from a copy. Recognisers in a final state are reset and dropped; others stay
// only if they are waiting or still hold touches, as between the taps of a series. A dropped one
// is listed again when a later finger reaches it.
void TouchDelivery::purge() {
  const auto list = active_;
  active_.clear();
  for (const auto& r : list) {
    r->forgetEndedTouches();
    if (terminal(r->state())) {
      r->reset();
    } else if (r->isWaitingToRecognize() || r->numberOfTouches() > 0) {
      active_.push_back(r);
    }
  }
}

}  // namespace ui
