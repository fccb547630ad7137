#pragma once

#include "Platform/Foundation/Date.h"
#include "Platform/Foundation/URL.h"
#include "Platform/UI/Drawing/Image.h"
#include "Platform/UI/Photos/PhotoLibraryStore.h"

#include <memory>
#include <optional>

namespace ui {

class AssetRepresentation;

// One picture or video of the photo library.
class Asset final {
 public:
  static constexpr unsigned kThumbnailPixels = 150;
  static constexpr unsigned kAspectRatioThumbnailPixels = 256;

  Asset(std::shared_ptr<PhotoLibraryStore> store, AssetRecord record);

  // The library's URL of an asset record: "assets-library://asset/asset.JPG?id=<UUID>&ext=JPG".
  [[nodiscard]] static fnd::URL urlOf(const AssetRecord& record);
  // The id an asset URL names, when the URL has the library's own form.
  [[nodiscard]] static std::optional<QString> idFromURL(const fnd::URL& url);

  [[nodiscard]] AssetType type() const { return record_.type; }
  // Seconds, for a video; 0 for a photo.
  [[nodiscard]] double duration() const { return record_.duration; }
  [[nodiscard]] fnd::Date date() const { return fnd::Date(record_.date); }
  [[nodiscard]] const fnd::URL& assetURL() const { return url_; }
  [[nodiscard]] ImageOrientation orientation() const { return record_.orientation; }
  [[nodiscard]] const AssetRecord& record() const { return record_; }

  // Null when the asset's file is no longer there.
  [[nodiscard]] std::shared_ptr<AssetRepresentation> defaultRepresentation() const;
  // Upright thumbnails of a photo, scale 1: a centred square of kThumbnailPixels, and the whole picture with
  // its longer side at most kAspectRatioThumbnailPixels. Null for a video (nothing here decodes video) or a
  // picture that cannot be read.
  [[nodiscard]] Image::Ptr thumbnail() const;
  [[nodiscard]] Image::Ptr aspectRatioThumbnail() const;

 private:
  std::shared_ptr<PhotoLibraryStore> store_;
  AssetRecord record_;
  fnd::URL url_;
};

}  // namespace ui
