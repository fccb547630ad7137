/*
 * Writes a picture to the photo library, looks up the resulting asset and files it in the album
 * named kAlbumName. The steps are chained callbacks, each started by the success of the one
 * before, and every path ends in the completion, if one was given, with either an asset or an
 * error.
 */
#include "Libraries/KRAssetsPicker/KRPhotoRollSaver.h"

#include "Libraries/KRAssetsPicker/KRAssetsPickerController.h"

#include "Platform/Foundation/DispatchQueue.h"
#include "Platform/UI/Photos/AssetsGroup.h"
#include "Platform/UI/Photos/AssetsLibrary.h"

void KRPhotoRollSaver::saveImageToRoll(const ui::Image::Ptr& image, Completion completion) {
  const auto library = KRAssetsPickerController::defaultAssetsLibrary();
  if (!image) {
    // Answered on the loop as the library answers, never inside the call.
    fnd::DispatchQueue::mainQueue()->async([completion] {
      if (completion) completion(nullptr, fnd::Error{ui::AssetsLibrary::kErrorDomain, ui::AssetsLibrary::kWriteInvalidDataError, {}});
    });
    return;
  }
  library->writeImageToSavedPhotosAlbum(
      image->cgImage(), image->imageOrientation(),
      [library, completion](const std::optional<fnd::URL>& url, const std::optional<fnd::Error>& error) {
        // A missing URL counts as a failure even without an error; the completion then gets the
        // general write error, so it does not receive a null asset without a reason.
        if (!url || error) {
          if (completion) completion(nullptr, error ? error : fnd::Error{ui::AssetsLibrary::kErrorDomain, ui::AssetsLibrary::kWriteFailedError, {}});
          return;
        }
        // The closures capture the library by shared pointer to keep it alive until the last step.
        library->assetForURL(
            *url,
            [library, completion](const std::shared_ptr<ui::Asset>& asset) {
              if (!asset) {
                if (completion) {
                  completion(nullptr, fnd::Error{ui::AssetsLibrary::kErrorDomain, ui::AssetsLibrary::kWriteFailedError, {}});
                }
                return;
              }
              library->findOrCreateAlbum(
                  kAlbumName,
                  [asset, completion](const std::shared_ptr<ui::AssetsGroup>& album) {
                    // The completion reports the asset whether or not there was an album to add it
                    // to.
                    if (album) album->addAsset(*asset);
                    if (completion) completion(asset, std::nullopt);
                  },
                  // The photo is saved even when the album cannot be had.
                  [asset, completion](const fnd::Error&) {
                    if (completion) completion(asset, std::nullopt);
                  });
            },
            [completion](const fnd::Error& e) {
              // Reached when the picture has been written but looking up its asset failed.
              if (completion) completion(nullptr, e);
            });
      });
}
