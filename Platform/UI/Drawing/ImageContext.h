#pragma once

#include "Platform/UI/Drawing/DrawingContext.h"
#include "Platform/UI/Drawing/Image.h"
#include "Platform/UI/Geometry/Size.h"

#include <QImage>
#include <QPainter>

#include <memory>

namespace ui {

// An offscreen bitmap of a size in points at a scale, with a drawing context that is current while it
// lives. begin/imageFromCurrent/end give the same as a stack, for code written in that style.
class ImageContext final {
 public:
  // A scale of 0 means the main screen's scale.
  ImageContext(const Size& size, bool opaque, double scale);
  ~ImageContext();
  ImageContext(const ImageContext&) = delete;
  ImageContext& operator=(const ImageContext&) = delete;

  [[nodiscard]] DrawingContext& context() { return *ctx_; }
  [[nodiscard]] double scale() const { return scale_; }
  [[nodiscard]] Size size() const { return size_; }
  // What has been drawn so far, as an image of the context's scale.
  [[nodiscard]] Image::Ptr image() const;
  // The raw premultiplied ARGB pixels, for code that works on bytes.
  [[nodiscard]] QImage& bitmap() { return bitmap_; }

  static void begin(const Size& size, bool opaque, double scale);
  [[nodiscard]] static Image::Ptr imageFromCurrent();
  static void end();

  // A premultiplied ARGB bitmap whose device resolution is 72 dpi, so a font's point size is one pixel per
  // point before any painter scaling.
  [[nodiscard]] static QImage makeBitmap(int pixelWidth, int pixelHeight, bool opaque);

 private:
  Size size_;
  double scale_;
  QImage bitmap_;
  std::unique_ptr<QPainter> painter_;
  std::unique_ptr<DrawingContext> ctx_;
  std::unique_ptr<DrawingContext::Scope> scope_;
};

}  // namespace ui
