#pragma once

#include "Platform/UI/Views/View.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

namespace ui {

class PanGestureRecognizer;
class PinchGestureRecognizer;
class ScrollView;

// Told about scrolling, dragging and zooming, in the order a finger produces them.
class ScrollViewDelegate {
 public:
  virtual ~ScrollViewDelegate() = default;
  virtual void scrollViewDidScroll(ScrollView& scrollView) {}
  virtual void scrollViewWillBeginDragging(ScrollView& scrollView) {}
  // The target may be changed; it is kept within the scrollable range afterwards.
  virtual void scrollViewWillEndDragging(ScrollView& scrollView, const Point& velocity, Point* targetContentOffset) {}
  virtual void scrollViewDidEndDragging(ScrollView& scrollView, bool decelerate) {}
  virtual void scrollViewWillBeginDecelerating(ScrollView& scrollView) {}
  virtual void scrollViewDidEndDecelerating(ScrollView& scrollView) {}
  virtual void scrollViewDidEndScrollingAnimation(ScrollView& scrollView) {}
  [[nodiscard]] virtual bool scrollViewShouldScrollToTop(ScrollView& scrollView) { return true; }
  virtual void scrollViewDidScrollToTop(ScrollView& scrollView) {}
  [[nodiscard]] virtual View::Ptr viewForZoomingInScrollView(ScrollView& scrollView) { return nullptr; }
  virtual void scrollViewWillBeginZooming(ScrollView& scrollView, const View::Ptr& view) {}
  virtual void scrollViewDidZoom(ScrollView& scrollView) {}
  virtual void scrollViewDidEndZooming(ScrollView& scrollView, const View::Ptr& view, double scale) {}
};

enum class ScrollViewKeyboardDismissMode { None, OnDrag, Interactive };

// A view whose bounds origin is the content offset. Fingers reach it through the drag and pinch operations
// below (the touch system and the test driver call them); deceleration, bounce-back and animated offsets run on
// the main run loop in frames of 1/60 s of fnd::Clock, so under the virtual clock they are exactly repeatable.
class ScrollView : public View {
 public:
  using Ptr = std::shared_ptr<ScrollView>;
  using ObserverId = std::uint64_t;
  using Observer = std::function<void(ScrollView&)>;

  static constexpr double DecelerationRateNormal = 0.998;
  static constexpr double DecelerationRateFast = 0.99;
  static constexpr double FrameInterval = 1.0 / 60.0;
  static constexpr double ScrollAnimationDuration = 0.3;

  ScrollView();
  explicit ScrollView(const Rect& frame);
  ~ScrollView() override;

  void setDelegate(std::weak_ptr<ScrollViewDelegate> delegate);
  [[nodiscard]] std::shared_ptr<ScrollViewDelegate> delegate() const { return delegate_.lock(); }

  [[nodiscard]] const Size& contentSize() const { return contentSize_; }
  void setContentSize(const Size& size);
  [[nodiscard]] Point contentOffset() const { return bounds().origin; }
  void setContentOffset(const Point& offset);
  void setContentOffset(const Point& offset, bool animated);
  [[nodiscard]] const EdgeInsets& contentInset() const { return contentInset_; }
  void setContentInset(const EdgeInsets& insets);
  // Moves the inset over ScrollAnimationDuration, keeping the offset in range as it goes.
  void setContentInset(const EdgeInsets& insets, bool animated);
  // Where an inset animation in flight is heading, else the inset: the base for a further change of one edge.
  [[nodiscard]] EdgeInsets targetContentInset() const;
  [[nodiscard]] const EdgeInsets& scrollIndicatorInsets() const { return indicatorInsets_; }
  void setScrollIndicatorInsets(const EdgeInsets& insets) { indicatorInsets_ = insets; }

  // The offsets the content can rest at (insets counted).
  [[nodiscard]] Point minimumContentOffset() const;
  [[nodiscard]] Point maximumContentOffset() const;
  [[nodiscard]] Point clampedOffset(const Point& offset) const;

  [[nodiscard]] bool isScrollEnabled() const { return scrollEnabled_; }
  void setScrollEnabled(bool on) { scrollEnabled_ = on; }
  [[nodiscard]] bool isPagingEnabled() const { return pagingEnabled_; }
  void setPagingEnabled(bool on) { pagingEnabled_ = on; }
  [[nodiscard]] bool bounces() const { return bounces_; }
  void setBounces(bool on) { bounces_ = on; }
  [[nodiscard]] bool alwaysBounceVertical() const { return alwaysBounceVertical_; }
  void setAlwaysBounceVertical(bool on) { alwaysBounceVertical_ = on; }
  [[nodiscard]] bool alwaysBounceHorizontal() const { return alwaysBounceHorizontal_; }
  void setAlwaysBounceHorizontal(bool on) { alwaysBounceHorizontal_ = on; }
  [[nodiscard]] bool isDirectionalLockEnabled() const { return directionalLock_; }
  void setDirectionalLockEnabled(bool on) { directionalLock_ = on; }
  [[nodiscard]] double decelerationRate() const { return decelerationRate_; }
  void setDecelerationRate(double rate) { decelerationRate_ = rate; }
  [[nodiscard]] bool showsVerticalScrollIndicator() const { return showsVertical_; }
  void setShowsVerticalScrollIndicator(bool on) { showsVertical_ = on; }
  [[nodiscard]] bool showsHorizontalScrollIndicator() const { return showsHorizontal_; }
  void setShowsHorizontalScrollIndicator(bool on) { showsHorizontal_ = on; }
  void flashScrollIndicators() { ++indicatorFlashes_; }
  [[nodiscard]] int indicatorFlashCount() const { return indicatorFlashes_; }
  [[nodiscard]] bool scrollsToTop() const { return scrollsToTop_; }
  void setScrollsToTop(bool on) { scrollsToTop_ = on; }
  [[nodiscard]] ScrollViewKeyboardDismissMode keyboardDismissMode() const { return keyboardDismissMode_; }
  void setKeyboardDismissMode(ScrollViewKeyboardDismissMode mode) { keyboardDismissMode_ = mode; }

  [[nodiscard]] bool isTracking() const { return tracking_; }
  [[nodiscard]] bool isDragging() const { return dragging_; }
  [[nodiscard]] bool isDecelerating() const { return decelerating_; }
  [[nodiscard]] bool isZooming() const { return zooming_; }
  [[nodiscard]] bool isZoomBouncing() const { return false; }

  // A finger: down, moved by a translation since the last move (content follows the finger, half as far past
  // an edge when bouncing), and lifted with a velocity in points per second (positive moves the offset up).
  void beginDragging();
  void dragBy(const Point& fingerTranslation);
  void endDragging(const Point& velocity);
  // The finger and lift together; velocity in points per second of the offset.
  void flick(const Point& fingerTranslation, const Point& velocity);
  // The offset a release with this velocity would come to rest at, before paging and the delegate.
  [[nodiscard]] Point projectedOffset(const Point& velocity) const;
  // How far content released at `speed` (points per second) runs on while it slows down at `rate`.
  [[nodiscard]] static constexpr double decelerationDistance(double speed, double rate = DecelerationRateNormal) {
    return speed * rate / (1 - rate) / 1000;
  }
  // Stops deceleration or an offset animation where it is (a touch does this).
  void stopScrolling();
  // A tap on content in motion: it stops where it is, but content caught past an edge (a bounce back under way)
  // goes back inside, or the page would keep the empty band for good. Content at rest stays where it was put,
  // past an edge or not (a list that keeps its search bar tucked under the bar).
  void catchScrolling();

  // The status-bar tap.
  bool scrollToTop();
  // Scrolls the least needed to show the rectangle of content.
  void scrollRectToVisible(const Rect& rect, bool animated);

  // Zooming of the delegate's viewForZoomingInScrollView.
  [[nodiscard]] double minimumZoomScale() const { return minimumZoomScale_; }
  void setMinimumZoomScale(double scale);
  [[nodiscard]] double maximumZoomScale() const { return maximumZoomScale_; }
  void setMaximumZoomScale(double scale);
  [[nodiscard]] double zoomScale() const { return zoomScale_; }
  void setZoomScale(double scale);
  void setZoomScale(double scale, bool animated);
  [[nodiscard]] bool bouncesZoom() const { return bouncesZoom_; }
  void setBouncesZoom(bool on) { bouncesZoom_ = on; }
  // A rectangle of the zoomed view's own coordinates fills the bounds as far as the scale limits allow.
  void zoomToRect(const Rect& rect, bool animated);
  // A pinch: scale relative to the start, around a point of the scroll view's bounds.
  void beginZooming();
  void zoomBy(double pinchScale, const Point& anchorInBounds);
  void endZooming();

  // The recogniser that turns a finger on the scroll view into the drag operations above; it joins the view
  // when the view enters a window (or on first ask).
  [[nodiscard]] std::shared_ptr<PanGestureRecognizer> panGestureRecognizer();
  // Two fingers drive the zoom operations above; it is there only while zooming is possible (a view for
  // zooming and a scale range), null otherwise.
  [[nodiscard]] std::shared_ptr<PinchGestureRecognizer> pinchGestureRecognizer() const { return pinch_; }
  void didMoveToWindow() override;

  // Key-value style observation of "contentOffset", "contentSize" and "contentInset"; the observer is called
  // after each change.
  ObserverId addObserver(const QString& keyPath, Observer observer);
  void removeObserver(ObserverId id);
  // Tells the observers of a key; code that keeps values of its own on the view announces their changes here.
  void notifyObservers(const QString& keyPath);

  // Values that code outside the class keeps on a scroll view (a category's state), each under a key address
  // of its owner's; the view holds them until they are replaced or it goes.
  [[nodiscard]] std::shared_ptr<void> associatedValue(const void* key) const;
  void setAssociatedValue(const void* key, std::shared_ptr<void> value);

 protected:
  // Called after every change of the offset, before the delegate hears of it.
  virtual void contentOffsetDidChange() {}
  // Called when a finger goes down, for subclasses that end their own gestures (swipe to delete).
  virtual void willBeginDragging() {}

 private:
  struct Motion;

  void applyOffset(const Point& offset);
  void applyInset(const EdgeInsets& insets);
  void startMotion(const Point& target, double duration, int kind);
  void tick(std::uint64_t generation);
  void finishMotion();
  [[nodiscard]] Point pagedTarget(const Point& target, const Point& velocity) const;
  [[nodiscard]] bool canScrollVertically() const;
  [[nodiscard]] bool canScrollHorizontally() const;
  [[nodiscard]] View::Ptr zoomView();
  void applyZoomScale(double scale, const Point& anchorInBounds);

  std::weak_ptr<ScrollViewDelegate> delegate_;
  Size contentSize_;
  EdgeInsets contentInset_;
  EdgeInsets indicatorInsets_;
  bool scrollEnabled_ = true;
  bool pagingEnabled_ = false;
  bool bounces_ = true;
  bool alwaysBounceVertical_ = false;
  bool alwaysBounceHorizontal_ = false;
  bool directionalLock_ = false;
  bool showsVertical_ = true;
  bool showsHorizontal_ = true;
  bool scrollsToTop_ = true;
  bool bouncesZoom_ = true;
  int indicatorFlashes_ = 0;
  double decelerationRate_ = DecelerationRateNormal;
  ScrollViewKeyboardDismissMode keyboardDismissMode_ = ScrollViewKeyboardDismissMode::None;

  bool tracking_ = false;
  bool dragging_ = false;
  bool decelerating_ = false;
  bool zooming_ = false;
  int lockedAxis_ = 0;  // 0 undecided, 1 horizontal, 2 vertical
  Point dragStart_;
  Point fingerTotal_;

  double minimumZoomScale_ = 1;
  double maximumZoomScale_ = 1;
  double zoomScale_ = 1;
  double pinchStartScale_ = 1;

  void panned(PanGestureRecognizer& pan);
  void pinched(PinchGestureRecognizer& pinch);
  void yieldDragToZoom();
  void updatePinchRecognizer();
  // A window-space vector in this view's axes (a turned table scrolls along its own axis).
  [[nodiscard]] Point vectorFromWindow(const Point& v) const;

  std::shared_ptr<PanGestureRecognizer> pan_;
  std::shared_ptr<PinchGestureRecognizer> pinch_;
  Point panLast_;
  Point pinchAnchor_;
  std::unique_ptr<Motion> motion_;
  std::uint64_t motionGeneration_ = 0;

  std::map<ObserverId, std::pair<QString, Observer>> observers_;
  ObserverId nextObserverId_ = 1;
  std::map<const void*, std::shared_ptr<void>> associated_;
};

}  // namespace ui
