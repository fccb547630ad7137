/*
 * Filters an event's touches down to those of one view or one recogniser, matched by address and
 * kept in order.
 */
#include "Platform/UI/Gestures/Event.h"

#include "Platform/UI/Gestures/GestureRecognizer.h"
#include "Platform/UI/Views/View.h"

namespace ui {

// A null view matches the touches whose own view is null.
TouchSet Event::touchesForView(const View* view) const {
  TouchSet out;
  for (const auto& t : touches_) {
    if (t->view().get() == view) {
      out.push_back(t);
    }
  }
  return out;
}

TouchSet Event::touchesForGestureRecognizer(const GestureRecognizer* recognizer) const {
  TouchSet out;
  for (const auto& t : touches_) {
    for (const auto& r : t->gestureRecognizers()) {
      if (r.get() == recognizer) {
        out.push_back(t);
        // Adds a touch once at most.
        break;
      }
    }
  }
  return out;
}

}  // namespace ui
