#pragma once

#include "Platform/UI/Controllers/ViewController.h"
#include "Platform/UI/Lists/CollectionView.h"
#include "Platform/UI/Lists/CollectionViewCell.h"
#include "Platform/UI/Lists/CollectionViewFlowLayout.h"
#include "Platform/UI/Views/ImageView.h"

#include <QStringList>

#include <memory>

// A cell of the library grid: the photo's square thumbnail, filling the cell.
class KRCameraGridCell final : public ui::CollectionViewCell {
 public:
  [[nodiscard]] const std::shared_ptr<ui::ImageView>& itemImage();
  // The photo this cell is showing, so a late thumbnail for a photo the cell no longer shows is dropped.
  QString itemURL;

 private:
  std::shared_ptr<ui::ImageView> itemImage_;
};

// Three 106-point columns with one-point gaps.
class KRCameraGridFlowLayout final : public ui::CollectionViewFlowLayout {
 public:
  KRCameraGridFlowLayout();
};

class KRCameraCollectionControllerDelegate {
 public:
  virtual ~KRCameraCollectionControllerDelegate() = default;
  virtual void collectionViewItemURL(ui::CollectionView& view, const QString& itemURL) = 0;
};

// One page of the library pager: a grid of one album's photos.
class KRCameraCollectionViewController final : public ui::ViewController,
                                               public ui::CollectionViewDataSource,
                                               public ui::CollectionViewDelegate {
 public:
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

  [[nodiscard]] int numberOfItemsInSection(ui::CollectionView& view, int section) override;
  [[nodiscard]] ui::CollectionViewCell::Ptr cellForItemAtIndexPath(ui::CollectionView& view,
                                                                   const ui::IndexPath& path) override;
  void didSelectItemAtIndexPath(ui::CollectionView& view, const ui::IndexPath& path) override;

  [[nodiscard]] const std::shared_ptr<ui::CollectionView>& collectionView();
  QString collectionIdentifier;
  std::weak_ptr<KRCameraCollectionControllerDelegate> collectionControllerDelegate;
  int currentIndex = 0;
  QStringList items;

 private:
  std::shared_ptr<ui::CollectionView> collectionView_;
};
