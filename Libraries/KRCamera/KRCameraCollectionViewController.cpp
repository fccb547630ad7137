/*
 * Shows a scrolling grid of thumbnails for the asset addresses in items and reports the tapped
 * address to a delegate. Each cell is returned blank and filled when the library answers, and the
 * address stored in the cell decides whether that answer still belongs to it. The grid is built on
 * first use and reloaded at every appearance, so items may change while the screen is hidden.
 */
#include "Libraries/KRCamera/KRCameraCollectionViewController.h"

#include "Libraries/KRCamera/KRCameraLibraryManager.h"

#include "Platform/Foundation/URL.h"
#include "Platform/UI/Photos/Asset.h"
#include "Platform/UI/Photos/AssetsLibrary.h"

const std::shared_ptr<ui::ImageView>& KRCameraGridCell::itemImage() {
  if (itemImage_ == nullptr) {
    itemImage_ = std::make_shared<ui::ImageView>(bounds());
    itemImage_->setBackgroundColor(ui::Color::clear());
    itemImage_->setContentMode(ui::ContentMode::ScaleAspectFill);
    itemImage_->setClipsToBounds(true);
    itemImage_->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
  }
  return itemImage_;
}

KRCameraGridFlowLayout::KRCameraGridFlowLayout() {
  // Three columns fill a width of 320 exactly: 3 × 106 plus two gaps of 1.
  setItemSize({106, 106});
  setScrollDirection(ui::CollectionViewScrollDirection::Vertical);
  setSectionInset({0, 0, 0, 0});
  setMinimumLineSpacing(1);
  setMinimumInteritemSpacing(1);
}

const std::shared_ptr<ui::CollectionView>& KRCameraCollectionViewController::collectionView() {
  if (collectionView_ == nullptr) {
    collectionView_ = std::make_shared<ui::CollectionView>(view()->bounds(), std::make_shared<KRCameraGridFlowLayout>());
  }
  return collectionView_;
}

void KRCameraCollectionViewController::viewDidLoad() {
  const auto& grid = collectionView();
  grid->setAutoresizingMask(ui::AutoresizingFlexibleHeight | ui::AutoresizingFlexibleWidth);
  grid->setDataSource(std::dynamic_pointer_cast<ui::CollectionViewDataSource>(shared_from_this()));
  grid->setDelegate(std::dynamic_pointer_cast<ui::CollectionViewDelegate>(shared_from_this()));
  grid->setBackgroundColor(view()->backgroundColor());
  grid->registerClass(
      [] {
        auto cell = std::make_shared<KRCameraGridCell>();
        // The frame is set before itemImage() is first called, because the image view takes its
        // size from the cell's bounds at that moment.
        cell->setFrame({0, 0, 106, 106});
        cell->contentView()->addSubview(cell->itemImage());
        return cell;
      },
      collectionIdentifier);
  view()->addSubview(grid);
}

void KRCameraCollectionViewController::viewWillAppear(bool) { collectionView()->reloadData(); }

int KRCameraCollectionViewController::numberOfItemsInSection(ui::CollectionView&, int) { return int(items.size()); }

ui::CollectionViewCell::Ptr KRCameraCollectionViewController::cellForItemAtIndexPath(ui::CollectionView& view,
                                                                                    const ui::IndexPath& path) {
  auto cell = std::dynamic_pointer_cast<KRCameraGridCell>(
      view.dequeueReusableCellWithReuseIdentifier(collectionIdentifier, path));
  if (cell == nullptr) return nullptr;
  // A reused cell still holds its former picture, which would otherwise show until the lookup
  // ends, or for good if it fails.
  cell->itemImage()->setImage(nullptr);
  const QString url = items.value(path.item());
  cell->itemURL = url;
  const auto address = fnd::URL::URLWithString(url);
  if (!address) return cell;
  // Held weakly so that a pending lookup does not keep the cell alive.
  std::weak_ptr<KRCameraGridCell> weakCell = cell;
  KRCameraLibraryManager::defaultAssetsLibrary()->assetForURL(
      *address,
      [weakCell, url](const std::shared_ptr<ui::Asset>& asset) {
        const auto shown = weakCell.lock();
        // The cell may have been reused for another address in the meantime; a late answer must
        // not overwrite the newer picture.
        if (shown == nullptr || asset == nullptr || shown->itemURL != url) return;
        shown->itemImage()->setImage(asset->thumbnail());
      },
      [](const fnd::Error&) {});
  return cell;
}

void KRCameraCollectionViewController::didSelectItemAtIndexPath(ui::CollectionView& view, const ui::IndexPath& path) {
  // The delegate is held weakly, so a tap after it has gone does nothing.
  if (const auto d = collectionControllerDelegate.lock()) d->collectionViewItemURL(view, items.value(path.item()));
}
