#pragma once

#include "Platform/UI/Drawing/Image.h"
#include "Platform/UI/Geometry/Rect.h"
#include "Platform/UI/Geometry/Size.h"
#include "Platform/UI/Views/View.h"

// Cropping, rounding, redrawing upright and view snapshots.
namespace UIImage_Crop {

// The image clipped to a rounded rectangle (radius 8 when `radius` is 0) in a new bitmap of the image's size
// cut to whole points, scale 1; null when that bitmap would be empty. `size` is not read: callers pass it
// but the image's own size always wins.
[[nodiscard]] ui::Image::Ptr createRoundedRectImage(const ui::Image& image, const ui::Size& size, double radius);

// The image drawn at exactly `size` (scale 1), the aspect ratio not kept.
[[nodiscard]] ui::Image::Ptr returnImage(const ui::Image& image, const ui::Size& size);

// The part of the image inside `rect`, in pixels of the image as seen (orientation applied), as an upright
// image of scale 1.
[[nodiscard]] ui::Image::Ptr croppedImage(const ui::Image& image, const ui::Rect& rect);

// The image redrawn so that its bitmap stands upright (orientation up, scale 1); an upright image is
// returned itself.
[[nodiscard]] ui::Image::Ptr rotateUIImage(const ui::Image::Ptr& image);

// An opaque picture of the view's layer from its top-left corner, in a context twice the view's frame size
// at the screen's scale.
[[nodiscard]] ui::Image::Ptr screenshotFromView(ui::View& view);

}  // namespace UIImage_Crop
