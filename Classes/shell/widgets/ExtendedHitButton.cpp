/*
 * Insets the bounds by a negative margin for hit testing, so a 20 by 20 button takes touches
 * across 90 by 90 points.
 */
#include "Classes/shell/widgets/ExtendedHitButton.h"

namespace {
constexpr double kHitMargin = 35;
}

ExtendedHitButton::Ptr ExtendedHitButton::extendedHitButton() { return std::make_shared<ExtendedHitButton>(); }

bool ExtendedHitButton::pointInside(const ui::Point& p, const ui::Event* /*event*/) const {
  return bounds().insetBy(-kHitMargin, -kHitMargin).contains(p);
}
