/*
 * Reports a finished touch to a weakly held delegate according to its tap count, then hands the
 * same touch on up the responder chain. Both constructors switch user interaction on, which the
 * view needs to receive touches.
 */
#include "Libraries/KRPhotoBrowser/KRTapDetectingImageView.h"

KRTapDetectingImageView::KRTapDetectingImageView(const ui::Rect& frame) : ui::ImageView(frame) {
  setUserInteractionEnabled(true);
}

KRTapDetectingImageView::KRTapDetectingImageView(ui::Image::Ptr image) : ui::ImageView(std::move(image)) {
  setUserInteractionEnabled(true);
}

void KRTapDetectingImageView::touchesEnded(const ui::TouchSet& touches, const ui::Event* event) {
  if (!touches.empty() && touches.front()) {
    const ui::Touch& touch = *touches.front();
    // The locked pointer keeps the delegate alive through its callback; counts above 3 are not
    // reported.
    if (const auto d = tapDelegate.lock()) {
      switch (touch.tapCount()) {
        case 1: d->imageViewSingleTapDetected(*this, touch); break;
        case 2: d->imageViewDoubleTapDetected(*this, touch); break;
        case 3: d->imageViewTripleTapDetected(*this, touch); break;
        default: break;
      }
    }
  }
  if (const auto next = nextResponder()) next->touchesEnded(touches, event);
}
