#pragma once

#include "Platform/UI/Gestures/GestureRecognizer.h"

#include <limits>
#include <vector>

namespace ui {

// Begins when the fingers have moved kHysteresis points, then follows them: translation from where they
// went down (settable), velocity over the last tenth of a second, in points per second. A finger joining or
// leaving a running pan moves the centroid but not the translation.
class PanGestureRecognizer : public GestureRecognizer {
 public:
  using GestureRecognizer::GestureRecognizer;

  static constexpr double kHysteresis = 10;

  [[nodiscard]] std::size_t minimumNumberOfTouches() const { return minTouches_; }
  void setMinimumNumberOfTouches(std::size_t n) { minTouches_ = n; }
  [[nodiscard]] std::size_t maximumNumberOfTouches() const { return maxTouches_; }
  void setMaximumNumberOfTouches(std::size_t n) { maxTouches_ = n; }

  // In the coordinates of the view (null: the window).
  [[nodiscard]] Point translationInView(const View* view) const;
  void setTranslation(const Point& translation, const View* view);
  [[nodiscard]] Point velocityInView(const View* view) const;

  void touchesBegan(const TouchSet& touches, const Event& event) override;
  void touchesMoved(const TouchSet& touches, const Event& event) override;
  void touchesEnded(const TouchSet& touches, const Event& event) override;
  void reset() override;

 private:
  struct Sample {
    double time;
    Point location;
  };
  // Samples are timed by their events: moves a busy loop reaches in bursts keep the finger's own speed.
  void addSample(double time);
  // The set of fingers changed while panning: the translation carries on from where it was.
  void fingersChanged();

  std::size_t minTouches_ = 1;
  std::size_t maxTouches_ = std::numeric_limits<std::size_t>::max();
  Point origin_;
  std::vector<Sample> samples_;
  Point velocity_;
  Point lastCentroid_;
};

}  // namespace ui
