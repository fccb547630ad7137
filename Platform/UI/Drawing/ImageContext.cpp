#include "Platform/UI/Drawing/ImageContext.h"

#include "Platform/UI/Views/Screen.h"

#include <cmath>
#include <vector>

namespace ui {

namespace {
thread_local std::vector<std::unique_ptr<ImageContext>> contextStack;
constexpr int kDotsPerMeterAt72Dpi = 2835;
}  // namespace

QImage ImageContext::makeBitmap(int pixelWidth, int pixelHeight, bool opaque) {
  QImage img(std::max(pixelWidth, 0), std::max(pixelHeight, 0), QImage::Format_ARGB32_Premultiplied);
  img.setDotsPerMeterX(kDotsPerMeterAt72Dpi);
  img.setDotsPerMeterY(kDotsPerMeterAt72Dpi);
  img.fill(opaque ? Qt::black : Qt::transparent);
  return img;
}

ImageContext::ImageContext(const Size& size, bool opaque, double scale)
    : size_(size), scale_(scale > 0 ? scale : Screen::mainScreen().scale()) {
  bitmap_ = makeBitmap(int(std::ceil(size.width * scale_)), int(std::ceil(size.height * scale_)), opaque);
  painter_ = std::make_unique<QPainter>();
  if (!bitmap_.isNull()) {
    painter_->begin(&bitmap_);
    painter_->setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform | QPainter::TextAntialiasing);
    painter_->scale(scale_, scale_);
  }
  ctx_ = std::make_unique<DrawingContext>(*painter_, scale_);
  scope_ = std::make_unique<DrawingContext::Scope>(*ctx_);
}

ImageContext::~ImageContext() {
  scope_.reset();
  ctx_.reset();
  if (painter_->isActive()) {
    painter_->end();
  }
}

Image::Ptr ImageContext::image() const {
  if (bitmap_.isNull()) {
    return nullptr;
  }
  return Image::make(bitmap_.copy(), scale_);
}

void ImageContext::begin(const Size& size, bool opaque, double scale) {
  contextStack.push_back(std::make_unique<ImageContext>(size, opaque, scale));
}

Image::Ptr ImageContext::imageFromCurrent() { return contextStack.empty() ? nullptr : contextStack.back()->image(); }

void ImageContext::end() {
  if (!contextStack.empty()) {
    contextStack.pop_back();
  }
}

}  // namespace ui
