#pragma once

#include "Platform/UI/Lists/CollectionView.h"
#include "Platform/UI/Lists/CollectionViewCell.h"
#include "Platform/UI/Lists/CollectionViewFlowLayout.h"
#include "Platform/UI/Views/ImageView.h"
#include "Platform/UI/Views/Label.h"

#include <memory>

// One filter of the strip: a rounded thumbnail over a small white name, on a dark tile. It shows no highlight.
class KRCameraFilterCell final : public ui::CollectionViewCell {
 public:
  [[nodiscard]] static std::shared_ptr<KRCameraFilterCell> create(const ui::Rect& frame);
  explicit KRCameraFilterCell(const ui::Rect& frame) : ui::CollectionViewCell(frame) {}

  [[nodiscard]] const std::shared_ptr<ui::Label>& label() const { return label_; }
  [[nodiscard]] const std::shared_ptr<ui::ImageView>& imageView() const { return imageView_; }
  void setHighlighted(bool) override {}

 private:
  std::shared_ptr<ui::Label> label_;
  std::shared_ptr<ui::ImageView> imageView_;
};

// The strip of filters: a black, sideways-scrolling collection.
class KRCameraFiltersView final : public ui::CollectionView {
 public:
  KRCameraFiltersView(const ui::Rect& frame, ui::CollectionViewLayout::Ptr layout);
  [[nodiscard]] static std::shared_ptr<ui::CollectionViewFlowLayout> filterLayout();
};
