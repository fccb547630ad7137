#pragma once

#include "Platform/UI/Photos/Asset.h"

// Comparing photo-library assets.
namespace ALAsset_Extension {

// Two asset objects are the same library item when the absolute texts of their asset URLs are equal.
[[nodiscard]] bool isEqualToAsset(const ui::Asset& asset, const ui::Asset& other);

}  // namespace ALAsset_Extension
