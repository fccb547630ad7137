#pragma once

#include "Platform/UI/Drawing/Image.h"
#include "Platform/UI/Photos/Asset.h"

// Pictures made from photo-library assets.
namespace UIImage_Asset {

// A thumbnail of the asset's picture whose longer side is at most `maxPixelSize` pixels, upright, scale 1,
// decoded from the asset's bytes as they are read; null when none can be made (a video, no file, no picture,
// a size of 0). Read errors go to the console only.
[[nodiscard]] ui::Image::Ptr imageForAsset(const ui::Asset& asset, unsigned maxPixelSize);

}  // namespace UIImage_Asset
