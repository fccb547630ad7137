#include "Classes/shell/helpers/UIImage+Extension.h"

#include "Classes/shell/helpers/UIImage+Crop.h"

#include "Platform/UI/Drawing/ImageContext.h"

#include <QRect>

namespace UIImage_Extension {

ui::Image::Ptr imageWithColor(const ui::Color& color) { return ui::Image::imageWithColor(color, {1, 1}); }

ui::Image::Ptr scaleToSize(const ui::Image& image, const ui::Size& size) {
  ui::ImageContext ctx(size, false, 1);
  image.drawInRect({0, 0, size.width, size.height});
  return ctx.image();
}

ui::Image::Ptr cutCenterSize(const ui::Image& image, const ui::Size& size) {
  // Measured on the upright pixels, so a photo taken on its side is cut around its visible centre and the
  // thumbnail stands the right way up.
  const QImage& upright = image.uprightBitmap();
  const double W = upright.width();
  const double H = upright.height();
  const double r = size.width / size.height;
  QRectF crop;
  if (W / H > r) {
    crop = QRectF((W - H * r) / 2, 0, H * r, H);
  } else {
    crop = QRectF(0, (H - W / r) / 2, W, W / r);
  }
  const ui::Image::Ptr part = ui::Image::make(upright.copy(crop.toRect()), 1.0);
  return scaleToSize(*part, size);
}

ui::Image::Ptr makeRoundCornersWithRadius(const ui::Image& image, double radius) {
  const ui::Size size = image.size();
  ui::ImageContext ctx(size, false, image.scale());
  ui::DrawingContext& dc = ctx.context();
  dc.addPath(ui::BezierPath::bezierPathWithRoundedRect({0, 0, size.width, size.height}, radius));
  dc.clip();
  image.drawInRect({0, 0, size.width, size.height});
  return ctx.image();
}

ui::Image::Ptr imageWithFullResolutionRepresentation(const ui::AssetRepresentation& representation) {
  QImage bitmap = representation.fullResolutionImage();
  if (bitmap.isNull()) {
    return nullptr;
  }
  // The same quarter turns and mirrors as an image of the platform standing upright.
  return UIImage_Crop::rotateUIImage(ui::Image::make(std::move(bitmap), 1.0, representation.orientation()));
}

ui::Image::Ptr toBlack(const ui::Image& image) {
  QImage bitmap = image.uprightBitmap().convertToFormat(QImage::Format_ARGB32_Premultiplied);
  // Premultiplied, so zero colour with the pixel's own alpha is exactly black at that opacity.
  for (int y = 0; y < bitmap.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(bitmap.scanLine(y));
    for (int x = 0; x < bitmap.width(); ++x) {
      row[x] = qRgba(0, 0, 0, qAlpha(row[x]));
    }
  }
  return ui::Image::make(std::move(bitmap), 1.0);
}

}  // namespace UIImage_Extension
