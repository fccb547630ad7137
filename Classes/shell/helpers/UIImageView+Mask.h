#pragma once

#include "Platform/UI/Drawing/Image.h"
#include "Platform/UI/Views/ImageView.h"

namespace UIImageView_Mask {

// Cuts the view to the outline of a stretchable image: the image's opaque parts, stretched over the view's
// size between its cap insets, become the view layer's mask, and the layer clips to its bounds.
void addMaskWithImage(ui::ImageView& view, const ui::Image::Ptr& image);

}  // namespace UIImageView_Mask
