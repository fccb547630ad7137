/*
 * Declares the screen between taking a photo and delivering it, which acts as data source and
 * delegate of its own filter strip and as delegate of its aspect sheet. Callers get it from the
 * factory, set the delegate, the metadata and the options, and then present it; the options are
 * plain stored values that take effect when the views are built or about to appear. The crop mode,
 * the crop frame and the chosen filter together decide what saving delivers.
 */
#pragma once

#include "Libraries/KRCamera/KRCameraBaseCropViewController.h"
#include "Libraries/KRCamera/KRCameraCropView.h"
#include "Libraries/KRCamera/KRCameraFilterCell.h"
#include "Libraries/KRCamera/KRCameraLoadingView.h"
#include "Libraries/KRCamera/KRCameraProtocols.h"
#include "Libraries/KRCamera/KRImageFilter.h"

#include "Platform/UI/Controllers/ActionSheet.h"
#include "Platform/UI/Controls/Button.h"
#include "Platform/UI/Lists/CollectionViewFlowLayout.h"

#include <QStringList>

#include <array>
#include <map>
#include <memory>
#include <optional>

// The photo result screen every photo passes before it leaves the camera: the photo full screen on black, a
// strip of ten filters, a crop mode (free aspect, or a forced square), back and use. Use hands one finished
// image and the photo's metadata to the opener; the filter always runs after the crop.
class KRCameraSegueViewController final : public KRCameraBaseCropViewController,
                                          public ui::CollectionViewDataSource,
                                          public ui::CollectionViewDelegateFlowLayout,
                                          public ui::ActionSheetDelegate,
                                          public KRCameraSegueSettings,
                                          public KRCameraViewControllerSettings {
 public:
  using Ptr = std::shared_ptr<KRCameraSegueViewController>;
  // Heights of a crop 320 wide, in the order of the sheet's choices: square, 3:2, 4:3, 5:3 and
  // 16:9. For example, 320 * 9 / 16 = 180, and 3:2 is cut from 213.3 to 213.
  static constexpr std::array<int, 5> kCropHeights{320, 213, 240, 192, 180};
  static inline const QString kFilterCellIdentifier = QStringLiteral("filterCell");

  // `image` is the photo that gets cropped and delivered; `thumb` feeds the strip and decides the
  // first crop frame. The block is kept until viewDidLoad.
  [[nodiscard]] static Ptr initWithImage(const ui::Image::Ptr& image, const ui::Image::Ptr& thumb,
                                         KRCameraSegueConfigureBlock settingBlock = {});

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  [[nodiscard]] bool prefersStatusBarHidden() const override { return true; }

  // Actions.
  void saveImage();
  // Dismisses the navigation controller when this screen is alone in it; otherwise pops the screen
  // and clears both images.
  void retakeImage();
  // Does nothing while the square is forced.
  void cropModeAction(ui::Button& button);
  void openActionsheet();
  void clickedButtonAtIndex(ui::ActionSheet& sheet, int buttonIndex) override;

  // The strip.
  [[nodiscard]] int numberOfItemsInSection(ui::CollectionView& view, int section) override;
  [[nodiscard]] ui::CollectionViewCell::Ptr cellForItemAtIndexPath(ui::CollectionView& view,
                                                                   const ui::IndexPath& path) override;
  [[nodiscard]] std::optional<ui::Size> sizeForItemAtIndexPath(ui::CollectionView& view, ui::CollectionViewLayout& layout,
                                                               const ui::IndexPath& path) override;
  void didSelectItemAtIndexPath(ui::CollectionView& view, const ui::IndexPath& path) override;

  [[nodiscard]] bool cropMode() const { return cropMode_; }
  // Shows or hides the crop overlay and swaps the strip with the aspect bar; the crop frame itself
  // is left to the caller.
  void setCropMode(bool on);
  [[nodiscard]] const QStringList& filtersList() const { return filtersList_; }
  [[nodiscard]] KRImageFilter::Ptr filterForRow(int row) const;
  // Empty until the user picks a filter, which is treated as row 0.
  [[nodiscard]] const std::optional<ui::IndexPath>& selectedFilterIndex() const { return selectedFilter_; }
  // The 320 by 320 crop frame, placed by the crop view's size.
  [[nodiscard]] ui::Rect pFrame() const;
  // The 320 by 240 crop frame, placed by the crop view's size.
  [[nodiscard]] ui::Rect lFrame() const;

  [[nodiscard]] const std::shared_ptr<KRCameraCropView>& cropView() const { return cropView_; }
  // This getter and those after it build their view on the first call and return the same one
  // later. Several measure the screen's view, so their sizes are those of the first call.
  [[nodiscard]] const std::shared_ptr<KRCameraFiltersView>& filtersView();
  [[nodiscard]] const ui::View::Ptr& navigationBar();
  [[nodiscard]] const ui::View::Ptr& bottomBar();
  [[nodiscard]] const std::shared_ptr<ui::Button>& useButton();
  [[nodiscard]] const std::shared_ptr<ui::Button>& retakeButton();
  [[nodiscard]] const std::shared_ptr<ui::Button>& cropButton();
  [[nodiscard]] const std::shared_ptr<KRCameraLoadingView>& loadingView();

  [[nodiscard]] std::shared_ptr<KRCameraViewControllerDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<KRCameraViewControllerDelegate> delegate) { delegate_ = std::move(delegate); }
  [[nodiscard]] const QVariantMap& capturedImageMetadata() const { return metadata_; }
  // Handed to the delegate unchanged together with the finished image.
  void setCapturedImageMetadata(const QVariantMap& metadata) { metadata_ = metadata; }

  [[nodiscard]] bool forceQuadCrop() const override { return forceQuadCrop_; }
  // Set it before the view appears: viewWillAppear is where the square and the crop mode are
  // enforced.
  void setForceQuadCrop(bool on) override { forceQuadCrop_ = on; }
  [[nodiscard]] bool useCameraSegue() const override { return useCameraSegue_; }
  void setUseCameraSegue(bool on) override { useCameraSegue_ = on; }
  [[nodiscard]] const KRCameraSegueConfigureBlock& cameraSegueConfigureBlock() const override { return configure_; }
  // A block set after viewDidLoad is stored but no longer run by this screen.
  void setCameraSegueConfigureBlock(KRCameraSegueConfigureBlock block) override { configure_ = std::move(block); }
  [[nodiscard]] ui::Color tintColor() const override { return tint_; }
  void setTintColor(const ui::Color& color) override { tint_ = color; }
  [[nodiscard]] ui::Color selectedTintColor() const override { return selectedTint_; }
  void setSelectedTintColor(const ui::Color& color) override { selectedTint_ = color; }

 private:
  // Private, so that screens come from initWithImage, which puts them in a shared_ptr as
  // shared_from_this requires.
  KRCameraSegueViewController() = default;
  [[nodiscard]] std::shared_ptr<ui::Button> baseButton(const QString& title);
  // Expects the unfiltered image, cropped or whole, and runs on the main queue. Without a living
  // delegate the result goes nowhere.
  void finish(const ui::Image::Ptr& image);

  // Created by the factory and needed by the crop frames and setCropMode, so it must exist before
  // the view loads.
  std::shared_ptr<KRCameraCropView> cropView_;
  QStringList filtersList_;
  // Filters by strip row; row 0 is the fallback and must be present.
  std::map<int, KRImageFilter::Ptr> filterMapping_;
  bool forceQuadCrop_ = false;
  bool useCameraSegue_ = false;
  bool cropMode_ = false;
  // Copied into titles and icons as the buttons are made, so a caller sets both colours before the
  // bars are built.
  ui::Color tint_ = ui::Color::white();
  ui::Color selectedTint_ = ui::Color(0, 1, 1, 1);
  KRCameraSegueConfigureBlock configure_;
  // Weak, so the screen does not keep its opener alive; saving does nothing once the opener has
  // gone.
  std::weak_ptr<KRCameraViewControllerDelegate> delegate_;
  QVariantMap metadata_;
  std::shared_ptr<KRCameraFiltersView> filtersView_;
  std::optional<ui::IndexPath> selectedFilter_;
  ui::View::Ptr navigationBar_;
  ui::View::Ptr bottomBar_;
  std::shared_ptr<ui::Button> useButton_;
  std::shared_ptr<ui::Button> retakeButton_;
  // Stays null when the square was forced before the top bar was built, hence the null checks
  // where it is used directly.
  std::shared_ptr<ui::Button> cropButton_;
  std::shared_ptr<KRCameraLoadingView> loadingView_;
};
