#include "Libraries/KRCamera/KRCameraLibraryManager.h"

#include "Classes/shell/helpers/UIImage+Crop.h"

#include "Platform/UI/Photos/Asset.h"
#include "Platform/UI/Photos/AssetRepresentation.h"
#include "Platform/UI/Photos/AssetsGroup.h"
#include "Platform/UI/Photos/AssetsLibrary.h"

#include <algorithm>

namespace {

// The photo addresses of a group in its order, and its newest photo.
QStringList photosOf(const ui::AssetsGroup& group, std::shared_ptr<ui::Asset>* last) {
  QStringList urls;
  group.enumerateAssetsUsingBlock([&](const std::shared_ptr<ui::Asset>& asset, int, bool&) {
    if (asset == nullptr || asset->type() != ui::AssetType::Photo || asset->defaultRepresentation() == nullptr) return;
    urls << asset->assetURL().absoluteString();
    if (last != nullptr) *last = asset;
  });
  return urls;
}

}  // namespace

const std::shared_ptr<KRCameraLibraryManager>& KRCameraLibraryManager::sharedInstance() {
  static const auto shared = std::make_shared<KRCameraLibraryManager>();
  return shared;
}

const std::shared_ptr<ui::AssetsLibrary>& KRCameraLibraryManager::defaultAssetsLibrary() {
  static const auto library = std::make_shared<ui::AssetsLibrary>();
  return library;
}

void KRCameraLibraryManager::loadGroupsAssetWithBlock(GroupsBlock block) {
  const unsigned generation = ++groupsGeneration_;
  auto collected = std::make_shared<QList<QVariantMap>>();
  const auto current = [this, generation] { return generation == groupsGeneration_; };
  defaultAssetsLibrary()->enumerateGroupsWithTypes(
      ui::AssetsLibrary::kGroupAll,
      [collected, block, current](const std::shared_ptr<ui::AssetsGroup>& group, bool&) {
        if (!current()) return;
        if (group == nullptr) {
          if (block) block(true, *collected);
          return;
        }
        if (group->numberOfAssets() == 0) return;
        QStringList photos = photosOf(*group, nullptr);
        std::reverse(photos.begin(), photos.end());
        const QVariantMap record{{kGroupTitle, group->name()},
                                 {kGroupAssets, photos},
                                 {kPropertyType, group->type()},
                                 {kPropertyID, group->persistentID()}};
        if (group->type() == ui::AssetsLibrary::kGroupSavedPhotos) {
          collected->prepend(record);
        } else if (!photos.isEmpty()) {
          collected->append(record);
        }
      },
      [block, current](const fnd::Error&) {
        if (current() && block) block(false, {});
      });
}

void KRCameraLibraryManager::loadLastItemWithBlock(LastItemBlock block) {
  const unsigned generation = ++lastItemGeneration_;
  const auto current = [this, generation] { return generation == lastItemGeneration_; };
  auto last = std::make_shared<std::shared_ptr<ui::Asset>>();
  defaultAssetsLibrary()->enumerateGroupsWithTypes(
      ui::AssetsLibrary::kGroupSavedPhotos,
      [block, current, last](const std::shared_ptr<ui::AssetsGroup>& group, bool&) {
        if (!current()) return;
        if (group != nullptr) {
          (void)photosOf(*group, last.get());
          return;
        }
        ui::Image::Ptr thumb = *last != nullptr ? (*last)->thumbnail() : nullptr;
        if (thumb != nullptr) thumb = UIImage_Crop::createRoundedRectImage(*thumb, thumb->size(), 8);
        if (block) block(true, thumb);
      },
      [block, current](const fnd::Error&) {
        if (current() && block) block(false, nullptr);
      });
}
