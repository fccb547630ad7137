#pragma once

#include "Platform/UI/Geometry/AffineTransform.h"
#include "Platform/UI/Drawing/Color.h"
#include "Platform/UI/Views/Layer.h"
#include "Platform/UI/Geometry/Rect.h"

#include <QString>

#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace ui {

// Timing curves; the platform's order of the view-animation curves.
enum class AnimationCurve { EaseInOut = 0, EaseIn = 1, EaseOut = 2, Linear = 3, Default = 4 };

// A value an animation moves between: a number (opacity, a scale, an angle, one coordinate), a point, a
// rectangle, a transform or a colour.
using AnimationValue = std::variant<double, Point, Rect, AffineTransform, Color>;

// A keyed animation of a layer's presentation: from/to (basic) or a list of values at key times (keyframe),
// over a duration, with a curve, repeats, autoreverse and fill. The layer's model values do not change; when
// the animation stops, the completion hears whether it ran to its end. Key paths: "opacity", "position",
// "position.x", "position.y", "bounds", "transform", "transform.scale", "transform.scale.x",
// "transform.scale.y", "transform.rotation.z", "transform.translation.x", "transform.translation.y",
// "backgroundColor".
class LayerAnimation final {
 public:
  using Completion = std::function<void(bool finished)>;
  enum class FillMode { Removed, Forwards, Backwards, Both };

  [[nodiscard]] static std::shared_ptr<LayerAnimation> animationWithKeyPath(const QString& keyPath);
  // A keyframe bounce of the scale: up, down, settle (used by bubbles and stickers).
  [[nodiscard]] static std::shared_ptr<LayerAnimation> bounce(double duration = 0.5);
  // A "fade" transition of a layer: its look fades in from nothing to what the model shows.
  [[nodiscard]] static std::shared_ptr<LayerAnimation> fade(double duration = 0.3,
                                                            AnimationCurve curve = AnimationCurve::EaseInOut);

  [[nodiscard]] const QString& keyPath() const { return keyPath_; }

  // Basic: without `from` the animation starts at the presentation value; without `to` it ends at the model
  // value.
  void setFromValue(std::optional<AnimationValue> v) { from_ = std::move(v); }
  void setToValue(std::optional<AnimationValue> v) { to_ = std::move(v); }
  [[nodiscard]] const std::optional<AnimationValue>& fromValue() const { return from_; }
  [[nodiscard]] const std::optional<AnimationValue>& toValue() const { return to_; }
  // Keyframe: values with key times in 0...1 (evenly spread when none are given).
  void setValues(std::vector<AnimationValue> values) { values_ = std::move(values); }
  void setKeyTimes(std::vector<double> times) { keyTimes_ = std::move(times); }
  [[nodiscard]] const std::vector<AnimationValue>& values() const { return values_; }

  [[nodiscard]] double duration() const { return duration_; }
  void setDuration(double d) { duration_ = d; }
  // Seconds after adding that the animation starts.
  [[nodiscard]] double beginOffset() const { return beginOffset_; }
  void setBeginOffset(double seconds) { beginOffset_ = seconds; }
  [[nodiscard]] AnimationCurve curve() const { return curve_; }
  void setCurve(AnimationCurve c) { curve_ = c; }
  // 0 plays once; infinity repeats until removed.
  [[nodiscard]] double repeatCount() const { return repeatCount_; }
  void setRepeatCount(double count) { repeatCount_ = count; }
  [[nodiscard]] static constexpr double forever() { return std::numeric_limits<double>::infinity(); }
  [[nodiscard]] bool autoreverses() const { return autoreverses_; }
  void setAutoreverses(bool on) { autoreverses_ = on; }
  [[nodiscard]] bool isRemovedOnCompletion() const { return removedOnCompletion_; }
  void setRemovedOnCompletion(bool on) { removedOnCompletion_ = on; }
  [[nodiscard]] FillMode fillMode() const { return fillMode_; }
  void setFillMode(FillMode mode) { fillMode_ = mode; }
  // The view under an animation that does not allow interaction takes no touches while it runs.
  [[nodiscard]] bool allowsInteraction() const { return allowsInteraction_; }
  void setAllowsInteraction(bool on) { allowsInteraction_ = on; }
  void setCompletion(Completion completion) { completion_ = std::move(completion); }
  [[nodiscard]] const Completion& completion() const { return completion_; }

  // Seconds from start to end, repeats and reversal included (infinity for endless ones).
  [[nodiscard]] double activeDuration() const;
  [[nodiscard]] bool isEndless() const;

  // Which layer value the key path moves, or none for an unknown path.
  [[nodiscard]] std::optional<LayerProperty> property() const;
  // The value at a local time (seconds since the start, delay not included) given the value it starts from
  // and ends at when from/to are missing; none outside the active span unless the fill mode keeps it.
  [[nodiscard]] std::optional<AnimationValue> valueAt(double localTime, const AnimationValue& presentationStart,
                                                      const AnimationValue& model) const;
  // Applies a value of this key path to a whole property value (sub-paths such as "transform.scale" change
  // only their part).
  [[nodiscard]] AnimationValue applyTo(const AnimationValue& whole, const AnimationValue& part) const;
  // The part of a whole property value that this key path names.
  [[nodiscard]] AnimationValue partOf(const AnimationValue& whole) const;

  // Eased progress for a linear fraction.
  [[nodiscard]] static double ease(AnimationCurve curve, double t);
  [[nodiscard]] static AnimationValue interpolate(const AnimationValue& a, const AnimationValue& b, double t);

 private:
  QString keyPath_;
  std::optional<AnimationValue> from_;
  std::optional<AnimationValue> to_;
  std::vector<AnimationValue> values_;
  std::vector<double> keyTimes_;
  double duration_ = 0.25;
  double beginOffset_ = 0;
  AnimationCurve curve_ = AnimationCurve::Default;
  double repeatCount_ = 0;
  bool autoreverses_ = false;
  bool removedOnCompletion_ = true;
  bool allowsInteraction_ = true;
  FillMode fillMode_ = FillMode::Removed;
  Completion completion_;
};

}  // namespace ui
