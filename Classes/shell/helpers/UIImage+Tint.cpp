/*
 * Tints by painting the colour first and the image over it, so the image's alpha decides how much
 * of the fill stays.
 */
#include "Classes/shell/helpers/UIImage+Tint.h"

#include "Platform/UI/Drawing/ImageContext.h"

namespace UIImage_Tint {

ui::Image::Ptr imageWithTintColor(const ui::Image& image, const ui::Color& color) {
  return imageWithTintColor(image, color, ui::BlendMode::DestinationIn);
}

ui::Image::Ptr imageWithTintColor(const ui::Image& image, const ui::Color& color, ui::BlendMode blendMode) {
  const ui::Size size = image.size();
  const ui::Rect bounds{0, 0, size.width, size.height};
  ui::ImageContext ctx(size, false, 0);
  ui::DrawingContext& dc = ctx.context();
  dc.setFillColor(color);
  dc.fillRect(bounds);
  image.drawInRect(bounds, blendMode, 1.0);
  // Other modes can leave the fill showing outside the shape; a DestinationIn first draw has
  // already cut it.
  if (blendMode != ui::BlendMode::DestinationIn) {
    image.drawInRect(bounds, ui::BlendMode::DestinationIn, 1.0);
  }
  return ctx.image();
}

}  // namespace UIImage_Tint
