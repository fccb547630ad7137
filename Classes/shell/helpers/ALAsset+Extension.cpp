/*
 * Compares assets by URL text, so two distinct objects with equal URLs match.
 */
#include "Classes/shell/helpers/ALAsset+Extension.h"

namespace ALAsset_Extension {

bool isEqualToAsset(const ui::Asset& asset, const ui::Asset& other) {
  return asset.assetURL().absoluteString() == other.assetURL().absoluteString();
}

}  // namespace ALAsset_Extension
