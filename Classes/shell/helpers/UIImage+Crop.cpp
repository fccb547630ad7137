#include "Classes/shell/helpers/UIImage+Crop.h"

#include "Platform/UI/Drawing/ImageContext.h"

#include <QPainter>
#include <QTransform>

#include <cmath>
#include <numbers>

namespace {

// Quarter turns computed with pi leave 1e-16 residues that make the painter resample every pixel; the
// exact matrix moves pixels without blending them.
QTransform snapped(const QTransform& t) {
  auto snap = [](double v) {
    const double r = std::round(v);
    return std::abs(v - r) < 1e-9 ? r : v;
  };
  return {snap(t.m11()), snap(t.m12()), snap(t.m21()), snap(t.m22()), snap(t.dx()), snap(t.dy())};
}

}  // namespace

namespace UIImage_Crop {

ui::Image::Ptr createRoundedRectImage(const ui::Image& image, const ui::Size& /*size*/, double radius) {
  const int w = int(image.size().width);
  const int h = int(image.size().height);
  if (w <= 0 || h <= 0) {
    return nullptr;
  }
  const double r = radius == 0 ? 8 : radius;
  ui::ImageContext ctx({double(w), double(h)}, false, 1);
  ui::DrawingContext& dc = ctx.context();
  // Four tangent arcs from the middle of the right edge, corner by corner; the path is laid in the bitmap's
  // own units, which is the unit-radius path scaled by r.
  dc.beginPath();
  dc.moveToPoint(w, h / 2.0);
  dc.addArcToPoint(w, h, w / 2.0, h, r);
  dc.addArcToPoint(0, h, 0, h / 2.0, r);
  dc.addArcToPoint(0, 0, w / 2.0, 0, r);
  dc.addArcToPoint(w, 0, w, h / 2.0, r);
  dc.closePath();
  dc.clip();
  image.drawInRect({0, 0, double(w), double(h)});
  return ctx.image();
}

ui::Image::Ptr returnImage(const ui::Image& image, const ui::Size& size) {
  ui::ImageContext ctx(size, false, 1);
  image.drawInRect({0, 0, size.width, size.height});
  return ctx.image();
}

ui::Image::Ptr croppedImage(const ui::Image& image, const ui::Rect& rect) {
  // In the pixels of the picture as seen, so a photo taken on its side crops like its upright copy.
  const QImage& upright = image.uprightBitmap();
  const QRect pixels = rect.toQt().toRect().intersected(upright.rect());
  return ui::Image::make(upright.copy(pixels), 1.0);
}

ui::Image::Ptr rotateUIImage(const ui::Image::Ptr& image) {
  using O = ui::ImageOrientation;
  const O o = image->imageOrientation();
  if (o == O::Up) {
    return image;
  }
  const double W = std::round(image->size().width);
  const double H = std::round(image->size().height);
  constexpr double pi = std::numbers::pi;

  // The transform is worked out with y pointing up, as the bitmap drawing it comes from; `flip` turns that
  // into the bitmap's rows, and `fromTop` puts the source's first row at the top of its rectangle.
  QTransform t;
  switch (o) {
    case O::Down:
    case O::DownMirrored:
      t.translate(W, H).rotateRadians(pi);
      break;
    case O::Left:
    case O::LeftMirrored:
      t.translate(W, 0).rotateRadians(pi / 2);
      break;
    case O::Right:
    case O::RightMirrored:
      t.translate(0, H).rotateRadians(-pi / 2);
      break;
    default:
      break;
  }
  switch (o) {
    case O::LeftMirrored:
    case O::RightMirrored:
      t.translate(H, 0).scale(-1, 1);
      break;
    case O::UpMirrored:
    case O::DownMirrored:
      t.translate(W, 0).scale(-1, 1);
      break;
    default:
      break;
  }
  const bool sideways = o == O::Left || o == O::Right || o == O::LeftMirrored || o == O::RightMirrored;
  const double dw = sideways ? H : W;
  const double dh = sideways ? W : H;

  QImage out = ui::ImageContext::makeBitmap(int(W), int(H), false);
  QPainter painter(&out);
  // Quarter turns at scale 1 move whole pixels; only a denser bitmap drawn at its point size is resampled.
  painter.setRenderHint(QPainter::SmoothPixmapTransform, image->scale() != 1);
  const QTransform fromTop(1, 0, 0, -1, 0, dh);
  const QTransform flip(1, 0, 0, -1, 0, H);
  painter.setTransform(snapped(fromTop * t * flip));
  painter.drawImage(QRectF(0, 0, dw, dh), image->cgImage());
  painter.end();
  return ui::Image::make(std::move(out), 1.0);
}

ui::Image::Ptr screenshotFromView(ui::View& view) {
  const ui::Rect frame = view.frame();
  ui::ImageContext ctx({frame.width() * 2, frame.height() * 2}, true, 0);
  view.renderInContext(ctx.context());
  return ctx.image();
}

}  // namespace UIImage_Crop
