#pragma once

#include "Platform/UI/Lists/CollectionViewCell.h"
#include "Platform/UI/Views/ImageView.h"
#include "Platform/UI/Views/Label.h"

#include <memory>

// One theme of the theme page on white: its cover filling the top, and under it a strip with the theme's
// title on the left and a small bordered label on the right that says whether the theme is in use.
class KRThemeCollectionViewCell final : public ui::CollectionViewCell {
 public:
  using Ptr = std::shared_ptr<KRThemeCollectionViewCell>;

  static constexpr double kStripHeight = 30;
  static constexpr double kSideMargin = 8;
  static constexpr double kApplyWidth = 44;
  static constexpr double kApplyHeight = 20;

  // The parts join the content view, which needs the cell to live in a shared pointer first.
  [[nodiscard]] static Ptr create(const ui::Rect& frame = {});
  explicit KRThemeCollectionViewCell(const ui::Rect& frame);

  [[nodiscard]] const std::shared_ptr<ui::ImageView>& themePreview() const { return themePreview_; }
  [[nodiscard]] const std::shared_ptr<ui::Label>& themeName() const { return themeName_; }
  [[nodiscard]] const std::shared_ptr<ui::Label>& applyLabel() const { return applyLabel_; }

  void layoutSubviews() override;

 private:
  std::shared_ptr<ui::ImageView> themePreview_;
  std::shared_ptr<ui::Label> themeName_;
  std::shared_ptr<ui::Label> applyLabel_;
};
