/*
 * Checks transforms, rectangles and content placement against small numbers worked out by hand.
 * Results that must come out exact are compared with `EXPECT_EQ`, while those that may carry
 * rounding error go through `expectNear` or `EXPECT_NEAR` with a tolerance of 1e-9.
 */
#include "Platform/UI/Geometry/AffineTransform.h"
#include "Platform/UI/Geometry/ContentMode.h"
#include "Platform/UI/Geometry/Rect.h"

#include <gtest/gtest.h>

#include <numbers>

using namespace ui;

namespace {
constexpr double kPi = std::numbers::pi;

void expectNear(const Point& a, const Point& b) {
  EXPECT_NEAR(a.x, b.x, 1e-9);
  EXPECT_NEAR(a.y, b.y, 1e-9);
}
}  // namespace

TEST(AffineTransform, RotationTurnsClockwiseOnScreenAndQuarterTurnsAreExact) {
  const auto r = AffineTransform::makeRotation(kPi / 2);
  EXPECT_EQ(r.apply(Point{1, 0}), (Point{0, 1}));
  EXPECT_EQ(r.apply(Point{0, 1}), (Point{-1, 0}));
  EXPECT_EQ(AffineTransform::makeRotation(-kPi / 2).apply(Point{1, 0}), (Point{0, -1}));
}

TEST(AffineTransform, ConcatAppliesLeftThenRightAndStepsApplyFirst) {
  const auto scale = AffineTransform::makeScale(2, 3);
  const auto move = AffineTransform::makeTranslation(10, 20);
  // Scaling first takes (1,1) to (2,3) and the move then gives (12,23). The other order moves to
  // (11,21) and scales to (22,63).
  expectNear(scale.concat(move).apply(Point{1, 1}), {12, 23});
  expectNear(move.concat(scale).apply(Point{1, 1}), {22, 63});
  // translate() on a scale first moves, then scales.
  expectNear(scale.translate(10, 20).apply(Point{1, 1}), {22, 63});
  // The half turn comes first, (1,0) to (-1,0), and the move then lands on (9,20).
  expectNear(move.rotate(kPi).apply(Point{1, 0}), {9, 20});
}

TEST(AffineTransform, InverseRoundTripsAndSingularStaysPut) {
  const auto t = AffineTransform::makeRotation(0.7).scale(2, 0.5).translate(3, -4);
  const Point p{12.5, -7};
  expectNear(t.inverted().apply(t.apply(p)), p);
  // A zero x scale flattens the plane to a line, so no inverse exists and `inverted()` hands back
  // the transform itself.
  const auto singular = AffineTransform::makeScale(0, 1);
  EXPECT_FALSE(singular.isInvertible());
  EXPECT_EQ(singular.inverted(), singular);
}

TEST(AffineTransform, RectMapsToBoundingBox) {
  const Rect r{0, 0, 10, 10};
  // The corners land at x = 0, 7.07, -7.07 and 0, so the box starts left of the origin and
  // measures 14.14 each way.
  const Rect turned = AffineTransform::makeRotation(kPi / 4).apply(r);
  EXPECT_NEAR(turned.origin.x, -10 / std::numbers::sqrt2, 1e-9);
  EXPECT_NEAR(turned.size.width, 10 * std::numbers::sqrt2, 1e-9);
  EXPECT_NEAR(turned.size.height, 10 * std::numbers::sqrt2, 1e-9);
}

TEST(Rect, EdgesContainmentAndSetOperations) {
  const Rect r{10, 20, 30, 40};
  EXPECT_TRUE(r.contains(Point{10, 20}));
  EXPECT_FALSE(r.contains(Point{40, 20}));  // far edges are outside
  EXPECT_FALSE(r.contains(Point{10, 60}));
  const Rect negative{40, 60, -30, -40};
  EXPECT_EQ(negative.standardized(), r);
  EXPECT_EQ(r.intersection({30, 50, 100, 100}), (Rect{30, 50, 10, 10}));
  EXPECT_TRUE(r.intersection({100, 100, 5, 5}).isEmpty());
  EXPECT_EQ(r.united({0, 0, 5, 5}), (Rect{0, 0, 40, 60}));
  // The insets run top, left, bottom, right: x 10+2, y 20+1, width 30-2-4, height 40-1-3.
  EXPECT_EQ(r.inset(EdgeInsets{1, 2, 3, 4}), (Rect{12, 21, 24, 36}));
  EXPECT_EQ((Rect{0.5, 0.2, 1, 1}).integral(), (Rect{0, 0, 2, 2}));
}

TEST(ContentMode, PlacesContentInTheBounds) {
  const Rect bounds{10, 20, 100, 50};
  const Size content{40, 40};
  struct Case {
    ContentMode mode;
    Rect expected;
  };
  // Fit takes the smaller ratio, 50/40 = 1.25, giving 50x50 centred at x 10+25. Fill takes 100/40
  // = 2.5, giving 100x100 that overhangs by 25 above and below, hence y = -5. The other modes
  // below keep the 40x40 size.
  const Case cases[] = {
      {ContentMode::ScaleToFill, {10, 20, 100, 50}},
      {ContentMode::ScaleAspectFit, {35, 20, 50, 50}},
      {ContentMode::ScaleAspectFill, {10, -5, 100, 100}},
      {ContentMode::Center, {40, 25, 40, 40}},
      {ContentMode::Top, {40, 20, 40, 40}},
      {ContentMode::Bottom, {40, 30, 40, 40}},
      {ContentMode::Left, {10, 25, 40, 40}},
      {ContentMode::Right, {70, 25, 40, 40}},
      {ContentMode::TopLeft, {10, 20, 40, 40}},
      {ContentMode::BottomRight, {70, 30, 40, 40}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(rectForContentMode(c.mode, content, bounds), c.expected) << int(c.mode);
  }
}
