/*
 * Turns a finished touch on a plain view into a single, double or triple tap callback, then
 * forwards it to the next responder whether or not a delegate took it.
 */
#include "Libraries/KRPhotoBrowser/KRTapDetectingView.h"

KRTapDetectingView::KRTapDetectingView() { setUserInteractionEnabled(true); }

KRTapDetectingView::KRTapDetectingView(const ui::Rect& frame) : ui::View(frame) { setUserInteractionEnabled(true); }

void KRTapDetectingView::touchesEnded(const ui::TouchSet& touches, const ui::Event* event) {
  // An empty set or a null first touch skips the delegate but is still forwarded below.
  if (!touches.empty() && touches.front()) {
    const ui::Touch& touch = *touches.front();
    if (const auto d = tapDelegate.lock()) {
      switch (touch.tapCount()) {
        case 1: d->viewSingleTapDetected(*this, touch); break;
        case 2: d->viewDoubleTapDetected(*this, touch); break;
        case 3: d->viewTripleTapDetected(*this, touch); break;
        default: break;
      }
    }
  }
  if (const auto next = nextResponder()) next->touchesEnded(touches, event);
}
