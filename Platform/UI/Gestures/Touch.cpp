/*
 * Holds a finger's current and previous window positions, converts them into a view's coordinates
 * on request, and lists the recognisers that follow it.
 */
#include "Platform/UI/Gestures/Touch.h"

#include "Platform/UI/Gestures/GestureRecognizer.h"
#include "Platform/UI/Views/Window.h"

namespace ui {

Touch::Touch(const std::shared_ptr<Window>& window, const Point& windowPoint, int tapCount, double timestamp)
    : window_(window), location_(windowPoint), previous_(windowPoint), timestamp_(timestamp), tapCount_(tapCount) {}

// Recognisers are held weakly, so destroyed ones are left out. The returned list owns the rest,
// which keeps them alive while a caller walks it.
std::vector<std::shared_ptr<GestureRecognizer>> Touch::gestureRecognizers() const {
  std::vector<std::shared_ptr<GestureRecognizer>> out;
  for (const auto& w : recognizers_) {
    if (auto r = w.lock()) {
      out.push_back(r);
    }
  }
  return out;
}

Point Touch::locationInView(const View* view) const {
  return view ? view->convertPointFromView(location_, nullptr) : location_;
}

Point Touch::previousLocationInView(const View* view) const {
  return view ? view->convertPointFromView(previous_, nullptr) : previous_;
}

void Touch::update(TouchPhase phase, const Point& windowPoint, double timestamp) {
  // Must come before location_ is overwritten: moving from x 10 to x 14 leaves previous_ at 10.
  previous_ = location_;
  location_ = windowPoint;
  phase_ = phase;
  timestamp_ = timestamp;
}

}  // namespace ui
