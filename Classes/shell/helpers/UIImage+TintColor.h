#pragma once

#include "Platform/UI/Drawing/Color.h"
#include "Platform/UI/Drawing/Image.h"

// The camera screens' icons in the settings' colours.
namespace UIImage_TintColor {

// An image of the same size at the screen's scale whose opaque shape is filled with the colour, keeping the
// image's alpha.
[[nodiscard]] ui::Image::Ptr tintImageWithColor(const ui::Image& image, const ui::Color& color);

}  // namespace UIImage_TintColor
