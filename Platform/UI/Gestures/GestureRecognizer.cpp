/*
 * Runs the state machine that the kinds of recognisers share and arbitrates between recognisers on
 * the same touches. A subclass asks for a state through setState, which may grant it, turn it into
 * Failed, or park it in pending_ while a required failure is still open. Granted states go through
 * enter, which stores the state, sends the actions and, on Failed, lets waiting peers try again
 * through settlePending. The peers must be set before a recognition starts, since both the waiting
 * and the exclusion look only at them.
 */
#include "Platform/UI/Gestures/GestureRecognizer.h"

#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/UI/Gestures/Event.h"
#include "Platform/UI/Views/View.h"

#include <algorithm>

namespace ui {

namespace {
bool isOngoing(GestureRecognizerState s) {
  return s == GestureRecognizerState::Began || s == GestureRecognizerState::Changed;
}
bool isTerminal(GestureRecognizerState s) {
  return s == GestureRecognizerState::Ended || s == GestureRecognizerState::Cancelled ||
         s == GestureRecognizerState::Failed;
}
}  // namespace

double GestureRecognizer::now() const { return fnd::Clock::now(); }

// A running gesture is cancelled, which its actions hear of; an undecided one with touches fails
// silently, which frees those waiting for it. Without touches there is nothing to give up.
void GestureRecognizer::setEnabled(bool enabled) {
  enabled_ = enabled;
  if (!enabled) {
    if (isOngoing(state_)) {
      setState(GestureRecognizerState::Cancelled);
    } else if (state_ == GestureRecognizerState::Possible && !touches_.empty()) {
      setState(GestureRecognizerState::Failed);
    }
  }
}

// Requiring itself is ignored, as the recogniser would then wait for its own failure. The link is
// weak, so a requirement that has been destroyed no longer counts.
void GestureRecognizer::requireGestureRecognizerToFail(const std::shared_ptr<GestureRecognizer>& other) {
  if (other && other.get() != this) {
    failureRequirements_.push_back(other);
  }
}

void GestureRecognizer::recognizeSimultaneouslyWith(const std::shared_ptr<GestureRecognizer>& other) {
  if (!other || other.get() == this) {
    return;
  }
  // Both lists drop their dead entries here, so pairing with short-lived recognisers doesn't make
  // them grow.
  const auto gone = [](const std::weak_ptr<GestureRecognizer>& w) { return w.expired(); };
  std::erase_if(partners_, gone);
  std::erase_if(other->partners_, gone);
  partners_.push_back(other);
  other->partners_.push_back(weak_from_this());
}

// False unless a recognition is being held: a requirement alone is not yet waiting.
bool GestureRecognizer::waitsFor(const GestureRecognizer& other) const {
  if (pending_ == GestureRecognizerState::Possible) {
    return false;
  }
  return std::any_of(failureRequirements_.begin(), failureRequirements_.end(),
                     [&](const auto& w) { return w.lock().get() == &other; });
}

// A finished recogniser takes no new touches until reset brings it back to Possible.
bool GestureRecognizer::canReceive(const Touch& touch) {
  if (!enabled_ || isTerminal(state_)) {
    return false;
  }
  auto d = delegate();
  return !d || d->shouldReceiveTouch(*this, touch);
}

// Consent from either side is enough, and a pair linked as partners never asks the delegates.
bool GestureRecognizer::mayRecognizeWith(GestureRecognizer& other) {
  if (std::any_of(partners_.begin(), partners_.end(), [&](const auto& w) { return w.lock().get() == &other; })) {
    return true;
  }
  auto mine = delegate();
  if (mine && mine->shouldRecognizeSimultaneouslyWithGestureRecognizer(*this, other)) {
    return true;
  }
  auto theirs = other.delegate();
  return theirs && theirs->shouldRecognizeSimultaneouslyWithGestureRecognizer(other, *this);
}

void GestureRecognizer::setState(GestureRecognizerState state) {
  // Only the step from Possible to Began or Ended has to win against others; every other change is
  // entered directly.
  const bool starting = state_ == GestureRecognizerState::Possible &&
                        (state == GestureRecognizerState::Began || state == GestureRecognizerState::Ended);
  if (!starting) {
    if (state == GestureRecognizerState::Failed || state == GestureRecognizerState::Cancelled) {
      pending_ = GestureRecognizerState::Possible;
    }
    // Changed is entered again on each move, so its actions repeat; a repeat of another state does
    // nothing.
    if (state != state_ || state == GestureRecognizerState::Changed) {
      enter(state);
    }
    return;
  }
  if (auto d = delegate(); d && !d->gestureRecognizerShouldBegin(*this)) {
    enter(GestureRecognizerState::Failed);
    return;
  }
  // Held back while a recogniser this one depends on may still recognise the same touches.
  for (const auto& w : failureRequirements_) {
    auto other = w.lock();
    if (!other) {
      continue;
    }
    // The required recogniser has already recognised, so this one has lost its chance.
    if (isOngoing(other->state_) || other->state_ == GestureRecognizerState::Ended) {
      enter(GestureRecognizerState::Failed);
      return;
    }
    // A requirement that saw none of these touches is not going to fail on them, so it must not
    // hold this one up.
    const bool involved = std::any_of(peers_.begin(), peers_.end(), [&](const auto& p) { return p.lock() == other; });
    if (other->state_ == GestureRecognizerState::Possible && involved) {
      // state_ stays Possible while pending_ keeps the wanted state; the requirement's failure
      // leads back here through settlePending.
      pending_ = state;
      return;
    }
  }
  // Strong references, because failing a peer below can settle others and run their actions.
  const auto self = shared_from_this();
  std::vector<std::shared_ptr<GestureRecognizer>> peers;
  for (const auto& w : peers_) {
    if (auto p = w.lock(); p && p != self) {
      peers.push_back(p);
    }
  }
  // Checked for every peer before any is failed, so a recogniser that loses here takes no peer
  // down with it.
  for (const auto& p : peers) {
    if (isOngoing(p->state_) && !mayRecognizeWith(*p)) {
      enter(GestureRecognizerState::Failed);
      return;
    }
  }
  // Cleared first: a peer that fails below looks for those waiting on it, and would otherwise
  // settle this recogniser in the middle of its own start.
  pending_ = GestureRecognizerState::Possible;
  for (const auto& p : peers) {
    if (p->state_ == GestureRecognizerState::Possible && !mayRecognizeWith(*p)) {
      p->pending_ = GestureRecognizerState::Possible;
      p->enter(GestureRecognizerState::Failed);
    }
  }
  // The views lose their touches before the actions of the new state run.
  if (cancelsTouchesInView_) {
    cancelViewTouches();
  }
  enter(state);
}

// Goes on holding while an involved requirement is undecided. Otherwise the request runs through
// setState again, so it can still end in Failed, for example when a peer has begun meanwhile; that
// also returns true.
bool GestureRecognizer::settlePending() {
  if (pending_ == GestureRecognizerState::Possible || state_ != GestureRecognizerState::Possible) {
    return false;
  }
  for (const auto& w : failureRequirements_) {
    if (auto other = w.lock(); other && other->state_ == GestureRecognizerState::Possible) {
      const bool involved = std::any_of(peers_.begin(), peers_.end(), [&](const auto& p) { return p.lock() == other; });
      if (involved) {
        return false;
      }
    }
  }
  const auto state = pending_;
  pending_ = GestureRecognizerState::Possible;
  setState(state);
  return true;
}

void GestureRecognizer::enter(GestureRecognizerState state) {
  // Keeps the recogniser alive if an action drops its last owner. It must be owned by a
  // shared_ptr, or this throws.
  const auto self = shared_from_this();
  state_ = state;
  if (state != GestureRecognizerState::Possible && state != GestureRecognizerState::Failed) {
    sendActions();
  }
  if (state == GestureRecognizerState::Failed) {
    // Whoever waited for this one may recognise now.
    for (const auto& w : peers_) {
      if (auto p = w.lock(); p && p != self && p->waitsFor(*this)) {
        p->settlePending();
      }
    }
  }
  if (isTerminal(state) && touches_.empty()) {
    // Out of a delivery (a timer ran out): back to Possible on the next turn.
    fnd::RunLoop::main().post([weak = weak_from_this()] {
      // Checked again, since a reset or a new touch may come before this turn.
      if (auto r = weak.lock(); r && isTerminal(r->state_) && r->touches_.empty()) {
        r->reset();
      }
    });
  }
}

void GestureRecognizer::sendActions() {
  // The touch delivery holds a recogniser until its touches end, which may be after its view and the screen
  // that owned both went: from then on its actions would reach a destroyed target. A recogniser speaks only
  // while it is on a view; an action that takes the view away stops the rest.
  const auto actions = actions_;
  // Loops over a copy, so an action may add or remove targets; that takes effect at the next send.
  for (const auto& t : actions) {
    if (view_.expired()) {
      return;
    }
    std::shared_ptr<const void> target;
    if (t.weak && !(target = t.target.lock())) {
      continue;
    }
    if (t.action) {
      t.action(*this);
    }
  }
}

// Tells each view once, with all its touches: two touches in one view and one in another make two
// calls.
void GestureRecognizer::cancelViewTouches() {
  std::vector<std::pair<std::shared_ptr<View>, TouchSet>> byView;
  for (const auto& t : touches_) {
    if (!t->isDeliveredToView() || t->isFinished()) {
      continue;
    }
    // Every touch is marked before the first view is called, and also when its view is gone.
    t->stopDeliveryToView();
    t->markFinished();
    auto v = t->view();
    if (!v) {
      continue;
    }
    auto it = std::find_if(byView.begin(), byView.end(), [&](const auto& e) { return e.first == v; });
    if (it == byView.end()) {
      byView.push_back({v, {t}});
    } else {
      it->second.push_back(t);
    }
  }
  for (const auto& [view, touches] : byView) {
    view->touchesCancelled(touches, nullptr);
  }
}

// With touches down at (10, 20) and (30, 40) the result is (20, 30). Once the second lifts it is
// (10, 20), and when both are up it is (20, 30) again. With no touches left it is the last
// remembered place.
Point GestureRecognizer::locationInView(const View* view) const {
  Point p = lastLocation_;
  const auto down = [](const std::shared_ptr<Touch>& t) {
    return t->phase() != TouchPhase::Ended && t->phase() != TouchPhase::Cancelled;
  };
  const bool anyDown = std::any_of(touches_.begin(), touches_.end(), down);
  double x = 0;
  double y = 0;
  int n = 0;
  for (const auto& t : touches_) {
    if (!anyDown || down(t)) {
      x += t->locationInWindow().x;
      y += t->locationInWindow().y;
      ++n;
    }
  }
  if (n > 0) {
    p = {x / n, y / n};
  }
  return view ? view->convertPointFromView(p, nullptr) : p;
}

// An index past the end gives the centroid.
Point GestureRecognizer::locationOfTouch(std::size_t index, const View* view) const {
  if (index >= touches_.size()) {
    return locationInView(view);
  }
  return touches_[index]->locationInView(view);
}

void GestureRecognizer::forgetEndedTouches() {
  if (!touches_.empty()) {
    // Saved before the erase, in window coordinates, so that locationInView still has an answer
    // after the last touch is dropped.
    lastLocation_ = locationInView(nullptr);
  }
  touches_.erase(std::remove_if(touches_.begin(), touches_.end(),
                                [](const auto& t) {
                                  return t->phase() == TouchPhase::Ended || t->phase() == TouchPhase::Cancelled;
                                }),
                 touches_.end());
}

void GestureRecognizer::touchesBegan(const TouchSet&, const Event&) {}
void GestureRecognizer::touchesMoved(const TouchSet&, const Event&) {}
void GestureRecognizer::touchesEnded(const TouchSet&, const Event&) {}

// Only a gesture that had begun reports the cancel to its actions; an undecided one fails
// silently.
void GestureRecognizer::touchesCancelled(const TouchSet&, const Event&) {
  if (isOngoing(state_)) {
    setState(GestureRecognizerState::Cancelled);
  } else if (state_ == GestureRecognizerState::Possible) {
    setState(GestureRecognizerState::Failed);
  }
}

// Writes the states directly, so no action runs and no peer is settled.
void GestureRecognizer::reset() {
  state_ = GestureRecognizerState::Possible;
  pending_ = GestureRecognizerState::Possible;
  touches_.clear();
}

}  // namespace ui
