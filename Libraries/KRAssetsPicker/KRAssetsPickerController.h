#pragma once

#include "Classes/shell/widgets/KRBaseNavController.h"

#include "Platform/UI/Drawing/Image.h"
#include "Platform/UI/Photos/Asset.h"
#include "Platform/UI/Photos/AssetsGroup.h"
#include "Platform/UI/Photos/AssetsLibrary.h"

#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class KRAssetsPickerController;
class KRAssetsViewController;

using KRAssetList = std::vector<std::shared_ptr<ui::Asset>>;

// How a tap on a photo of the grid picks.
enum KRAssetsPickerMode : int {
  KRAssetsPickerModeMultiple = 1,  // toggled in the strip, confirmed with its button
  KRAssetsPickerModeSingle = 2,    // returned at once
  KRAssetsPickerModeCrop = 3,      // cropped square, the cropped picture returned
};

// Where the picker's results go. Every method is optional.
class KRAssetsPickerControllerDelegate {
 public:
  virtual ~KRAssetsPickerControllerDelegate() = default;
  virtual void assetsPickerControllerDidFinishPickingAssets(KRAssetsPickerController& picker,
                                                            const KRAssetList& assets) {}
  virtual void assetsPickerControllerDidCancel(KRAssetsPickerController& picker) {}
  virtual void assetsPickerControllerDidFinishPickerCropImage(KRAssetsPickerController& picker,
                                                              const ui::Image::Ptr& image) {}
};

// The one modal screen for choosing pictures from the photo library: the asset grid of the camera roll at the
// root, the album list pushed over it, and the strip of chosen pictures under both when made with a list.
class KRAssetsPickerController final : public KRBaseNavController {
 public:
  using Ptr = std::shared_ptr<KRAssetsPickerController>;

  // With a list (even an empty one) both screens carry the strip; with none there is no strip.
  [[nodiscard]] static Ptr create(const std::optional<KRAssetList>& assets);
  KRAssetsPickerController() = default;

  // The library every read and write of the photo library goes through, for the whole process.
  [[nodiscard]] static std::shared_ptr<ui::AssetsLibrary> defaultAssetsLibrary();

  [[nodiscard]] std::shared_ptr<KRAssetsPickerControllerDelegate> pickerDelegate() const { return delegate_.lock(); }
  void setPickerDelegate(std::weak_ptr<KRAssetsPickerControllerDelegate> delegate) { delegate_ = std::move(delegate); }

  [[nodiscard]] ui::AssetsFilter assetsFilter() const { return filter_; }
  void setAssetsFilter(ui::AssetsFilter filter) { filter_ = filter; }
  [[nodiscard]] int maximumNumberOfSelection() const { return maximum_; }
  void setMaximumNumberOfSelection(int maximum) { maximum_ = maximum; }
  [[nodiscard]] int mode() const { return mode_; }
  void setMode(int mode) { mode_ = mode; }
  [[nodiscard]] const KRAssetList& selectedAssets() const { return selected_; }
  void setSelectedAssets(const KRAssetList& assets) { selected_ = assets; }
  [[nodiscard]] double videoMaximumDuration() const { return videoMaximumDuration_; }
  void setVideoMaximumDuration(double seconds) { videoMaximumDuration_ = seconds; }
  [[nodiscard]] bool isHDImage() const { return hdImage_; }
  void setHDImage(bool on) { hdImage_ = on; }
  [[nodiscard]] bool showHDButton() const { return showHDButton_; }
  void setShowHDButton(bool on) { showHDButton_ = on; }
  [[nodiscard]] ui::Size preferredContentSize() const { return {320, 480}; }

  [[nodiscard]] std::shared_ptr<KRAssetsViewController> assetsViewController() const;

  // The camera's report: the photo is saved to the roll and its album, the camera closes, and the new asset
  // joins the strip of the screen on top.
  void cameraDidFinishWithImage(const ui::Image::Ptr& image, const QVariantMap& metadata);
  void dismissCamera();

  // Ends the picker after a result: it dismisses itself only when the delegate has not already done so.
  void finishAnimated(std::function<void()> completion = {});
  // Dismisses what was presented over the picker's screens (a camera or crop screen); false when nothing is.
  bool dismissPresentedScreen(std::function<void()> completion = {});

 private:
  std::weak_ptr<KRAssetsPickerControllerDelegate> delegate_;
  ui::AssetsFilter filter_ = ui::AssetsFilter::AllPhotos;
  int maximum_ = 9;
  int mode_ = KRAssetsPickerModeMultiple;
  KRAssetList selected_;
  double videoMaximumDuration_ = 0;
  bool hdImage_ = false;
  bool showHDButton_ = false;
};
