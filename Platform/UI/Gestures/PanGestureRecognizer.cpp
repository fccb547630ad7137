#include "Platform/UI/Gestures/PanGestureRecognizer.h"

#include "Platform/UI/Gestures/Event.h"
#include "Platform/UI/Views/View.h"

#include <algorithm>
#include <cmath>

namespace ui {

namespace {
// The speed is the travel over about this long (seconds).
constexpr double kSpeedWindow = 0.1;
// A vector in window coordinates seen from a view (its scale and rotation, not its position).
Point vectorToView(const Point& v, const View* view) {
  if (view == nullptr) {
    return v;
  }
  const Point a = view->convertPointFromView({0, 0}, nullptr);
  const Point b = view->convertPointFromView(v, nullptr);
  return b - a;
}
Point vectorFromView(const Point& v, const View* view) {
  if (view == nullptr) {
    return v;
  }
  const Point a = view->convertPointToView({0, 0}, nullptr);
  const Point b = view->convertPointToView(v, nullptr);
  return b - a;
}
bool ongoing(GestureRecognizerState s) {
  return s == GestureRecognizerState::Began || s == GestureRecognizerState::Changed;
}
}  // namespace

void PanGestureRecognizer::addSample(double time) {
  lastCentroid_ = locationInView(nullptr);
  samples_.push_back({time, lastCentroid_});
  const double cutoff = samples_.back().time - kSpeedWindow;
  while (samples_.size() > 2 && samples_.front().time < cutoff) {
    samples_.erase(samples_.begin());
  }
  const Sample& first = samples_.front();
  const Sample& last = samples_.back();
  if (last.time > first.time) {
    const double dt = last.time - first.time;
    velocity_ = {(last.location.x - first.location.x) / dt, (last.location.y - first.location.y) / dt};
  }
}

void PanGestureRecognizer::touchesBegan(const TouchSet&, const Event& event) {
  if (numberOfTouches() > maxTouches_) {
    if (ongoing(state())) {
      setState(GestureRecognizerState::Ended);
    } else {
      setState(GestureRecognizerState::Failed);
    }
    return;
  }
  if (state() == GestureRecognizerState::Possible) {
    origin_ = locationInView(nullptr);
    samples_.clear();
    velocity_ = {};
  } else {
    fingersChanged();
  }
  addSample(event.timestamp());
}

void PanGestureRecognizer::fingersChanged() {
  origin_ = origin_ + (locationInView(nullptr) - lastCentroid_);
  samples_.clear();
}

void PanGestureRecognizer::touchesMoved(const TouchSet&, const Event& event) {
  addSample(event.timestamp());
  if (state() == GestureRecognizerState::Possible) {
    const Point p = locationInView(nullptr);
    if (numberOfTouches() >= minTouches_ && std::hypot(p.x - origin_.x, p.y - origin_.y) >= kHysteresis) {
      setState(GestureRecognizerState::Began);
    }
  } else if (ongoing(state())) {
    setState(GestureRecognizerState::Changed);
  }
}

void PanGestureRecognizer::touchesEnded(const TouchSet&, const Event& event) {
  std::size_t down = 0;
  for (const auto& t : trackedTouches()) {
    if (t->phase() != TouchPhase::Ended && t->phase() != TouchPhase::Cancelled) {
      ++down;
    }
  }
  if (down >= minTouches_ && down > 0) {
    if (ongoing(state())) {
      fingersChanged();
      addSample(event.timestamp());
    }
    return;
  }
  if (ongoing(state())) {
    // The lift counts when the finger stood still before it: then it leaves no speed. A lift where the last move
    // left the finger, no later after it than the moves came after one another, tells nothing new: moves that come
    // far apart (a pointer on a busy machine, or a program that fell behind) would otherwise end every drag at rest.
    const Point at = locationInView(nullptr);
    const std::size_t n = samples_.size();
    const double cadence = n >= 2 ? samples_[n - 1].time - samples_[n - 2].time : 0;
    if (n == 0 || at != samples_.back().location ||
        event.timestamp() - samples_.back().time >= std::max(kSpeedWindow, 2 * cadence)) {
      addSample(event.timestamp());
    }
    setState(GestureRecognizerState::Ended);
  } else if (state() == GestureRecognizerState::Possible) {
    setState(GestureRecognizerState::Failed);
  }
}

Point PanGestureRecognizer::translationInView(const View* view) const {
  return vectorToView(locationInView(nullptr) - origin_, view);
}

void PanGestureRecognizer::setTranslation(const Point& translation, const View* view) {
  origin_ = locationInView(nullptr) - vectorFromView(translation, view);
}

Point PanGestureRecognizer::velocityInView(const View* view) const { return vectorToView(velocity_, view); }

void PanGestureRecognizer::reset() {
  GestureRecognizer::reset();
  samples_.clear();
}

}  // namespace ui
