/*
 * Turns the course of a touch into state changes and control events, and delivers events to
 * registered actions. The touch handlers pass the first touch to begin, continue, end or cancel
 * tracking; these update the flags and highlight, then send events. Changes to enabled, selected
 * or highlighted call stateDidChange, where subclasses refresh their look. Since actions can run
 * arbitrary code, the tracking methods hold a reference to the control and settle their flags
 * before sending.
 */
#include "Platform/UI/Controls/Control.h"

#include "Platform/UI/Views/ChangeValue.h"

#include <algorithm>

namespace ui {

Control::Control() = default;

Control::Control(const Rect& frame) : View(frame) {}

void Control::addTarget(const std::weak_ptr<const void>& target, Action action, unsigned events) {
  if (!action || events == 0) {
    return;
  }
  // The raw address is stored beside the weak pointer so that removeTarget can compare it without
  // locking. It serves as an identity only and is never dereferenced.
  targets_.push_back({target, target.lock().get(), false, std::move(action), events});
}

void Control::addTarget(Action action, unsigned events) {
  if (!action || events == 0) {
    return;
  }
  // With no target there is no identity to match, so only removeTarget with null takes such an
  // action off.
  targets_.push_back({{}, nullptr, true, std::move(action), events});
}

void Control::removeTarget(const void* target, unsigned events) {
  for (Target& t : targets_) {
    if (target == nullptr || t.identity == target) {
      // Clears only the named bits: an action for up-inside and cancel (64 | 256) stays registered
      // for cancel when 64 is removed. Entries left with no bits are dropped below.
      t.events &= ~events;
    }
  }
  std::erase_if(targets_, [](const Target& t) { return t.events == 0; });
}

unsigned Control::allControlEvents() const {
  unsigned all = 0;
  for (const Target& t : targets_) {
    // Expired targets can linger until the next send prunes them, so they are skipped here.
    if (t.owned || !t.target.expired()) {
      all |= t.events;
    }
  }
  return all;
}

void Control::sendActionsForControlEvents(unsigned events) {
  // Actions may add or remove targets, or drop the last reference to this control.
  const auto keepAlive = sharedView();
  std::erase_if(targets_, [](const Target& t) { return !t.owned && t.target.expired(); });
  // Works on a copy, because an action that changes targets_ would invalidate the iteration. An
  // action removed during the send can therefore still run this time, and an added one waits for
  // the next send.
  const std::vector<Target> matching = [&] {
    std::vector<Target> out;
    for (const Target& t : targets_) {
      if ((t.events & events) != 0) {
        out.push_back(t);
      }
    }
    return out;
  }();
  for (const Target& t : matching) {
    if (t.owned) {
      t.action(*this);
    } else if (auto alive = t.target.lock()) {
      t.action(*this);
    }
  }
}

void Control::setEnabled(bool enabled) {
  if (enabled_ == enabled) {
    return;
  }
  enabled_ = enabled;
  // A touch in progress is cancelled first, so the highlight is gone and the cancel event sent
  // before the disabled look is applied.
  if (!enabled && tracking_) {
    cancelTracking();
  }
  stateDidChange();
}

void Control::setSelected(bool selected) {
  if (selected_ == selected) {
    return;
  }
  selected_ = selected;
  stateDidChange();
}

void Control::setHighlighted(bool highlighted) {
  if (highlighted_ == highlighted) {
    return;
  }
  highlighted_ = highlighted;
  stateDidChange();
}

// Combines the flags into one value, for example highlighted plus selected = 1 | 4 = 5. Normal is
// the absence of all bits.
unsigned Control::state() const {
  unsigned s = ControlStateNormal;
  if (highlighted_) {
    s |= ControlStateHighlighted;
  }
  if (!enabled_) {
    s |= ControlStateDisabled;
  }
  if (selected_) {
    s |= ControlStateSelected;
  }
  return s;
}

void Control::setContentHorizontalAlignment(ControlContentHorizontalAlignment a) {
  if (!changeValue(hAlign_, a)) {
    return;
  }
  setNeedsLayout();
}

void Control::setContentVerticalAlignment(ControlContentVerticalAlignment a) {
  if (!changeValue(vAlign_, a)) {
    return;
  }
  setNeedsLayout();
}

bool Control::pointInside(const Point& p, const Event*) const { return bounds().inset(hitInsets_).contains(p); }

bool Control::isInsideForTracking(const Point& p) const {
  // The slop widens the hit area on all sides: with bounds from 0 to 100 and no hit insets, x =
  // -60 still counts as inside and x = -80 does not.
  return bounds().inset(hitInsets_).insetBy(-kTrackingSlop, -kTrackingSlop).contains(p);
}

bool Control::beginTracking(const Point& p, int tapCount) {
  // Refusing while already tracking means a second touch cannot restart the sequence.
  if (!enabled_ || tracking_) {
    return false;
  }
  const auto keepAlive = sharedView();
  tracking_ = true;
  touchInside_ = true;
  setHighlighted(true);
  sendActionsForControlEvents(ControlEventTouchDown | (tapCount > 1 ? ControlEventTouchDownRepeat : 0u));
  return true;
}

void Control::continueTracking(const Point& p) {
  if (!tracking_) {
    return;
  }
  const auto keepAlive = sharedView();
  const bool inside = isInsideForTracking(p);
  unsigned events = inside ? ControlEventTouchDragInside : ControlEventTouchDragOutside;
  // Enter and exit are sent only when the touch crosses the edge, by comparing with the previous
  // position's result.
  if (inside != touchInside_) {
    events |= inside ? ControlEventTouchDragEnter : ControlEventTouchDragExit;
  }
  touchInside_ = inside;
  setHighlighted(inside);
  // Entering or leaving is told before the move itself.
  if ((events & (ControlEventTouchDragEnter | ControlEventTouchDragExit)) != 0) {
    sendActionsForControlEvents(events & (ControlEventTouchDragEnter | ControlEventTouchDragExit));
  }
  sendActionsForControlEvents(events & (ControlEventTouchDragInside | ControlEventTouchDragOutside));
}

void Control::endTracking(const Point& p) {
  if (!tracking_) {
    return;
  }
  const auto keepAlive = sharedView();
  const bool inside = isInsideForTracking(p);
  // Cleared before the hook and actions run, so they see the touch as finished and may start a new
  // one.
  tracking_ = false;
  touchInside_ = inside;
  setHighlighted(false);
  // The hook runs before the touch-up event, so a value the subclass changes is already in place
  // when touch-up actions read it.
  didEndTracking(p, inside);
  sendActionsForControlEvents(inside ? ControlEventTouchUpInside : ControlEventTouchUpOutside);
}

void Control::cancelTracking() {
  if (!tracking_) {
    return;
  }
  const auto keepAlive = sharedView();
  tracking_ = false;
  touchInside_ = false;
  setHighlighted(false);
  sendActionsForControlEvents(ControlEventTouchCancel);
}

void Control::touchesBegan(const TouchSet& touches, const Event*) {
  if (!touches.empty()) {
    beginTracking(touches.front()->locationInView(this), touches.front()->tapCount());
  }
}

void Control::touchesMoved(const TouchSet& touches, const Event*) {
  if (!touches.empty()) {
    continueTracking(touches.front()->locationInView(this));
  }
}

void Control::touchesEnded(const TouchSet& touches, const Event*) {
  if (!touches.empty()) {
    endTracking(touches.front()->locationInView(this));
  }
}

void Control::touchesCancelled(const TouchSet&, const Event*) { cancelTracking(); }

}  // namespace ui
