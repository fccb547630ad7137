/*
 * Turns a stretchable image into a mask layer sized once from the view's present frame; the image
 * must not be null.
 */
#include "Classes/shell/helpers/UIImageView+Mask.h"

#include "Platform/UI/Views/Layer.h"
#include "Platform/UI/Views/Screen.h"

namespace UIImageView_Mask {

void addMaskWithImage(ui::ImageView& view, const ui::Image::Ptr& image) {
  const ui::EdgeInsets& caps = image->capInsets();
  const double W = image->size().width;
  const double H = image->size().height;
  auto mask = ui::Layer::layer();
  mask->setContents(image);
  // Insets become fractions of the image: width 40 with caps of 10 gives x 0.25 and width 0.5.
  mask->setContentsCenter({caps.left / W, caps.top / H, (W - caps.left - caps.right) / W, (H - caps.top - caps.bottom) / H});
  mask->setFrame({0, 0, view.frame().width(), view.frame().height()});
  mask->setContentsScale(ui::Screen::mainScreen().scale());
  view.layer()->setMask(mask);
  view.layer()->setMasksToBounds(true);
}

}  // namespace UIImageView_Mask
