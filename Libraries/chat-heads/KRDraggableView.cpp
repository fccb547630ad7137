#include "Libraries/chat-heads/KRDraggableView.h"

#include "Platform/UI/Animation/LayerAnimation.h"
#include "Platform/UI/Animation/ViewAnimation.h"
#include "Platform/UI/Gestures/Touch.h"

#include <cmath>

namespace {

// A spring: to the end, a little back, then the end.
template <class T>
std::vector<ui::AnimationValue> springValues(const T& from, const T& to) {
  return {from, to, ui::LayerAnimation::interpolate(to, from, 0.08), to};
}

}  // namespace

KRDraggableView::Ptr KRDraggableView::draggableViewWithImage(const ui::Image::Ptr& image) {
  Ptr view(new KRDraggableView());
  view->setFrame({0, 0, kSide, kSide});
  view->avatar_ = std::make_shared<KRChatHeadAvatarView>(view->bounds());
  view->avatar_->setCenter(view->bounds().center());
  view->avatar_->setBackgroundColor(ui::Color::clear());
  view->avatar_->setImage(image);
  view->addSubview(view->avatar_);
  return view;
}

void KRDraggableView::snapViewCenterToPoint(const ui::Point& point, unsigned) {
  auto animation = ui::LayerAnimation::animationWithKeyPath(QStringLiteral("position"));
  animation->setValues(springValues(center(), point));
  animation->setKeyTimes({0, 0.5, 0.75, 1});
  animation->setCurve(ui::AnimationCurve::Linear);
  animation->setDuration(1.2);
  setCenter(point);
  layer()->addAnimation(animation, QStringLiteral("snap"));
}

void KRDraggableView::scale(double to, double duration) {
  const ui::AffineTransform end = ui::AffineTransform::makeScale(to, to);
  auto animation = ui::LayerAnimation::animationWithKeyPath(QStringLiteral("transform"));
  animation->setValues(springValues(transform(), end));
  animation->setKeyTimes({0, 0.5, 0.75, 1});
  animation->setCurve(ui::AnimationCurve::Linear);
  animation->setDuration(duration);
  setTransform(end);
  layer()->addAnimation(animation, QStringLiteral("scale"));
}

void KRDraggableView::moveBy(double dx, double dy) {
  const ui::Point c = center();
  const ui::Point to{std::trunc(c.x + dx), std::trunc(c.y + dy)};
  const auto self = sharedView();
  ui::ViewAnimation::animateWithDuration(0.3, [self, to] { self->setCenter(to); });
}

void KRDraggableView::touchesBegan(const ui::TouchSet& touches, const ui::Event*) {
  if (touches.empty()) return;
  startTouchPoint_ = touches.front()->locationInView(this);
  scale(kHeldScale, 0.2);
  scaledDown_ = true;
  if (auto d = delegate_.lock()) d->draggableViewHold(*this);
}

void KRDraggableView::touchesMoved(const ui::TouchSet& touches, const ui::Event*) {
  if (touches.empty()) return;
  const ui::Point p = touches.front()->locationInView(this);
  moveBy(p.x - startTouchPoint_.x, p.y - startTouchPoint_.y);
  if (scaledDown_) scale(1, 0.2);
  scaledDown_ = false;
  moved_ = true;
  if (auto d = delegate_.lock()) d->draggableViewDidMoveToPoint(*this, p);
}

void KRDraggableView::touchesEnded(const ui::TouchSet&, const ui::Event*) {
  if (scaledDown_) scale(1, 0.2);
  scaledDown_ = false;
  if (auto d = delegate_.lock()) {
    if (moved_) {
      d->draggableViewReleased(*this);
    } else {
      d->draggableViewTouched(*this);
    }
  }
  moved_ = false;
}
