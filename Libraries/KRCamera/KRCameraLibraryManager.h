#pragma once

#include "Platform/UI/Drawing/Image.h"

#include <QList>
#include <QVariantMap>

#include <functional>
#include <memory>

namespace ui {
class AssetsLibrary;
}

// Reads the photo library for the camera: every album with its photos (addresses, newest first), or the
// rounded thumbnail of the newest photo of the saved photos. Answers come on the main run loop.
class KRCameraLibraryManager final {
 public:
  static inline const QString kGroupTitle = QStringLiteral("groupTitle");
  static inline const QString kGroupAssets = QStringLiteral("groupAssets");
  static inline const QString kPropertyType = QStringLiteral("propertyType");
  static inline const QString kPropertyID = QStringLiteral("propertyID");

  using GroupsBlock = std::function<void(bool success, const QList<QVariantMap>& groups)>;
  using LastItemBlock = std::function<void(bool success, const ui::Image::Ptr& image)>;

  [[nodiscard]] static const std::shared_ptr<KRCameraLibraryManager>& sharedInstance();
  // One library object for the whole program.
  [[nodiscard]] static const std::shared_ptr<ui::AssetsLibrary>& defaultAssetsLibrary();

  // The saved photos first (even when they hold only videos), then every other album holding a photo. A new
  // load's answer replaces the previous one's.
  void loadGroupsAssetWithBlock(GroupsBlock block);
  void loadLastItemWithBlock(LastItemBlock block);

 private:
  unsigned groupsGeneration_ = 0;
  unsigned lastItemGeneration_ = 0;
};
