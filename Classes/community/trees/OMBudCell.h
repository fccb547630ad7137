#pragma once

#include "Classes/community/OMCardCell.h"
#include "Classes/layout/KRModelContentView.h"

#include <array>
#include <memory>

class KRMediaThumbView;

// The screens that own bud rows answer the card delegate's operations.
class OMBudCellDelegate : public KRModelCellDelegate {};

// A bud's or a tree's card with up to nine picture thumbnails over its picture slots; a thumbnail opens the
// full-screen viewer with the screen that shows the card as data source and delegate, at the picture's place in
// the screen's series when the cell's delegate numbers pictures, else at its place in the card.
class KRBudContentView : public KRModelContentView {
 public:
  static constexpr int kThumbs = 9;
  using KRModelContentView::KRModelContentView;

  [[nodiscard]] const std::array<std::shared_ptr<KRMediaThumbView>, kThumbs>& imageViewArray();
  // A reused card never shows the previous card's thumbnails.
  void setInfo(const std::shared_ptr<KRLayoutInfo>& info) override;
  void layoutWithItem(const KRDrawItem::Ptr& item) override;

 private:
  std::array<std::shared_ptr<KRMediaThumbView>, kThumbs> imageViews_{};
  bool made_ = false;
};

// One bud row, on the tree screen and as the head of the bud screen.
class OMBudCell : public OMCardCell {
 public:
  static inline const QString kIdentifier = QStringLiteral("BudCellIdentifier");

  OMBudCell(ui::TableViewCellStyle style, QString reuseIdentifier);
  [[nodiscard]] static std::shared_ptr<OMBudCell> make(const QString& reuseIdentifier = kIdentifier);

  void setInfo(const std::shared_ptr<KRLayoutInfo>& info) override;
  void layoutSubviews() override;
  // The viewer position of a picture: the delegate's answer when it numbers pictures, else the index.
  std::optional<unsigned> imageIndexInFullImageAtIndex(unsigned index, int section) override;

 protected:
  std::shared_ptr<KRModelContentView> makeContentView() override;
  void setUp();
};

// A sub-bud row of the bud screen: set up like a bud row, drawn by the plain card view.
class OMSubBudCell final : public OMBudCell {
 public:
  static inline const QString kSubIdentifier = QStringLiteral("SubBudCellIdentifier");
  using OMBudCell::OMBudCell;
  [[nodiscard]] static std::shared_ptr<OMSubBudCell> makeSub();

 protected:
  std::shared_ptr<KRModelContentView> makeContentView() override;
};
