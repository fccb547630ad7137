/*
 * Declares the grid controller, which is data source and delegate of its own collection view. The
 * album is handed over with setAssetsGroup and read by setupAssets, which runs when the grid has
 * appeared; the item count, the tiles and the footer all follow from that reading. What is chosen
 * is kept in the strip and not here, and the picker that sets mode and limits is looked up through
 * the navigation controller whenever it is needed.
 */
#pragma once

#include "Classes/shell/widgets/KRCollectionViewController.h"
#include "Libraries/KRAssetsPicker/KRAssetsPickerController.h"
#include "Libraries/KRCamera/KRCameraProtocols.h"

#include "Platform/UI/Lists/CollectionViewFlowLayout.h"

#include <memory>
#include <optional>

// A forward declaration is enough, as the header only handles shared pointers to the strip.
class KRAssetsSelectedAssetsView;

// The picker's root: one album's photos as square thumbnails, newest first, behind a first item that opens the
// camera; taps pick according to the picker's mode.
class KRAssetsViewController final : public KRCollectionViewController,
                                     public ui::CollectionViewDataSource,
                                     public ui::CollectionViewDelegate {
 public:
  static inline const QString kCellIdentifier = QStringLiteral("AssetsViewCellIdentifier");
  static inline const QString kFooterIdentifier = QStringLiteral("AssetsSupplementaryViewIdentifier");
  // Used for the strip's frame and for the grid's bottom inset, which have to agree.
  static constexpr double kStripHeight = 64;

  explicit KRAssetsViewController(const std::optional<KRAssetList>& assets);

  [[nodiscard]] const std::shared_ptr<ui::AssetsGroup>& assetsGroup() const { return group_; }
  // Only stores the group; list, counts and title stay as they were until setupAssets runs.
  void setAssetsGroup(std::shared_ptr<ui::AssetsGroup> group) { group_ = std::move(group); }
  [[nodiscard]] const std::shared_ptr<KRAssetsSelectedAssetsView>& selectedAssetsView() const { return strip_; }
  // The camera item is not part of this list, so grid item n stands for element n - 1.
  [[nodiscard]] const KRAssetList& assets() const { return assets_; }
  [[nodiscard]] int numberOfPhotos() const { return photos_; }
  [[nodiscard]] int numberOfVideos() const { return videos_; }
  [[nodiscard]] std::shared_ptr<KRAssetsPickerController> picker() const;

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;

  // Re-reads the group: newest first, counted by kind.
  void setupAssets();

  // The crop screen's result.
  void cameraDidFinishWithImage(const ui::Image::Ptr& image, const QVariantMap& metadata);

  [[nodiscard]] int numberOfItemsInSection(ui::CollectionView& collectionView, int section) override;
  [[nodiscard]] ui::CollectionViewCell::Ptr cellForItemAtIndexPath(ui::CollectionView& collectionView,
                                                                   const ui::IndexPath& indexPath) override;
  [[nodiscard]] ui::CollectionReusableView::Ptr viewForSupplementaryElementOfKind(
      ui::CollectionView& collectionView, const QString& kind, const ui::IndexPath& indexPath) override;
  // Opens the camera and the crop and finishes a single pick as side effects, so it is more than a
  // query.
  [[nodiscard]] bool shouldSelectItemAtIndexPath(ui::CollectionView& collectionView,
                                                 const ui::IndexPath& indexPath) override;
  void didSelectItemAtIndexPath(ui::CollectionView& collectionView, const ui::IndexPath& indexPath) override;
  void didDeselectItemAtIndexPath(ui::CollectionView& collectionView, const ui::IndexPath& indexPath) override;

 private:
  void cancel();
  void openAlbums();
  void openCamera();
  void openCrop(const std::shared_ptr<ui::Asset>& asset);
  // Null for the camera item and for positions past the end of the list.
  [[nodiscard]] std::shared_ptr<ui::Asset> assetAt(const ui::IndexPath& indexPath) const;

  std::shared_ptr<ui::AssetsGroup> group_;
  // Null when the controller was made without a list; each use has to allow for that.
  std::shared_ptr<KRAssetsSelectedAssetsView> strip_;
  KRAssetList assets_;
  // Both counts are rebuilt together with assets_, and their sum equals its size.
  int photos_ = 0;
  int videos_ = 0;
  // The camera and the crop screen hold their delegates weakly.
  std::shared_ptr<KRCameraViewControllerDelegate> cameraDelegate_;
  std::shared_ptr<KRCameraViewControllerDelegate> cropDelegate_;
};
