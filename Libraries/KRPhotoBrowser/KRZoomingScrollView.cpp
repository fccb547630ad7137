/*
 * Runs one zoomable picture page. Setting a photo clears the old picture and asks the browser for
 * the new one; if it is there, it is laid out at its natural size and then scaled to fit,
 * otherwise the progress ring stands in. Layout keeps a picture smaller than the page centred.
 * Taps from the picture and from the view behind it end in the same two handlers, which, like the
 * drag and zoom callbacks, tell the browser when to keep, hide or toggle its controls.
 */
#include "Libraries/KRPhotoBrowser/KRZoomingScrollView.h"

#include "Classes/media/widgets/KRInnerScrolling.h"
#include "Libraries/KRPhotoBrowser/KRPhotoBrowser.h"

#include "Platform/UI/Gestures/PanGestureRecognizer.h"

#include "Platform/UI/Views/Screen.h"

#include <algorithm>
#include <cmath>

// Built in two steps because build hands out shared pointers to the page as a delegate, which
// needs a shared_ptr that already owns it.
std::shared_ptr<KRZoomingScrollView> KRZoomingScrollView::create(const std::shared_ptr<KRPhotoBrowser>& browser) {
  auto page = std::make_shared<KRZoomingScrollView>();
  page->build(browser);
  return page;
}

void KRZoomingScrollView::build(const std::shared_ptr<KRPhotoBrowser>& browser) {
  allowScale = true;
  browser_ = browser;
  const auto self = std::static_pointer_cast<KRZoomingScrollView>(sharedView());

  // Added first, so it lies behind the picture and catches the taps that land beside it.
  tapView_ = std::make_shared<KRTapDetectingView>(bounds());
  tapView_->tapDelegate = std::static_pointer_cast<KRTapDetectingViewDelegate>(self);
  tapView_->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
  tapView_->setBackgroundColor(ui::Color::clear());
  addSubview(tapView_);

  thumbnail_ = std::make_shared<ui::ImageView>(ui::Rect{});
  addSubview(thumbnail_);

  imageView_ = std::make_shared<KRTapDetectingImageView>(ui::Rect{});
  imageView_->tapDelegate = std::static_pointer_cast<KRTapDetectingImageViewDelegate>(self);
  imageView_->setBackgroundColor(ui::Color::clear());
  addSubview(imageView_);

  // The ring is centred on the screen, not on the page's bounds: a 375 by 812 screen puts its
  // origin at (170, 388.5).
  const ui::Size screen = ui::Screen::mainScreen().bounds().size;
  progress_ = std::make_shared<ui::CircularProgressView>(
      ui::Rect{(screen.width - 35) / 2, (screen.height - 35) / 2, 35, 35});
  progress_->setProgress(0);
  progress_->setTag(kProgressTag);
  progress_->setLineWidth(3.5);
  if (browser && browser->useWhiteBackgroundColor) {
    progress_->setTrackColor(ui::Color::colorWithWhite(0.8));
    progress_->setProgressColor(ui::Color::fromRGBA255(255, 165, 0));
  } else {
    progress_->setTrackColor(ui::Color::colorWithWhite(0.4));
    progress_->setProgressColor(ui::Color::colorWithWhite(1.0));
  }
  addSubview(progress_);

  setBackgroundColor(ui::Color::clear());
  setDelegate(std::static_pointer_cast<ui::ScrollViewDelegate>(self));
  setShowsHorizontalScrollIndicator(false);
  setShowsVerticalScrollIndicator(false);
  setDecelerationRate(0.99);
  setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
  panGestureRecognizer()->setDelegate(std::static_pointer_cast<ui::GestureRecognizerDelegate>(self));
}

bool KRZoomingScrollView::gestureRecognizerShouldBegin(ui::GestureRecognizer& recognizer) {
  if (&recognizer != panGestureRecognizer().get()) return true;
  // Only this page's own pan is put to the test, with the distance dragged so far; other
  // recognizers begin freely.
  return KRInnerScrollViewTakesDrag(*this, panGestureRecognizer()->translationInView(this));
}

void KRZoomingScrollView::setPhoto(const KRBrowserPhoto::Ptr& photo) {
  // Must come before displayImage, which returns early while the view still holds a picture.
  imageView_->setImage(nullptr);
  photo_ = photo;
  displayImage();
}

void KRZoomingScrollView::prepareForReuse() {
  // With no photo, displayImage returns at once, so this only empties the page.
  setPhoto(nullptr);
  if (captionView) captionView->removeFromSuperview();
  captionView.reset();
}

// Does nothing once a picture is on show, so it can be called again whenever the photo's image may
// have arrived.
void KRZoomingScrollView::displayImage() {
  if (!photo_ || imageView_->image()) return;
  // Zoom goes back to 1 before the frame is set, so that the frame below means the picture's
  // natural size.
  setMaximumZoomScale(1);
  setMinimumZoomScale(1);
  setZoomScale(1);
  setContentSize({});
  const auto browser = photoBrowser();
  const auto image = browser ? browser->imageForPhoto(photo_) : photo_->underlyingImage();
  if (image) {
    progress_->removeFromSuperview();
    imageView_->setImage(image);
    imageView_->setHidden(false);
    imageView_->setFrame({0, 0, image->size().width, image->size().height});
    setContentSize(image->size());
    thumbnail_->setHidden(true);
    thumbnail_->setImage(nullptr);
    setMaxMinZoomScalesForCurrentBounds();
  } else {
    imageView_->setHidden(true);
    progress_->setAlpha(1);
  }
  if (browser) {
    // For type 0, saving is allowed once the picture is there; for type 1 it is refused. Other
    // types leave the browser's setting as it was.
    if (photo_->type == 0) {
      browser->setAllowSaveImage(image != nullptr);
    } else if (photo_->type == 1) {
      browser->setAllowSaveImage(false);
    }
  }
  setNeedsLayout();
}

void KRZoomingScrollView::displayImageFailure() { progress_->removeFromSuperview(); }

void KRZoomingScrollView::setProgress(float progress, const KRBrowserPhoto::Ptr& photo) {
  if (!photo || !photo_ || !photo->photoURL() || !photo_->photoURL()) return;
  // Photos are matched by URL text, so a report for another photo does not move this ring. Lower
  // values than the one shown are ignored too, so the ring never runs backwards here.
  if (photo->photoURL()->toString() != photo_->photoURL()->toString()) return;
  if (progress > progress_->progress()) progress_->setProgress(progress);
}

// Fits the picture inside the bounds and sets the zoom range. A 1000 by 2000 picture in a 400 by
// 800 page gets a minimum of 0.4 and, at screen scale 2, a maximum of 4 / 2 = 2. A 100 by 100
// picture there gets a minimum of 4, which also becomes its maximum.
void KRZoomingScrollView::setMaxMinZoomScalesForCurrentBounds() {
  setMaximumZoomScale(1);
  setMinimumZoomScale(1);
  // Zooming changes the picture view's frame, so the scale returns to 1 before the size is read
  // from it.
  setZoomScale(1);
  const auto& image = imageView_->image();
  if (!image) return;
  const ui::Size box = bounds().size;
  const ui::Size size = imageView_->frame().size;
  if (size.width <= 0 || size.height <= 0) return;
  const double minScale = std::min(box.width / size.width, box.height / size.height);
  const double screenScale = ui::Screen::mainScreen().scale();
  // A small picture is enlarged to fit, so the maximum never falls below the fit.
  const double maxScale = std::max(screenScale > 0 ? 4 / screenScale : 4.0, minScale);
  setMaximumZoomScale(maxScale);
  setMinimumZoomScale(minScale);
  setZoomScale(minScale);
  imageView_->setFrame({0, 0, imageView_->frame().width(), imageView_->frame().height()});
  setNeedsLayout();
}

void KRZoomingScrollView::layoutSubviews() {
  tapView_->setFrame(bounds());
  ui::ScrollView::layoutSubviews();
  const ui::Size box = bounds().size;
  ui::Rect frame = imageView_->frame();
  // A picture 301 wide in a box 400 wide starts at floor(49.5) = 49; one that fills or exceeds the
  // box starts at 0 and is scrolled instead.
  frame.origin.x = box.width > frame.width() ? std::floor((box.width - frame.width()) / 2) : 0;
  frame.origin.y = box.height > frame.height() ? std::floor((box.height - frame.height()) / 2) : 0;
  // Written only on a real change, so a settled layout leaves the frame alone.
  if (frame != imageView_->frame()) imageView_->setFrame(frame);
}

ui::View::Ptr KRZoomingScrollView::viewForZoomingInScrollView(ui::ScrollView&) { return imageView_; }

void KRZoomingScrollView::scrollViewWillBeginDragging(ui::ScrollView&) {
  if (const auto b = photoBrowser()) b->cancelControlHiding();
}

void KRZoomingScrollView::scrollViewWillBeginZooming(ui::ScrollView&, const ui::View::Ptr&) {
  if (const auto b = photoBrowser()) b->cancelControlHiding();
}

void KRZoomingScrollView::scrollViewDidEndDragging(ui::ScrollView&, bool) {
  if (const auto b = photoBrowser()) b->hideControlsAfterDelay();
}

// The first tap of a double tap arrives here too, so the toggle is scheduled rather than done,
// leaving the second tap time to cancel it.
void KRZoomingScrollView::handleSingleTap() {
  if (const auto b = photoBrowser()) b->scheduleToggle();
}

void KRZoomingScrollView::handleDoubleTap(const ui::Point& point) {
  // Leaves before the cancel below, so with scaling off the toggle scheduled by the first tap
  // still happens.
  if (!allowScale) return;
  const auto b = photoBrowser();
  if (b) b->cancelPendingToggle();
  // Any scale short of the maximum zooms in around the tapped point; only at the maximum does a
  // double tap go back to the fit.
  if (zoomScale() != maximumZoomScale()) {
    zoomToRect({point.x, point.y, 1, 1}, true);
  } else {
    setZoomScale(minimumZoomScale(), true);
  }
  if (b) b->hideControlsAfterDelay();
}

void KRZoomingScrollView::viewSingleTapDetected(KRTapDetectingView&, const ui::Touch&) { handleSingleTap(); }

void KRZoomingScrollView::viewDoubleTapDetected(KRTapDetectingView& view, const ui::Touch& touch) {
  handleDoubleTap(touch.locationInView(&view));
}

void KRZoomingScrollView::imageViewSingleTapDetected(KRTapDetectingImageView&, const ui::Touch&) { handleSingleTap(); }

void KRZoomingScrollView::imageViewDoubleTapDetected(KRTapDetectingImageView& view, const ui::Touch& touch) {
  handleDoubleTap(touch.locationInView(&view));
}
