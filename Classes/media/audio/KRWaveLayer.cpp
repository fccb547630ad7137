/*
 * Builds a ring from the skin's colours, strokes its circle and runs its growth and fade together.
 * The creator sets the position and the parent before starting it, and the parent is told through
 * a weak link when the growth ends.
 */
#include "Classes/media/audio/KRWaveLayer.h"

#include "Classes/shell/services/KRSkinManager.h"
#include "Platform/UI/Animation/LayerAnimation.h"
#include "Platform/UI/Drawing/DrawingContext.h"

std::shared_ptr<KRWaveLayer> KRWaveLayer::layer() {
  auto ring = std::make_shared<KRWaveLayer>();
  const auto skin = KRSkinManager::shareInstance();
  ring->setBounds({0, 0, kSide, kSide});
  ring->setShadowColor(skin->colorWithKey(QStringLiteral("kGenderColor")).value_or(ui::Color::clear()));
  ring->setShadowOffset({0, 0});
  ring->setShadowOpacity(1.0);
  ring->setShadowRadius(2.0);
  ring->circleColor_ = skin->colorWithKey(QStringLiteral("kBorderColor")).value_or(ui::Color::clear());
  return ring;
}

KRWaveLayer::~KRWaveLayer() { removeAllAnimations(); }

void KRWaveLayer::startAnimation() {
  auto scale = ui::LayerAnimation::animationWithKeyPath(QStringLiteral("transform.scale"));
  scale->setToValue(kEndScale);
  auto fade = ui::LayerAnimation::animationWithKeyPath(QStringLiteral("opacity"));
  fade->setToValue(0.0);
  for (const auto& animation : {scale, fade}) {
    animation->setDuration(kDuration);
    // Together with the forward fill this holds the end values; otherwise the ring would snap back
    // to full size and opacity after 4 s.
    animation->setRemovedOnCompletion(false);
    animation->setFillMode(ui::LayerAnimation::FillMode::Forwards);
  }
  std::weak_ptr<KRWaveLayer> weak = std::static_pointer_cast<KRWaveLayer>(shared_from_this());
  // Only the growth reports, since both animations last equally long and the parent should hear
  // once per ring.
  scale->setCompletion([weak](bool) {
    const auto self = weak.lock();
    if (const auto parent = self ? self->parentView() : nullptr) {
      parent->layerDidFinishAnimation();
    }
  });
  addAnimation(scale, QStringLiteral("scale"));
  addAnimation(fade, QStringLiteral("opacity"));
}

void KRWaveLayer::drawInContext(ui::DrawingContext& ctx) {
  // (141 - 137) / 2 = 2 points on each side, which leaves room for the outer 0.75 of the line.
  const double inset = (kSide - kCircleSide) / 2;
  const ui::Rect circle{bounds().origin.x + inset, bounds().origin.y + inset, kCircleSide, kCircleSide};
  ctx.setStrokeColor(circleColor_);
  ctx.setLineWidth(kLineWidth);
  ctx.strokeEllipseInRect(circle);
}
