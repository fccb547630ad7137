#pragma once

#include "Platform/UI/Drawing/BlendMode.h"
#include "Platform/UI/Drawing/Color.h"
#include "Platform/UI/Drawing/Image.h"

// Colouring an image while keeping its outline. Results have the screen's scale.
namespace UIImage_Tint {

// The image's shape filled with the colour.
[[nodiscard]] ui::Image::Ptr imageWithTintColor(const ui::Image& image, const ui::Color& color);

// The image blended with the mode over a fill of the colour, then cut back to the image's shape.
[[nodiscard]] ui::Image::Ptr imageWithTintColor(const ui::Image& image, const ui::Color& color, ui::BlendMode blendMode);

}  // namespace UIImage_Tint
