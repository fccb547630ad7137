/*
 * Pairs an image view with a delegate interface through which it announces taps. The view passes
 * itself and the touch to each callback, so the receiver can work out the tap's position in the
 * view's own coordinates.
 */
#pragma once

#include "Platform/UI/Gestures/Touch.h"
#include "Platform/UI/Views/ImageView.h"

#include <memory>

class KRTapDetectingImageView;

// The callbacks have empty bodies, so an implementer overrides just the ones it needs.
class KRTapDetectingImageViewDelegate {
 public:
  virtual ~KRTapDetectingImageViewDelegate() = default;
  virtual void imageViewSingleTapDetected(KRTapDetectingImageView& view, const ui::Touch& touch) {}
  virtual void imageViewDoubleTapDetected(KRTapDetectingImageView& view, const ui::Touch& touch) {}
  virtual void imageViewTripleTapDetected(KRTapDetectingImageView& view, const ui::Touch& touch) {}
};

// An image view that reports single, double and triple taps by the touch's tap count.
class KRTapDetectingImageView final : public ui::ImageView {
 public:
  explicit KRTapDetectingImageView(const ui::Rect& frame);
  explicit KRTapDetectingImageView(ui::Image::Ptr image);
  // Weak, so an owner that is also the delegate forms no ownership cycle.
  std::weak_ptr<KRTapDetectingImageViewDelegate> tapDelegate;
  void touchesEnded(const ui::TouchSet& touches, const ui::Event* event) override;
};
