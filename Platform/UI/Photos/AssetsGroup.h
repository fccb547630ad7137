#pragma once

#include "Platform/Foundation/URL.h"
#include "Platform/UI/Drawing/Image.h"

#include <QString>

#include <functional>
#include <memory>

namespace ui {

class Asset;
class PhotoLibraryStore;

enum class AssetsFilter { AllPhotos, AllVideos, AllAssets };

// A group of the photo library (the saved photos, an album, ...). It reads the library each time it is asked,
// so assets saved after it was handed out show up in it. Its filter is its own.
class AssetsGroup final {
 public:
  // Once per asset (oldest first, `index` counting the assets passed), then once with null and index -1;
  // setting `stop` ends it at once, without the closing call.
  using AssetsBlock = std::function<void(const std::shared_ptr<Asset>& asset, int index, bool& stop)>;

  AssetsGroup(std::shared_ptr<PhotoLibraryStore> store, QString id);

  [[nodiscard]] QString name() const;
  [[nodiscard]] unsigned type() const;
  [[nodiscard]] QString persistentID() const { return id_; }
  [[nodiscard]] fnd::URL url() const;
  [[nodiscard]] bool isEditable() const;

  [[nodiscard]] AssetsFilter assetsFilter() const { return filter_; }
  void setAssetsFilter(AssetsFilter filter) { filter_ = filter; }
  // The assets that pass the filter.
  [[nodiscard]] int numberOfAssets() const;
  // The square thumbnail of the newest asset that passes the filter; null for an empty group.
  [[nodiscard]] Image::Ptr posterImage() const;

  // Synchronous, on the caller's thread.
  void enumerateAssetsUsingBlock(const AssetsBlock& block) const;
  // Only a group the program made (an album) takes assets; adding one that is there already is success.
  bool addAsset(const Asset& asset) const;

 private:
  [[nodiscard]] std::vector<std::shared_ptr<Asset>> filteredAssets() const;

  std::shared_ptr<PhotoLibraryStore> store_;
  QString id_;
  AssetsFilter filter_ = AssetsFilter::AllAssets;
};

}  // namespace ui
