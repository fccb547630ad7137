#include "Platform/UI/Views/BlurredImageView.h"

#include <QImage>

#include <algorithm>
#include <cmath>
#include <vector>

namespace ui {

namespace {

// One box pass along rows (horizontal) or columns, on premultiplied ARGB.
void boxPass(QImage& img, int r, bool horizontal) {
  const int w = img.width();
  const int h = img.height();
  const int lines = horizontal ? h : w;
  const int len = horizontal ? w : h;
  std::vector<QRgb> src(static_cast<std::size_t>(len));
  for (int line = 0; line < lines; ++line) {
    auto at = [&](int i) -> QRgb& {
      return horizontal ? reinterpret_cast<QRgb*>(img.scanLine(line))[i]
                        : reinterpret_cast<QRgb*>(img.scanLine(i))[line];
    };
    for (int i = 0; i < len; ++i) {
      src[static_cast<std::size_t>(i)] = at(i);
    }
    long sa = 0, sr = 0, sg = 0, sb = 0;
    const int span = 2 * r + 1;
    auto add = [&](int i, int sign) {
      const QRgb c = src[static_cast<std::size_t>(std::clamp(i, 0, len - 1))];
      sa += sign * qAlpha(c);
      sr += sign * qRed(c);
      sg += sign * qGreen(c);
      sb += sign * qBlue(c);
    };
    for (int i = -r; i <= r; ++i) {
      add(i, 1);
    }
    for (int i = 0; i < len; ++i) {
      at(i) = qRgba(static_cast<int>(sr / span), static_cast<int>(sg / span), static_cast<int>(sb / span),
                    static_cast<int>(sa / span));
      add(i + r + 1, 1);
      add(i - r, -1);
    }
  }
}

}  // namespace

BlurredImageView::BlurredImageView(const Rect& frame, double blurRadius) : ImageView(frame), radius_(blurRadius) {
  setContentMode(ContentMode::ScaleAspectFill);
  setClipsToBounds(true);
}

void BlurredImageView::setBlurRadius(double radius) {
  radius_ = radius;
  setImage(blurredImage(original_, radius_));
}

void BlurredImageView::setOriginalImage(Image::Ptr image) {
  original_ = std::move(image);
  setImage(blurredImage(original_, radius_));
}

Image::Ptr BlurredImageView::blurredImage(const Image::Ptr& image, double radiusInPoints) {
  if (!image || image->uprightBitmap().isNull()) {
    return image;
  }
  const int r = static_cast<int>(std::lround(radiusInPoints * image->scale() / 3));
  QImage img = image->uprightBitmap().convertToFormat(QImage::Format_ARGB32_Premultiplied);
  if (r > 0) {
    for (int pass = 0; pass < 3; ++pass) {
      boxPass(img, r, true);
      boxPass(img, r, false);
    }
  }
  return Image::make(std::move(img), image->scale());
}

}  // namespace ui
