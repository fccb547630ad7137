/*
 * Runs the ring's animations in two stages: a shrink-in, whose completion starts an endless pulse,
 * and a fade-out on stop. The counter run_ links them, since a completion can arrive after its run
 * has been stopped or replaced. The blocks hold the view weakly, so an animation doesn't keep it
 * alive.
 */
#include "Libraries/KRCamera/KRFocusView.h"

#include "Platform/UI/Animation/ViewAnimation.h"

KRFocusView::KRFocusView(const ui::Rect& frame) : ui::View(frame) {
  setBackgroundColor(ui::Color::clear());
  setContentMode(ui::ContentMode::ScaleToFill);
  setUserInteractionEnabled(false);
  ring_ = std::make_shared<ui::ImageView>(ui::Image::named(QStringLiteral("video_focus")));
  // Only the origin of the given frame survives; the size comes from the ring picture.
  setFrame({frame.origin, ring_->frame().size});
}

KRFocusView::Ptr KRFocusView::create(const ui::Rect& frame) {
  Ptr view(new KRFocusView(frame));
  view->addSubview(view->ring_);
  return view;
}

void KRFocusView::startAnimation() {
  layer()->removeAllAnimations();
  // Start gives run 1, a stop moves run_ to 2, and the late completion of run 1 then sees the
  // difference and starts no pulse.
  const quint64 run = ++run_;
  pulsing_ = true;
  setTransform(ui::AffineTransform::makeScale(1.4, 1.4));
  setAlpha(0);
  const std::weak_ptr<KRFocusView> weak = std::static_pointer_cast<KRFocusView>(sharedView());
  ui::ViewAnimation::animateWithDuration(
      0.4, 0, ui::ViewAnimationOptionCurveEaseIn,
      [weak] {
        if (auto self = weak.lock()) {
          self->setTransform(ui::AffineTransform::identity());
          self->setAlpha(1);
        }
      },
      [weak, run](bool) {
        auto self = weak.lock();
        if (!self || self->run_ != run) return;
        ui::ViewAnimation::animateWithDuration(
            0.4, 0,
            ui::ViewAnimationOptionCurveLinear | ui::ViewAnimationOptionRepeat | ui::ViewAnimationOptionAutoreverse,
            [weak] {
              if (auto view = weak.lock()) view->setTransform(ui::AffineTransform::makeScale(1.1, 1.1));
            });
      });
}

void KRFocusView::stopAnimation() {
  ++run_;
  pulsing_ = false;
  layer()->removeAllAnimations();
  const std::weak_ptr<KRFocusView> weak = std::static_pointer_cast<KRFocusView>(sharedView());
  ui::ViewAnimation::animateWithDuration(0.2, 0, ui::ViewAnimationOptionCurveEaseOut, [weak] {
    if (auto self = weak.lock()) {
      // A tiny scale instead of 0 keeps the transform invertible.
      self->setTransform(ui::AffineTransform::makeScale(0.001, 0.001));
      self->setAlpha(0);
    }
  });
}
