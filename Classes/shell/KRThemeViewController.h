#pragma once

#include "Classes/shell/widgets/KRCollectionViewController.h"
#include "Classes/shell/widgets/KRWaterFlowLayout.h"

#include <QString>

#include <memory>
#include <vector>

// The theme page: the skin manager's themes in two columns, each with its cover, title and whether it is in
// use. A tap applies that theme at once and refreshes the marks.
class KRThemeViewController : public KRCollectionViewController,
                              public ui::CollectionViewDataSource,
                              public ui::CollectionViewDelegate,
                              public KRCollecitonViewDelegateWaterFlowLayout,
                              public KRCollectionViewDataSourceWaterFlowLayout {
 public:
  struct Theme {
    QString title;
    QString name;
  };

  static constexpr int kColumns = 2;

  KRThemeViewController();

  [[nodiscard]] const std::vector<Theme>& themes() const { return themes_; }
  [[nodiscard]] std::shared_ptr<KRWaterFlowLayout> waterFlowLayout() const;

  void viewDidLoad() override;

  [[nodiscard]] int numberOfItemsInSection(ui::CollectionView& collectionView, int section) override;
  [[nodiscard]] ui::CollectionViewCell::Ptr cellForItemAtIndexPath(ui::CollectionView& collectionView,
                                                                   const ui::IndexPath& indexPath) override;
  void didSelectItemAtIndexPath(ui::CollectionView& collectionView, const ui::IndexPath& indexPath) override;

  [[nodiscard]] int numberOfColumnsInFlowLayout(KRWaterFlowLayout& layout) override { return kColumns; }
  // A quarter of the screen's width for the cover plus room for the title strip; the first is a point
  // shorter, so the third theme lines up under it.
  [[nodiscard]] double flowLayout(KRWaterFlowLayout& layout, int index) override;

 private:
  std::vector<Theme> themes_;
};
