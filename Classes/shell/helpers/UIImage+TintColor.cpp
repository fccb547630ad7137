/*
 * Draws the image first and the colour second: SourceIn weights the fill by the alpha already in
 * the bitmap, so the image has to be there before the fill.
 */
#include "Classes/shell/helpers/UIImage+TintColor.h"

#include "Platform/UI/Drawing/ImageContext.h"

namespace UIImage_TintColor {

ui::Image::Ptr tintImageWithColor(const ui::Image& image, const ui::Color& color) {
  const ui::Size size = image.size();
  const ui::Rect bounds{0, 0, size.width, size.height};
  ui::ImageContext ctx(size, false, 0);
  ui::DrawingContext& dc = ctx.context();
  image.drawInRect(bounds, ui::BlendMode::Normal, 1.0);
  dc.setBlendMode(ui::BlendMode::SourceIn);
  dc.setFillColor(color);
  dc.fillRect(bounds);
  return ctx.image();
}

}  // namespace UIImage_TintColor
