/*
 * Gives a plain view tap callbacks, for areas that have no picture of their own to touch. The
 * receiver gets the view and the touch, and implements only the callbacks it wants.
 */
#pragma once

#include "Platform/UI/Gestures/Touch.h"
#include "Platform/UI/Views/View.h"

#include <memory>

class KRTapDetectingView;

class KRTapDetectingViewDelegate {
 public:
  virtual ~KRTapDetectingViewDelegate() = default;
  virtual void viewSingleTapDetected(KRTapDetectingView& view, const ui::Touch& touch) {}
  virtual void viewDoubleTapDetected(KRTapDetectingView& view, const ui::Touch& touch) {}
  virtual void viewTripleTapDetected(KRTapDetectingView& view, const ui::Touch& touch) {}
};

// A view that reports single, double and triple taps by the touch's tap count.
class KRTapDetectingView final : public ui::View {
 public:
  KRTapDetectingView();
  explicit KRTapDetectingView(const ui::Rect& frame);
  // Does not keep the receiver alive; once it is gone, taps are merely forwarded.
  std::weak_ptr<KRTapDetectingViewDelegate> tapDelegate;
  void touchesEnded(const ui::TouchSet& touches, const ui::Event* event) override;
};
