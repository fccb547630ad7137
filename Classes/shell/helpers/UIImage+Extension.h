#pragma once

#include "Platform/UI/Drawing/Color.h"
#include "Platform/UI/Drawing/Image.h"
#include "Platform/UI/Geometry/Size.h"
#include "Platform/UI/Photos/AssetRepresentation.h"

// Small image operations the screens share. Every result is a new image of scale 1 unless said otherwise, and
// works on the picture as it is seen: an image's orientation is applied before anything is measured or cut.
namespace UIImage_Extension {

// A 1 by 1 image of the colour, for stretched backgrounds and placeholders.
[[nodiscard]] ui::Image::Ptr imageWithColor(const ui::Color& color);

// The image drawn into a bitmap of exactly `size` pixels (scale 1); the aspect ratio is not kept.
[[nodiscard]] ui::Image::Ptr scaleToSize(const ui::Image& image, const ui::Size& size);

// The largest centred part of the image with the aspect ratio of `size`, drawn at `size` (scale 1).
[[nodiscard]] ui::Image::Ptr cutCenterSize(const ui::Image& image, const ui::Size& size);

// The image clipped to a rounded rectangle of its own size, at its own scale.
[[nodiscard]] ui::Image::Ptr makeRoundCornersWithRadius(const ui::Image& image, double radius);

// The representation's full-resolution bitmap drawn upright (orientation up, scale 1); an upright
// representation's bitmap is returned as it is. Null when there is no bitmap (a video, an unreadable file).
[[nodiscard]] ui::Image::Ptr imageWithFullResolutionRepresentation(const ui::AssetRepresentation& representation);

// The image's silhouette: every pixel black with its own opacity (scale 1).
[[nodiscard]] ui::Image::Ptr toBlack(const ui::Image& image);

}  // namespace UIImage_Extension
