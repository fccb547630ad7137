/*
 * Works out what a layer animation shows at a given moment. A local time becomes a progress within
 * the current cycle, the curve eases it, and the result blends either two neighbouring key frames
 * or a start and an end value. A key path may name just one part of a property, so whole values
 * are split to read that part and rebuilt to write it; transforms go through scale, rotation and
 * translation for this. Nothing here reads a clock or touches a layer: the time, the starting
 * value and the model value come in as arguments.
 */
#include "Platform/UI/Animation/LayerAnimation.h"

#include <algorithm>
#include <cmath>

namespace ui {

namespace {

// y of a cubic Bézier timing curve through (0,0), (x1,y1), (x2,y2), (1,1) at x.
double bezier(double x1, double y1, double x2, double y2, double x) {
  // One coordinate of the curve at parameter t. The end points are fixed at 0 and 1, so the last
  // one adds just t * t * t.
  const auto at = [](double p1, double p2, double t) {
    const double u = 1 - t;
    return 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t;
  };
  double lo = 0;
  double hi = 1;
  double t = x;
  // x grows with t for the control points used in ease, so halving the interval closes in on the t
  // that belongs to x. After 40 halvings it is narrower than 1e-12.
  for (int i = 0; i < 40; ++i) {
    t = (lo + hi) / 2;
    if (at(x1, x2, t) < x) {
      lo = t;
    } else {
      hi = t;
    }
  }
  return at(y1, y2, t);
}

double lerp(double a, double b, double t) { return a + (b - a) * t; }

// A transform as scales, an angle in radians and a translation. There is no field for skew, so a
// skewed transform loses it on the way through decompose and compose.
struct Parts {
  double sx = 1;
  double sy = 1;
  double r = 0;
  double tx = 0;
  double ty = 0;
};

Parts decompose(const AffineTransform& m) {
  Parts p;
  p.sx = std::hypot(m.a, m.b);
  p.r = std::atan2(m.b, m.a);
  // The determinant over sx keeps the sign, so a mirrored transform gets a negative sy while sx is
  // never negative: a = -1, d = 1 gives sx 1, sy -1 and an angle of pi. With sx 0 the length of
  // (c, d) avoids the division.
  p.sy = p.sx != 0 ? (m.a * m.d - m.b * m.c) / p.sx : std::hypot(m.c, m.d);
  p.tx = m.tx;
  p.ty = m.ty;
  return p;
}

AffineTransform compose(const Parts& p) {
  const double c = std::cos(p.r);
  const double s = std::sin(p.r);
  return {p.sx * c, p.sx * s, -p.sy * s, p.sy * c, p.tx, p.ty};
}

double asNumber(const AnimationValue& v) {
  if (const auto* d = std::get_if<double>(&v)) {
    return *d;
  }
  return 0;
}

}  // namespace

std::shared_ptr<LayerAnimation> LayerAnimation::animationWithKeyPath(const QString& keyPath) {
  auto a = std::make_shared<LayerAnimation>();
  a->keyPath_ = keyPath;
  return a;
}

std::shared_ptr<LayerAnimation> LayerAnimation::bounce(double duration) {
  auto a = animationWithKeyPath(QStringLiteral("transform.scale"));
  // With the default 0.5 s the scale is 1.15 at 0.2 s, 0.92 at 0.3 s, 1.04 at 0.4 s and 1 at the
  // end.
  a->setValues({0.5, 1.15, 0.92, 1.04, 1.0});
  a->setKeyTimes({0, 0.4, 0.6, 0.8, 1.0});
  a->setDuration(duration);
  // The key frames give the shape; time runs evenly through them.
  a->setCurve(AnimationCurve::Linear);
  return a;
}

std::shared_ptr<LayerAnimation> LayerAnimation::fade(double duration, AnimationCurve curve) {
  auto a = animationWithKeyPath(QStringLiteral("opacity"));
  // No end value is set, so valueAt fades towards the model's opacity, whatever that is.
  a->setFromValue(0.0);
  a->setDuration(duration);
  a->setCurve(curve);
  return a;
}

double LayerAnimation::activeDuration() const {
  const double cycle = duration_ * (autoreverses_ ? 2 : 1);
  const double count = repeatCount_ > 0 ? repeatCount_ : 1;
  // An infinite count is returned as it is, since multiplying it by a zero duration would give
  // NaN. Otherwise 0.5 s with autoreverse and 3 repeats makes 3 s.
  return std::isinf(count) ? count : cycle * count;
}

bool LayerAnimation::isEndless() const { return std::isinf(repeatCount_); }

std::optional<LayerProperty> LayerAnimation::property() const {
  // Only the text before the first dot decides, so "transform.scale.x" moves Transform.
  const QString root = keyPath_.section(QLatin1Char('.'), 0, 0);
  if (root == QLatin1String("opacity")) {
    return LayerProperty::Opacity;
  }
  if (root == QLatin1String("position")) {
    return LayerProperty::Position;
  }
  if (root == QLatin1String("bounds")) {
    return LayerProperty::Bounds;
  }
  if (root == QLatin1String("transform")) {
    return LayerProperty::Transform;
  }
  if (root == QLatin1String("backgroundColor")) {
    return LayerProperty::BackgroundColor;
  }
  return std::nullopt;
}

AnimationValue LayerAnimation::partOf(const AnimationValue& whole) const {
  if (const auto* p = std::get_if<Point>(&whole)) {
    if (keyPath_ == QLatin1String("position.x")) {
      return p->x;
    }
    if (keyPath_ == QLatin1String("position.y")) {
      return p->y;
    }
  }
  if (const auto* t = std::get_if<AffineTransform>(&whole)) {
    const Parts parts = decompose(*t);
    if (keyPath_ == QLatin1String("transform.scale") || keyPath_ == QLatin1String("transform.scale.x")) {
      // "transform.scale" names both axes but reads as the x scale; applyTo writes its number to
      // both.
      return parts.sx;
    }
    if (keyPath_ == QLatin1String("transform.scale.y")) {
      return parts.sy;
    }
    if (keyPath_ == QLatin1String("transform.rotation.z") || keyPath_ == QLatin1String("transform.rotation")) {
      return parts.r;
    }
    if (keyPath_ == QLatin1String("transform.translation.x")) {
      return parts.tx;
    }
    if (keyPath_ == QLatin1String("transform.translation.y")) {
      return parts.ty;
    }
  }
  return whole;
}

AnimationValue LayerAnimation::applyTo(const AnimationValue& whole, const AnimationValue& part) const {
  if (const auto* p = std::get_if<Point>(&whole)) {
    if (keyPath_ == QLatin1String("position.x")) {
      return Point{asNumber(part), p->y};
    }
    if (keyPath_ == QLatin1String("position.y")) {
      return Point{p->x, asNumber(part)};
    }
  }
  // Only a number can replace one part of a transform. A whole transform as the part falls through
  // to the last line and replaces everything.
  if (const auto* t = std::get_if<AffineTransform>(&whole); t && std::holds_alternative<double>(part)) {
    Parts parts = decompose(*t);
    const double v = asNumber(part);
    if (keyPath_ == QLatin1String("transform.scale")) {
      parts.sx = parts.sy = v;
    } else if (keyPath_ == QLatin1String("transform.scale.x")) {
      parts.sx = v;
    } else if (keyPath_ == QLatin1String("transform.scale.y")) {
      parts.sy = v;
    } else if (keyPath_ == QLatin1String("transform.rotation.z") || keyPath_ == QLatin1String("transform.rotation")) {
      parts.r = v;
    } else if (keyPath_ == QLatin1String("transform.translation.x")) {
      parts.tx = v;
    } else if (keyPath_ == QLatin1String("transform.translation.y")) {
      parts.ty = v;
    }
    return compose(parts);
  }
  // A value of another type than the property is ignored, and the whole stays as it was.
  return part.index() == whole.index() ? part : whole;
}

std::optional<AnimationValue> LayerAnimation::valueAt(double localTime, const AnimationValue& presentationStart,
                                                      const AnimationValue& model) const {
  const double total = activeDuration();
  double progress = 0;
  if (localTime < 0) {
    if (fillMode_ != FillMode::Backwards && fillMode_ != FillMode::Both) {
      return std::nullopt;
    }
  } else if (!std::isinf(total) && localTime >= total) {
    if (fillMode_ != FillMode::Forwards && fillMode_ != FillMode::Both) {
      return std::nullopt;
    }
    // With autoreverse the last cycle ends where it began, so the value held afterwards is the one
    // at progress 0.
    progress = autoreverses_ ? 0 : 1;
  } else if (duration_ <= 0) {
    // Only an endless animation gets here, because a finite one without duration is already past
    // its total. The branch keeps a zero cycle out of fmod.
    progress = 1;
  } else {
    const double cycle = duration_ * (autoreverses_ ? 2 : 1);
    const double c = std::fmod(localTime, cycle);
    // The second half of an autoreversed cycle runs backwards: with a duration of 0.5 s, 0.7 s
    // gives (1 - 0.7) / 0.5 = 0.6.
    progress = c < duration_ ? c / duration_ : (2 * duration_ - c) / duration_;
  }
  const double eased = ease(curve_, std::clamp(progress, 0.0, 1.0));
  if (!values_.empty()) {
    if (values_.size() == 1) {
      return values_.front();
    }
    const std::size_t n = values_.size();
    std::vector<double> times = keyTimes_;
    // Key times count only if there is one for each value; otherwise five values get 0, 0.25, 0.5,
    // 0.75 and 1. A single value has returned above, so n - 1 is not 0.
    if (times.size() != n) {
      times.clear();
      for (std::size_t i = 0; i < n; ++i) {
        times.push_back(double(i) / double(n - 1));
      }
    }
    if (eased <= times.front()) {
      return values_.front();
    }
    for (std::size_t i = 1; i < n; ++i) {
      // The curve has eased the progress as a whole, not each segment. In the bounce, 0.5 lies
      // halfway between 0.4 and 0.6 and gives 1.035, midway from 1.15 to 0.92.
      if (eased <= times[i]) {
        const double span = times[i] - times[i - 1];
        const double local = span > 0 ? (eased - times[i - 1]) / span : 1;
        return interpolate(values_[i - 1], values_[i], local);
      }
    }
    // Reached when the key times stop short of the progress: the last value holds.
    return values_.back();
  }
  const AnimationValue from = from_ ? *from_ : presentationStart;
  const AnimationValue to = to_ ? *to_ : model;
  return interpolate(from, to, eased);
}

double LayerAnimation::ease(AnimationCurve curve, double t) {
  switch (curve) {
    case AnimationCurve::Linear:
      return t;
    case AnimationCurve::EaseIn:
      return bezier(0.42, 0, 1, 1, t);
    case AnimationCurve::EaseOut:
      return bezier(0, 0, 0.58, 1, t);
    case AnimationCurve::EaseInOut:
      return bezier(0.42, 0, 0.58, 1, t);
    case AnimationCurve::Default:
      return bezier(0.25, 0.1, 0.25, 1, t);
  }
  return t;
}

AnimationValue LayerAnimation::interpolate(const AnimationValue& a, const AnimationValue& b, double t) {
  // Values of different types cannot be blended, so the first one holds until t reaches 1.
  if (a.index() != b.index()) {
    return t < 1 ? a : b;
  }
  if (const auto* x = std::get_if<double>(&a)) {
    return lerp(*x, std::get<double>(b), t);
  }
  if (const auto* p = std::get_if<Point>(&a)) {
    const auto& q = std::get<Point>(b);
    return Point{lerp(p->x, q.x, t), lerp(p->y, q.y, t)};
  }
  if (const auto* r = std::get_if<Rect>(&a)) {
    const auto& s = std::get<Rect>(b);
    return Rect{lerp(r->origin.x, s.origin.x, t), lerp(r->origin.y, s.origin.y, t),
                lerp(r->size.width, s.size.width, t), lerp(r->size.height, s.size.height, t)};
  }
  // The matrix entries blend one by one, not through Parts: halfway from identity to a half turn,
  // a and d are both 0.
  if (const auto* m = std::get_if<AffineTransform>(&a)) {
    const auto& n = std::get<AffineTransform>(b);
    return AffineTransform{lerp(m->a, n.a, t), lerp(m->b, n.b, t),   lerp(m->c, n.c, t),
                           lerp(m->d, n.d, t), lerp(m->tx, n.tx, t), lerp(m->ty, n.ty, t)};
  }
  const auto& c = std::get<Color>(a);
  const auto& d = std::get<Color>(b);
  // Patterns are not blended by components; the look switches at the end instead.
  if (c.isPattern() || d.isPattern()) {
    return t < 1 ? c : d;
  }
  return Color(lerp(c.redComponent(), d.redComponent(), t), lerp(c.greenComponent(), d.greenComponent(), t),
               lerp(c.blueComponent(), d.blueComponent(), t), lerp(c.alpha(), d.alpha(), t));
}

}  // namespace ui
