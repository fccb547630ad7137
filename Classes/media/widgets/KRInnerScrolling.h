#pragma once

#include "Platform/UI/Geometry/Point.h"
#include "Platform/UI/Lists/ScrollView.h"

#include <cmath>

// Whether a scroll view inside a pager should take a drag that moved by `t` (its own coordinates): only when
// its content can still move that way, so a drag it cannot follow goes on to the pager.
inline bool KRInnerScrollViewTakesDrag(const ui::ScrollView& scroll, const ui::Point& t) {
  const ui::Point offset = scroll.contentOffset();
  const ui::Point lo = scroll.minimumContentOffset();
  const ui::Point hi = scroll.maximumContentOffset();
  constexpr double kSlack = 0.5;
  if (std::abs(t.x) >= std::abs(t.y)) {
    return t.x < 0 ? offset.x < hi.x - kSlack : offset.x > lo.x + kSlack;
  }
  return t.y < 0 ? offset.y < hi.y - kSlack : offset.y > lo.y + kSlack;
}
