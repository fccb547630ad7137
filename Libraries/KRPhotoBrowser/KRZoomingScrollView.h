/*
 * Defines a page that acts as its own scroll, gesture and tap delegate, so user input comes back
 * to the object that owns the views. The browser creates pages, gives each a photo, passes on
 * loading progress or failure, and empties a page before using it for another photo. The page
 * calls back through a weak pointer, so it works on quietly if the browser is gone.
 */
#pragma once

#include "Libraries/KRPhotoBrowser/KRBrowserCaptionView.h"
#include "Libraries/KRPhotoBrowser/KRBrowserPhoto.h"
#include "Libraries/KRPhotoBrowser/KRTapDetectingImageView.h"
#include "Libraries/KRPhotoBrowser/KRTapDetectingView.h"

#include "Platform/UI/Gestures/GestureRecognizer.h"
#include "Platform/UI/Lists/ScrollView.h"
#include "Platform/UI/Views/ImageView.h"
#include "Platform/UI/Widgets/CircularProgressView.h"

#include <memory>

class KRPhotoBrowser;

// One page of the photo browser: zooms the item's picture between the fit and four screen pixels per pixel,
// shows the sender's picture and a progress ring until it is there, and turns taps into control toggling
// (a single tap, after 0.2 s) and zooming (a double tap).
class KRZoomingScrollView final : public ui::ScrollView,
                                  public ui::ScrollViewDelegate,
                                  public KRTapDetectingViewDelegate,
                                  public KRTapDetectingImageViewDelegate,
                                  public ui::GestureRecognizerDelegate {
 public:
  static constexpr int kProgressTag = 101;
  static constexpr double kToggleDelay = 0.2;

  // The way to get a usable page: the bare constructor leaves the subviews null, and setPhoto,
  // setProgress and layout dereference them.
  [[nodiscard]] static std::shared_ptr<KRZoomingScrollView> create(const std::shared_ptr<KRPhotoBrowser>& browser);
  KRZoomingScrollView() = default;

  [[nodiscard]] std::shared_ptr<KRPhotoBrowser> photoBrowser() const { return browser_.lock(); }
  [[nodiscard]] const KRBrowserPhoto::Ptr& photo() const { return photo_; }
  void setPhoto(const KRBrowserPhoto::Ptr& photo);
  // Set from outside; prepareForReuse takes it off its superview and releases it.
  std::shared_ptr<KRBrowserCaptionView> captionView;
  // Read here only by the double-tap handler; the zoom limits are set regardless of it.
  bool allowScale = true;
  [[nodiscard]] const std::shared_ptr<ui::ImageView>& thumbnailView() const { return thumbnail_; }
  [[nodiscard]] const std::shared_ptr<KRTapDetectingImageView>& photoImageView() const { return imageView_; }
  [[nodiscard]] const std::shared_ptr<KRTapDetectingView>& tapView() const { return tapView_; }
  [[nodiscard]] const std::shared_ptr<ui::CircularProgressView>& progressView() const { return progress_; }

  void prepareForReuse();
  void displayImage();
  void displayImageFailure();
  void setProgress(float progress, const KRBrowserPhoto::Ptr& photo);
  void setMaxMinZoomScalesForCurrentBounds();

  void layoutSubviews() override;
  [[nodiscard]] ui::View::Ptr viewForZoomingInScrollView(ui::ScrollView& scrollView) override;
  void scrollViewWillBeginDragging(ui::ScrollView& scrollView) override;
  void scrollViewWillBeginZooming(ui::ScrollView& scrollView, const ui::View::Ptr& view) override;
  void scrollViewDidEndDragging(ui::ScrollView& scrollView, bool decelerate) override;
  [[nodiscard]] bool gestureRecognizerShouldBegin(ui::GestureRecognizer& recognizer) override;

  // Triple taps are not overridden, so they fall to the empty defaults of the delegate interfaces.
  void viewSingleTapDetected(KRTapDetectingView& view, const ui::Touch& touch) override;
  void viewDoubleTapDetected(KRTapDetectingView& view, const ui::Touch& touch) override;
  void imageViewSingleTapDetected(KRTapDetectingImageView& view, const ui::Touch& touch) override;
  void imageViewDoubleTapDetected(KRTapDetectingImageView& view, const ui::Touch& touch) override;

 private:
  void build(const std::shared_ptr<KRPhotoBrowser>& browser);
  void handleSingleTap();
  void handleDoubleTap(const ui::Point& point);

  std::weak_ptr<KRPhotoBrowser> browser_;
  // Null on an emptied page; displayImage and setProgress then do nothing.
  KRBrowserPhoto::Ptr photo_;
  std::shared_ptr<KRTapDetectingView> tapView_;
  std::shared_ptr<ui::ImageView> thumbnail_;
  // The image it holds also marks the photo as displayed, which is what displayImage checks.
  std::shared_ptr<KRTapDetectingImageView> imageView_;
  std::shared_ptr<ui::CircularProgressView> progress_;
};
