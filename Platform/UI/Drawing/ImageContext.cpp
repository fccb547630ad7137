#include "Platform/UI/Drawing/ImageContext.h"

#include "Platform/UI/Views/Screen.h"

#include <sys/mman.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace ui {

namespace {
thread_local std::vector<std::unique_ptr<ImageContext>> contextStack;
constexpr int kDotsPerMeterAt72Dpi = 2835;

// A window's frame and other screen-sized bitmaps lie on memory the kernel may back with huge pages: otherwise
// their first fill takes a page fault for every 4 KiB, which on a virtual machine costs several times the
// drawing (a phone-sized frame: about 10 ms against under 1). Only where rounding up to whole huge pages wastes
// little.
QImage allocateBitmap(int pixelWidth, int pixelHeight) {
  constexpr auto kFormat = QImage::Format_ARGB32_Premultiplied;
  constexpr std::size_t kHugePage = std::size_t{2} << 20;
  const auto bytesPerLine = static_cast<qsizetype>(pixelWidth) * 4;
  const std::size_t bytes = static_cast<std::size_t>(bytesPerLine) * static_cast<std::size_t>(pixelHeight);
  const std::size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
  if (pixelWidth <= 0 || pixelHeight <= 0 || bytes < kHugePage || rounded - bytes > bytes / 4) {
    return QImage(std::max(pixelWidth, 0), std::max(pixelHeight, 0), kFormat);
  }
  void* data = std::aligned_alloc(kHugePage, rounded);
  if (data == nullptr) {
    return QImage(pixelWidth, pixelHeight, kFormat);
  }
  (void)::madvise(data, rounded, MADV_HUGEPAGE);  // advice only: without it the pages are ordinary ones
  return QImage(static_cast<uchar*>(data), pixelWidth, pixelHeight, bytesPerLine, kFormat,
                [](void* memory) { std::free(memory); }, data);
}
}  // namespace

QImage ImageContext::makeBitmap(int pixelWidth, int pixelHeight, bool opaque) {
  QImage img = allocateBitmap(pixelWidth, pixelHeight);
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
