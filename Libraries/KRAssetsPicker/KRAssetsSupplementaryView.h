#pragma once

#include "Platform/UI/Lists/CollectionReusableView.h"
#include "Platform/UI/Views/Label.h"

#include <memory>

// The grid's footer: how many photos and videos the album holds.
class KRAssetsSupplementaryView final : public ui::CollectionReusableView {
 public:
  KRAssetsSupplementaryView();
  void setNumberOfPhotos(int photos, int videos);
  [[nodiscard]] const std::shared_ptr<ui::Label>& sectionLabel();
  void layoutSubviews() override;

 private:
  std::shared_ptr<ui::Label> label_;
};
