#include "Platform/UI/Views/GradientLayer.h"

#include "Platform/UI/Drawing/DrawingContext.h"
#include "Platform/UI/Drawing/Gradient.h"

namespace ui {

void GradientLayer::drawInContext(DrawingContext& ctx) {
  if (colors_.empty()) {
    return;
  }
  const Rect& b = bounds();
  const Point s{b.origin.x + start_.x * b.size.width, b.origin.y + start_.y * b.size.height};
  const Point e{b.origin.x + end_.x * b.size.width, b.origin.y + end_.y * b.size.height};
  ctx.saveGState();
  ctx.clipToRect(b);
  ctx.drawLinearGradient(Gradient(colors_, locations_), s, e,
                         Gradient::DrawsBeforeStartLocation | Gradient::DrawsAfterEndLocation);
  ctx.restoreGState();
}

}  // namespace ui
