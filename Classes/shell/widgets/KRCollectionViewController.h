#pragma once

#include "Platform/UI/Controllers/ViewController.h"
#include "Platform/UI/Lists/CollectionView.h"

#include <QString>

#include <memory>

// The base of grid screens: the skin's main background and a page view while on screen. A grid made with a
// layout gets a collection view with it, fed and heard by the screen when the screen takes those roles.
class KRCollectionViewController : public ui::ViewController {
 public:
  KRCollectionViewController() = default;
  explicit KRCollectionViewController(ui::CollectionViewLayout::Ptr layout) : layout_(std::move(layout)) {}
  ~KRCollectionViewController() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  [[nodiscard]] QString pageName() const;

  [[nodiscard]] const ui::CollectionViewLayout::Ptr& collectionViewLayout() const { return layout_; }
  // Made on first access: the view's bounds, following its size, with the layout.
  [[nodiscard]] const ui::CollectionView::Ptr& collectionView();

 private:
  mutable QString pageName_;
  ui::CollectionViewLayout::Ptr layout_;
  ui::CollectionView::Ptr collectionView_;
};
