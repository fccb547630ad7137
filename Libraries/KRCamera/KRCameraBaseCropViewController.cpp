/*
 * Shows a photo behind a fixed window, lets it be dragged and pinched, and renders the framed part
 * into a new bitmap. The gesture handlers move the image view freely, while
 * checkBoundsWithTransform keeps in validTransform_ a transform that still covers the window; when
 * the last gesture ends, settle animates the view to it. The overlay has to be set before
 * viewDidLoad, which attaches the recognizers to it, and the source before viewWillAppear, which
 * lays it out through reset. The static drawing functions use no controller state.
 */
#include "Libraries/KRCamera/KRCameraBaseCropViewController.h"

#include "Platform/Foundation/DispatchQueue.h"
#include "Platform/UI/Animation/ViewAnimation.h"
#include "Platform/UI/Gestures/Event.h"
#include "Platform/UI/Gestures/Touch.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr double kLongestPreviewSide = 1024;
constexpr double kPreviewWidth = 120;

}  // namespace

void KRCameraBaseCropViewController::viewDidLoad() {
  view()->setBackgroundColor(ui::Color::black());
  const auto overlay = frameView();
  if (overlay != nullptr) view()->addSubview(overlay);
  auto image = std::make_shared<ui::ImageView>();
  if (overlay != nullptr) {
    view()->insertSubviewBelow(image, overlay);
  } else {
    view()->addSubview(image);
  }
  // Only a weak pointer is kept, so the view hierarchy must own the image view; once it is gone,
  // the handlers find null and do nothing.
  imageView_ = image;

  const auto self = std::static_pointer_cast<KRCameraBaseCropViewController>(shared_from_this());
  pan_ = std::make_shared<ui::PanGestureRecognizer>();
  pan_->addTarget(self, &KRCameraBaseCropViewController::handlePan);
  // Touches must still arrive while a recognizer runs, because handleTouches derives touchCenter_
  // from them.
  pan_->setCancelsTouchesInView(false);
  pan_->setDelegate(std::static_pointer_cast<ui::GestureRecognizerDelegate>(self));
  // The setters may have run before the recognizers existed, so the stored flags are carried over
  // here.
  pan_->setEnabled(panEnabled_);
  pinch_ = std::make_shared<ui::PinchGestureRecognizer>();
  pinch_->addTarget(self, &KRCameraBaseCropViewController::handlePinch);
  pinch_->setCancelsTouchesInView(false);
  pinch_->setDelegate(std::static_pointer_cast<ui::GestureRecognizerDelegate>(self));
  pinch_->setEnabled(scaleEnabled_);
  tap_ = std::make_shared<ui::TapGestureRecognizer>();
  tap_->addTarget(self, &KRCameraBaseCropViewController::handleTap);
  tap_->setNumberOfTapsRequired(2);
  tap_->setEnabled(tapToResetEnabled_);
  if (overlay != nullptr) {
    overlay->addGestureRecognizer(pan_);
    overlay->addGestureRecognizer(pinch_);
    overlay->addGestureRecognizer(tap_);
  }
}

void KRCameraBaseCropViewController::viewWillAppear(bool) {
  reset(false);
  const auto image = imageView();
  if (image == nullptr) return;
  image->setImage(previewImage());
  if (preview_ == source_ || source_ == nullptr) return;
  // A sharper picture than the preview, made off the main thread.
  const QImage bitmap = source_->cgImage();
  const ui::ImageOrientation orientation = source_->imageOrientation();
  const ui::Size size = source_->size();
  // Brings the longer side to 1024: 4000 × 3000 gives a factor of 0.256 and a target of 1024 ×
  // 768.
  const double factor = kLongestPreviewSide / std::max(size.width, size.height);
  const ui::Size target(std::round(size.width * factor), std::round(size.height * factor));
  // The jobs hold the bitmap by value and the view weakly, so they never touch the controller, and
  // a view that has gone is skipped.
  const std::weak_ptr<ui::ImageView> weakImage = image;
  fnd::DispatchQueue::globalQueue()->async([bitmap, orientation, target, weakImage] {
    QImage sharper = newScaledImage(bitmap, orientation, target, true);
    fnd::DispatchQueue::mainQueue()->async([sharper = std::move(sharper), weakImage] {
      if (const auto view = weakImage.lock()) view->setImage(ui::Image::make(sharper));
    });
  });
}

void KRCameraBaseCropViewController::enableGestures(bool on) {
  setTapToResetEnabled(on);
  setPanEnabled(on);
  setScaleEnabled(on);
  setRotateEnabled(on);
}

void KRCameraBaseCropViewController::setPanEnabled(bool on) {
  panEnabled_ = on;
  if (pan_ != nullptr) pan_->setEnabled(on);
}

void KRCameraBaseCropViewController::setScaleEnabled(bool on) {
  scaleEnabled_ = on;
  if (pinch_ != nullptr) pinch_->setEnabled(on);
}

void KRCameraBaseCropViewController::setTapToResetEnabled(bool on) {
  tapToResetEnabled_ = on;
  if (tap_ != nullptr) tap_->setEnabled(on);
}

void KRCameraBaseCropViewController::setSourceImage(const ui::Image::Ptr& image) {
  // A different source drops the cached preview, including one given through setPreviewImage, so a
  // custom preview has to be set after the source.
  if (image != source_) preview_ = nullptr;
  source_ = image;
}

const ui::Image::Ptr& KRCameraBaseCropViewController::previewImage() {
  if (preview_ == nullptr && source_ != nullptr) {
    const ui::Size size = source_->size();
    if (size.width > kLongestPreviewSide || size.height > kLongestPreviewSide) {
      // The height follows the source's ratio, so 4000 × 3000 becomes 120 × 90.
      preview_ = scaledImage(*source_, {kPreviewWidth, kPreviewWidth * size.height / size.width}, false);
    } else {
      preview_ = source_;
    }
  }
  return preview_;
}

// Asking for the window may change it: one without width or height is first set to 320 × 320,
// since reset divides by the width. Without an overlay the result is an empty rect.
ui::Rect KRCameraBaseCropViewController::cropRect() {
  const auto overlay = frameView();
  if (overlay == nullptr) return {};
  const ui::Rect rect = overlay->cropRect();
  if (rect.size.width == 0 || rect.size.height == 0) overlay->setCropRect({0, 0, 320, 320});
  return overlay->cropRect();
}

void KRCameraBaseCropViewController::setCropRect(const ui::Rect& rect) {
  if (const auto overlay = frameView()) overlay->setCropRect(rect);
}

void KRCameraBaseCropViewController::setCropSize(const ui::Size& size) {
  const auto overlay = frameView();
  if (overlay == nullptr) return;
  // Uses the overlay's present bounds, so it must be laid out first: 375 × 667 and a 320 square
  // give the origin (27.5, 173.5).
  const ui::Rect b = overlay->bounds();
  setCropRect({(b.width() - size.width) / 2, (b.height() - size.height) / 2, size.width, size.height});
}

void KRCameraBaseCropViewController::reset(bool animated) {
  if (source_ == nullptr) return;
  const ui::Rect crop = cropRect();
  const ui::Size sourceSize = source_->size();
  // Matches the side that would otherwise fall short. A 4000 × 3000 photo has r = 0.75 against c =
  // 1 for a square window of 320, so its height becomes 320 and its width about 426.7.
  const double r = sourceSize.height / sourceSize.width;
  const double c = crop.height() / crop.width();
  ui::Size size;
  if (r > c) {
    size = {crop.width(), r * crop.width()};
  } else {
    size = {crop.height() / r, crop.height()};
  }
  scale_ = 1;
  // Overwrites a value given through setMinimumScale, so a caller's own minimum has to be set
  // after the reset.
  minimumScale_ = 1;
  initialImageFrame_ = {crop.midX() - size.width / 2, crop.midY() - size.height / 2, size.width, size.height};
  validTransform_ = ui::AffineTransform::makeScale(scale_, scale_);
  const auto image = imageView();
  if (image == nullptr) return;
  const ui::Rect initial = initialImageFrame_;
  const ui::AffineTransform valid = validTransform_;
  const auto apply = [image, initial, valid] {
    // The frame of a transformed view is not its layout size, so the old transform is cleared
    // before the frame is set.
    image->setTransform(ui::AffineTransform::identity());
    image->setFrame(initial);
    image->setTransform(valid);
  };
  if (!animated) {
    apply();
    return;
  }
  // Input is off so that no gesture changes the transform halfway. The completion checks the weak
  // pointer before using this, as the controller may be gone by then.
  view()->setUserInteractionEnabled(false);
  ui::ViewAnimation::animateWithDuration(0.25, apply, [weak = weak_from_this(), this](bool) {
    if (!weak.expired()) view()->setUserInteractionEnabled(true);
  });
}

void KRCameraBaseCropViewController::handleTouches(const ui::Event* event) {
  // Stays zero for fewer than two touches; otherwise it is their mean in the image view's
  // coordinates: (100, 40) and (200, 80) give (150, 60).
  touchCenter_ = {0, 0};
  const auto image = imageView();
  if (event == nullptr || image == nullptr || event->allTouches().size() < 2) return;
  double x = 0;
  double y = 0;
  for (const auto& touch : event->allTouches()) {
    const ui::Point p = touch->locationInView(image.get());
    x += p.x;
    y += p.y;
  }
  const double n = double(event->allTouches().size());
  touchCenter_ = {x / n, y / n};
}

void KRCameraBaseCropViewController::touchesBegan(const ui::TouchSet&, const ui::Event* event) { handleTouches(event); }
void KRCameraBaseCropViewController::touchesMoved(const ui::TouchSet&, const ui::Event* event) { handleTouches(event); }
void KRCameraBaseCropViewController::touchesEnded(const ui::TouchSet&, const ui::Event* event) { handleTouches(event); }
void KRCameraBaseCropViewController::touchesCancelled(const ui::TouchSet&, const ui::Event* event) {
  handleTouches(event);
}

// A limit of zero or less means no limit, and the minimum is tested first. With limits 1 and 3,
// 0.6 becomes 1 and 4 becomes 3.
double KRCameraBaseCropViewController::boundedScale(double scale) const {
  if (minimumScale_ > 0 && minimumScale_ > scale) return minimumScale_;
  if (maximumScale_ > 0 && maximumScale_ < scale) return maximumScale_;
  return scale;
}

void KRCameraBaseCropViewController::settle(const ui::AffineTransform& target, double newScale) {
  const auto image = imageView();
  if (image == nullptr) return;
  view()->setUserInteractionEnabled(false);
  ui::ViewAnimation::animateWithDuration(
      0.2, 0, ui::ViewAnimationOptionCurveEaseOut, [image, target] { image->setTransform(target); },
      [weak = weak_from_this(), this, newScale](bool) {
        if (weak.expired()) return;
        view()->setUserInteractionEnabled(true);
        // Changes only when the animation is over; until then scale_ holds the old value.
        scale_ = newScale;
      });
}

// Returns true while the handler should go on applying its gesture. Pan and pinch may overlap, so
// their begins and ends are counted and only the last end settles the photo: if a pinch ends
// during a pan, the count drops from 2 to 1 and nothing moves yet.
bool KRCameraBaseCropViewController::handleGestureState(ui::GestureRecognizerState state) {
  if (state != ui::GestureRecognizerState::Ended && state != ui::GestureRecognizerState::Cancelled) {
    if (state == ui::GestureRecognizerState::Began) ++gestureCount_;
    return true;
  }
  gestureCount_ = std::max(0, gestureCount_ - 1);
  if (gestureCount_ > 0) return false;
  const double b = boundedScale(scale_);
  if (b == scale_) {
    settle(validTransform_, scale_);
    return false;
  }
  const auto image = imageView();
  if (image == nullptr) return false;
  // The transform acts about the view's centre, so the focus is an offset from it: shift there,
  // scale, shift back, and the focus stays put. With scale_ at 1 and a minimum of 2 set after the
  // reset, the factor is 2.
  const ui::Point centre = image->bounds().center();
  const double dx = scaleCenter_.x - centre.x;
  const double dy = scaleCenter_.y - centre.y;
  checkBoundsWithTransform(image->transform().translate(dx, dy).scale(b / scale_, b / scale_).translate(-dx, -dy));
  settle(validTransform_, b);
  return false;
}

void KRCameraBaseCropViewController::handlePan(ui::PanGestureRecognizer& recognizer) {
  if (!handleGestureState(recognizer.state())) return;
  const auto image = imageView();
  if (image == nullptr) return;
  const ui::Point t = recognizer.translationInView(image.get());
  const ui::AffineTransform transform = image->transform().translate(t.x, t.y);
  // The photo follows the finger even past the window's edge. The view is updated first because
  // checkBoundsWithTransform reads its transform.
  image->setTransform(transform);
  checkBoundsWithTransform(transform);
  // Cleared so that the next call brings only new movement; otherwise earlier movement would be
  // added again.
  recognizer.setTranslation({0, 0}, image.get());
}

void KRCameraBaseCropViewController::handlePinch(ui::PinchGestureRecognizer& recognizer) {
  if (!handleGestureState(recognizer.state())) return;
  const auto image = imageView();
  if (image == nullptr) return;
  if (recognizer.state() == ui::GestureRecognizerState::Began) {
    // The focus is chosen once, at the start; the touch centre serves when the recognizer reports
    // fewer than two touches.
    scaleCenter_ = touchCenter_;
    if (recognizer.numberOfTouches() >= 2) {
      const ui::Point a = recognizer.locationOfTouch(0, image.get());
      const ui::Point b = recognizer.locationOfTouch(1, image.get());
      scaleCenter_ = {(a.x + b.x) / 2, (a.y + b.y) / 2};
    }
  }
  const ui::Point centre = image->bounds().center();
  const double dx = scaleCenter_.x - centre.x;
  const double dy = scaleCenter_.y - centre.y;
  const double s = recognizer.scale();
  const ui::AffineTransform transform = image->transform().translate(dx, dy).scale(s, s).translate(-dx, -dy);
  image->setTransform(transform.scale(s, s));
  // Put back to 1 so that the next call brings only the change since this one.
  recognizer.setScale(1);
  checkBoundsWithTransform(transform);
}

void KRCameraBaseCropViewController::handleTap(ui::GestureRecognizer&) { reset(true); }

double KRCameraBaseCropViewController::imageRotation() const {
  const auto image = imageView();
  if (image == nullptr) return 0;
  // The angle of the transformed x axis; an even scale cancels out, so a = 0 and b = 2 still give
  // a quarter turn.
  return std::atan2(image->transform().b, image->transform().a);
}

// Turns the rect about its own centre and returns the upright box around it: 320 × 200 after a
// quarter turn gives 200 × 320.
ui::Rect KRCameraBaseCropViewController::boundingBoxForRect(const ui::Rect& rect, double radians) {
  const ui::Point c = rect.center();
  const ui::AffineTransform turn =
      ui::AffineTransform::makeTranslation(-c.x, -c.y).concat(ui::AffineTransform::makeRotation(radians)).concat(
          ui::AffineTransform::makeTranslation(c.x, c.y));
  return turn.apply(rect);
}

KRCameraRectangle KRCameraBaseCropViewController::rectangleFromRect(const ui::Rect& r) {
  return {ui::Point{r.minX(), r.minY()}, ui::Point{r.maxX(), r.minY()}, ui::Point{r.minX(), r.maxY()},
          ui::Point{r.maxX(), r.maxY()}};
}

// Corner 3 is not read, so the corners must form an upright rectangle; checkBoundsWithTransform
// turns the photo back before calling this.
ui::Rect KRCameraBaseCropViewController::rectFromRectangle(const KRCameraRectangle& r) {
  return {r[0].x, r[0].y, r[1].x - r[0].x, r[2].y - r[0].y};
}

KRCameraRectangle KRCameraBaseCropViewController::applyTransformToRectangle(const ui::AffineTransform& t,
                                                                           const KRCameraRectangle& rectangle) {
  KRCameraRectangle out;
  for (std::size_t i = 0; i < 4; ++i) out[i] = t.apply(rectangle[i]);
  return out;
}

// A view's transform acts about its centre, hence the moves to the origin and back. Corners are
// returned because a rect cannot hold a turned shape.
KRCameraRectangle KRCameraBaseCropViewController::applyTransformToRect(const ui::Rect& rect) const {
  const auto image = imageView();
  const ui::AffineTransform t = image != nullptr ? image->transform() : ui::AffineTransform::identity();
  const ui::Point c = rect.center();
  const ui::AffineTransform about =
      ui::AffineTransform::makeTranslation(-c.x, -c.y).concat(t).concat(ui::AffineTransform::makeTranslation(c.x, c.y));
  return applyTransformToRectangle(about, rectangleFromRect(rect));
}

// Compares in a frame where the photo stands upright: its corners are turned back about the
// window's centre, and the window is widened to its turned bounding box. The photo's position
// comes from the image view's current transform; the argument is what gets stored, shifted if
// needed.
void KRCameraBaseCropViewController::checkBoundsWithTransform(const ui::AffineTransform& transform) {
  const ui::Rect crop = cropRect();
  const double rotation = imageRotation();
  const ui::Rect box = boundingBoxForRect(crop, rotation);
  const ui::Point c = crop.center();
  const ui::AffineTransform back = ui::AffineTransform::makeTranslation(-c.x, -c.y)
                                       .concat(ui::AffineTransform::makeRotation(-rotation))
                                       .concat(ui::AffineTransform::makeTranslation(c.x, c.y));
  const ui::Rect p =
      rectFromRectangle(applyTransformToRectangle(back, applyTransformToRect(initialImageFrame_)));
  if (p.contains(box)) {
    validTransform_ = transform;
    return;
  }
  // A photo smaller than the box cannot cover it by moving, so validTransform_ keeps its last
  // value and settling returns there.
  if (p.width() < box.width() || p.height() < box.height()) return;
  ui::AffineTransform t = transform;
  // translate() works in the photo's scaled units, hence the division: with t.a = 2 and no turn,
  // dx = 10 is passed as 5 and moves the photo by 10.
  const auto moveX = [&t](double dx) { t = t.translate(dx / t.a, 0); };
  const auto moveY = [&t](double dy) { t = t.translate(0, dy / t.d); };
  // With the origin covered only the far edges can be bare. Otherwise both sides are tested,
  // though at most one per axis applies: a photo from 10 to 436 over a box from 0 to 320 moves by
  // −10.
  if (p.contains(box.origin)) {
    if (box.maxX() > p.maxX()) moveX(box.maxX() - p.maxX());
    if (box.maxY() > p.maxY()) moveY(box.maxY() - p.maxY());
  } else {
    if (box.minX() < p.minX()) moveX(box.minX() - p.minX());
    if (box.maxX() > p.maxX()) moveX(box.maxX() - p.maxX());
    if (box.minY() < p.minY()) moveY(box.minY() - p.minY());
    if (box.maxY() > p.maxY()) moveY(box.maxY() - p.maxY());
  }
  validTransform_ = t;
}

ui::Rect KRCameraBaseCropViewController::cropBoundsInSourceImage() {
  const auto image = imageView();
  if (image == nullptr || source_ == nullptr) return {};
  const ui::Rect crop = cropRect();
  const ui::Point c = crop.center();
  // Undoes the view's transform about the window's centre, giving the window in the photo's
  // untransformed layout.
  const ui::AffineTransform inverse = ui::AffineTransform::makeTranslation(-c.x, -c.y)
                                          .concat(image->transform().inverted())
                                          .concat(ui::AffineTransform::makeTranslation(c.x, c.y));
  const ui::Rect inView = inverse.apply(crop);
  const ui::Size viewSize = image->bounds().size;
  const ui::Size sourceSize = source_->size();
  const double sx = sourceSize.width / viewSize.width;
  const double sy = sourceSize.height / viewSize.height;
  const ui::Point v = image->center();
  // Scales about the view's centre and turns y over, so the result's origin is not an offset from
  // the bitmap's top-left corner.
  const ui::AffineTransform toSource = ui::AffineTransform::makeTranslation(-v.x, -v.y)
                                           .concat(ui::AffineTransform::makeScale(sx, -sy))
                                           .concat(ui::AffineTransform::makeTranslation(v.x, v.y));
  return toSource.apply(inView);
}

ui::AffineTransform KRCameraBaseCropViewController::transformForOrientation(ui::ImageOrientation orientation,
                                                                            ui::Size& size) {
  // Angles turn clockwise here, since y points down.
  const double half = std::numbers::pi / 2;
  // The size comes in upright and goes out as the size to draw before turning: 300 × 400 with
  // Right is drawn 400 × 300, then turned by 90 degrees.
  ui::AffineTransform t;
  bool swap = false;
  switch (orientation) {
    case ui::ImageOrientation::Up: break;
    case ui::ImageOrientation::Down: t = ui::AffineTransform::makeRotation(std::numbers::pi); break;
    case ui::ImageOrientation::Left: t = ui::AffineTransform::makeRotation(-half); swap = true; break;
    case ui::ImageOrientation::Right: t = ui::AffineTransform::makeRotation(half); swap = true; break;
    case ui::ImageOrientation::UpMirrored: t = ui::AffineTransform::makeScale(-1, 1); break;
    case ui::ImageOrientation::DownMirrored:
      t = ui::AffineTransform::makeScale(-1, 1).concat(ui::AffineTransform::makeRotation(std::numbers::pi));
      break;
    // concat applies the left transform first, so the flip comes before the turn; for quarter
    // turns the reverse order gives another picture.
    case ui::ImageOrientation::LeftMirrored:
      t = ui::AffineTransform::makeScale(-1, 1).concat(ui::AffineTransform::makeRotation(-half));
      swap = true;
      break;
    case ui::ImageOrientation::RightMirrored:
      t = ui::AffineTransform::makeScale(-1, 1).concat(ui::AffineTransform::makeRotation(half));
      swap = true;
      break;
  }
  if (swap) size = {size.height, size.width};
  return t;
}

QImage KRCameraBaseCropViewController::newScaledImage(const QImage& bitmap, ui::ImageOrientation orientation,
                                                      const ui::Size& size, bool highQuality) {
  // A QImage with a zero side is null and cannot be painted, hence at least one pixel.
  const int w = std::max(1, int(std::lround(size.width)));
  const int h = std::max(1, int(std::lround(size.height)));
  QImage out(w, h, bitmap.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
  out.fill(Qt::transparent);
  if (bitmap.isNull()) return out;
  ui::Size drawn(w, h);
  const ui::AffineTransform turn = transformForOrientation(orientation, drawn);
  QPainter painter(&out);
  painter.setRenderHint(QPainter::SmoothPixmapTransform, highQuality);
  // The bitmap is drawn centred on the origin, so it turns about its middle, and is then moved to
  // the middle of the output.
  painter.setTransform(turn.concat(ui::AffineTransform::makeTranslation(w / 2.0, h / 2.0)).toQt());
  painter.drawImage(QRectF(-drawn.width / 2, -drawn.height / 2, drawn.width, drawn.height), bitmap);
  painter.end();
  return out;
}

ui::Image::Ptr KRCameraBaseCropViewController::scaledImage(const ui::Image& image, const ui::Size& size,
                                                           bool highQuality) {
  return ui::Image::make(newScaledImage(image.cgImage(), image.imageOrientation(), size, highQuality));
}

QImage KRCameraBaseCropViewController::newTransformedImage(const ui::AffineTransform& transform,
                                                           const QImage& sourceImage, const ui::Size&,
                                                           ui::ImageOrientation sourceOrientation, double outputWidth,
                                                           const ui::Rect& cropRect, const ui::Size& imageViewSize) {
  const double cw = cropRect.width();
  const double ch = cropRect.height();
  const int W = std::max(1, int(std::lround(outputWidth)));
  // Keeps the window's ratio: 1024 pixels across a 320 × 240 window give a height of 768.
  const int H = std::max(1, int(std::lround(outputWidth * ch / cw)));
  QImage out(W, H, QImage::Format_ARGB32_Premultiplied);
  out.fill(Qt::transparent);
  if (sourceImage.isNull() || cw <= 0 || ch <= 0) return out;
  // Drawn at the image view's untransformed size, not in bitmap pixels, so the on-screen transform
  // can be applied unchanged.
  ui::Size drawn = imageViewSize;
  const ui::AffineTransform turn = transformForOrientation(sourceOrientation, drawn);
  // Output pixels to the window's points about its centre, then the image view's transform (which acts about
  // its centre, the window's centre after a reset), then the bitmap stood upright.
  const ui::AffineTransform window =
      ui::AffineTransform::makeTranslation(cw / 2, ch / 2).concat(ui::AffineTransform::makeScale(W / cw, H / ch));
  // The window step moves in points before it scales to pixels: for 320 points and 1024 pixels the
  // centre goes to 160, then by 3.2 to 512.
  const ui::AffineTransform ctm = turn.concat(transform).concat(window);
  QPainter painter(&out);
  painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
  painter.setTransform(ctm.toQt());
  painter.drawImage(QRectF(-drawn.width / 2, -drawn.height / 2, drawn.width, drawn.height), sourceImage);
  painter.end();
  return out;
}
