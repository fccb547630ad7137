#pragma once

#include "Libraries/KRCamera/KRCameraCropView.h"

#include "Platform/UI/Controllers/ViewController.h"
#include "Platform/UI/Drawing/Image.h"
#include "Platform/UI/Gestures/GestureRecognizer.h"
#include "Platform/UI/Gestures/PanGestureRecognizer.h"
#include "Platform/UI/Gestures/PinchGestureRecognizer.h"
#include "Platform/UI/Gestures/TapGestureRecognizer.h"
#include "Platform/UI/Views/ImageView.h"

#include <QImage>

#include <array>
#include <memory>

// Four corners: top-left, top-right, bottom-left, bottom-right.
using KRCameraRectangle = std::array<ui::Point, 4>;

// The base screen for cropping a photo: the photo in an image view behind a crop overlay with a fixed window;
// one finger moves it, two zoom it, a double tap resets it; when the photo no longer covers the window it is
// pulled back. The rendering draws exactly what the window shows into a new bitmap of a chosen width.
class KRCameraBaseCropViewController : public ui::ViewController, public ui::GestureRecognizerDelegate {
 public:
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

  void enableGestures(bool on);
  void setPanEnabled(bool on);
  void setScaleEnabled(bool on);
  void setTapToResetEnabled(bool on);
  void setRotateEnabled(bool on) { rotateEnabled_ = on; }
  [[nodiscard]] bool panEnabled() const { return panEnabled_; }
  [[nodiscard]] bool scaleEnabled() const { return scaleEnabled_; }
  [[nodiscard]] bool tapToResetEnabled() const { return tapToResetEnabled_; }
  [[nodiscard]] bool rotateEnabled() const { return rotateEnabled_; }

  // Lays the photo out to cover the window, overflowing it on one axis.
  void reset(bool animated);

  [[nodiscard]] ui::Rect cropRect();
  void setCropRect(const ui::Rect& rect);
  [[nodiscard]] ui::Size cropSize() { return cropRect().size; }
  void setCropSize(const ui::Size& size);

  [[nodiscard]] const ui::Image::Ptr& sourceImage() const { return source_; }
  void setSourceImage(const ui::Image::Ptr& image);
  // Made when first asked: the source itself, or a 120-point-wide copy when the source is larger than 1024.
  [[nodiscard]] const ui::Image::Ptr& previewImage();
  void setPreviewImage(const ui::Image::Ptr& image) { preview_ = image; }
  [[nodiscard]] std::shared_ptr<ui::ImageView> imageView() const { return imageView_.lock(); }
  [[nodiscard]] std::shared_ptr<KRCameraCropView> frameView() const { return frameView_.lock(); }
  void setFrameView(const std::shared_ptr<KRCameraCropView>& view) { frameView_ = view; }

  [[nodiscard]] double outputWidth() const { return outputWidth_; }
  void setOutputWidth(double width) { outputWidth_ = width; }
  [[nodiscard]] double minimumScale() const { return minimumScale_; }
  void setMinimumScale(double scale) { minimumScale_ = scale; }
  [[nodiscard]] double maximumScale() const { return maximumScale_; }
  void setMaximumScale(double scale) { maximumScale_ = scale; }
  [[nodiscard]] double scale() const { return scale_; }
  [[nodiscard]] const ui::Rect& initialImageFrame() const { return initialImageFrame_; }
  [[nodiscard]] const ui::AffineTransform& validTransform() const { return validTransform_; }
  [[nodiscard]] int gestureCount() const { return gestureCount_; }
  [[nodiscard]] const std::shared_ptr<ui::PanGestureRecognizer>& panRecognizer() const { return pan_; }
  [[nodiscard]] const std::shared_ptr<ui::PinchGestureRecognizer>& pinchRecognizer() const { return pinch_; }
  [[nodiscard]] const std::shared_ptr<ui::TapGestureRecognizer>& tapRecognizer() const { return tap_; }

  // The image redrawn upright at the size (scale 1).
  [[nodiscard]] static ui::Image::Ptr scaledImage(const ui::Image& image, const ui::Size& size, bool highQuality);
  // The bitmap, stored with the orientation, drawn upright at the size.
  [[nodiscard]] static QImage newScaledImage(const QImage& bitmap, ui::ImageOrientation orientation,
                                             const ui::Size& size, bool highQuality);
  // What the window shows, upright, `outputWidth` pixels wide: the image view's transform, the source bitmap
  // with its size and orientation, the window and the image view's size. Reads only its arguments, so it may
  // run on any thread.
  [[nodiscard]] static QImage newTransformedImage(const ui::AffineTransform& transform, const QImage& sourceImage,
                                                  const ui::Size& sourceSize, ui::ImageOrientation sourceOrientation,
                                                  double outputWidth, const ui::Rect& cropRect,
                                                  const ui::Size& imageViewSize);
  // The drawing transform that stands a bitmap of the orientation upright, and the size to draw it at.
  [[nodiscard]] static ui::AffineTransform transformForOrientation(ui::ImageOrientation orientation, ui::Size& size);

  [[nodiscard]] ui::Rect cropBoundsInSourceImage();
  [[nodiscard]] double imageRotation() const;
  [[nodiscard]] static ui::Rect boundingBoxForRect(const ui::Rect& rect, double radians);
  [[nodiscard]] KRCameraRectangle applyTransformToRect(const ui::Rect& rect) const;
  [[nodiscard]] static KRCameraRectangle applyTransformToRectangle(const ui::AffineTransform& transform,
                                                                   const KRCameraRectangle& rectangle);
  [[nodiscard]] static KRCameraRectangle rectangleFromRect(const ui::Rect& rect);
  [[nodiscard]] static ui::Rect rectFromRectangle(const KRCameraRectangle& rectangle);

  void checkBoundsWithTransform(const ui::AffineTransform& transform);
  [[nodiscard]] bool handleGestureState(ui::GestureRecognizerState state);
  [[nodiscard]] double boundedScale(double scale) const;
  void handlePan(ui::PanGestureRecognizer& recognizer);
  void handlePinch(ui::PinchGestureRecognizer& recognizer);
  void handleTap(ui::GestureRecognizer& recognizer);

  void touchesBegan(const ui::TouchSet& touches, const ui::Event* event) override;
  void touchesMoved(const ui::TouchSet& touches, const ui::Event* event) override;
  void touchesEnded(const ui::TouchSet& touches, const ui::Event* event) override;
  void touchesCancelled(const ui::TouchSet& touches, const ui::Event* event) override;

  [[nodiscard]] bool shouldRecognizeSimultaneouslyWithGestureRecognizer(ui::GestureRecognizer&,
                                                                        ui::GestureRecognizer&) override {
    return true;
  }

 protected:
  KRCameraBaseCropViewController() = default;

 private:
  void handleTouches(const ui::Event* event);
  void settle(const ui::AffineTransform& target, double newScale);

  bool panEnabled_ = false;
  bool rotateEnabled_ = false;
  bool scaleEnabled_ = false;
  bool tapToResetEnabled_ = false;
  std::weak_ptr<ui::ImageView> imageView_;
  ui::Image::Ptr source_;
  ui::Image::Ptr preview_;
  double outputWidth_ = 0;
  double minimumScale_ = 0;
  double maximumScale_ = 0;
  std::shared_ptr<ui::PanGestureRecognizer> pan_;
  std::shared_ptr<ui::PinchGestureRecognizer> pinch_;
  std::shared_ptr<ui::TapGestureRecognizer> tap_;
  std::weak_ptr<KRCameraCropView> frameView_;
  int gestureCount_ = 0;
  double scale_ = 1;
  ui::Point touchCenter_;
  ui::Point scaleCenter_;
  ui::Rect initialImageFrame_;
  ui::AffineTransform validTransform_;
};
