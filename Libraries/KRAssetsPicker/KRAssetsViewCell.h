#pragma once

#include "Platform/UI/Drawing/Image.h"
#include "Platform/UI/Lists/CollectionViewCell.h"
#include "Platform/UI/Photos/Asset.h"
#include "Platform/UI/Text/DrawnText.h"

#include <QString>

#include <memory>
#include <vector>

// A square thumbnail of the asset grid: the picture, for a video a dark band with its length and mark, and
// when selected a light veil with a check mark in the top right corner.
class KRAssetsViewCell final : public ui::CollectionViewCell, public ui::DrawsText {
 public:
  static constexpr double kSide = 78;
  static constexpr double kTitleHeight = 20;
  static constexpr double kTitleFontSize = 12;

  KRAssetsViewCell();

  void bind(const std::shared_ptr<ui::Asset>& asset);
  // The camera item: a picture and nothing else.
  void bindImage(const ui::Image::Ptr& image);

  [[nodiscard]] const std::shared_ptr<ui::Asset>& asset() const { return asset_; }
  [[nodiscard]] const ui::Image::Ptr& image() const { return image_; }
  [[nodiscard]] bool isVideo() const { return asset_ && asset_->type() == ui::AssetType::Video; }
  [[nodiscard]] const QString& title() const { return title_; }
  [[nodiscard]] QString accessibilityLabel() const;

  void setSelected(bool selected) override;
  void drawRect(const ui::Rect& rect) override;
  // A video's length in its band.
  [[nodiscard]] std::vector<ui::DrawnText> drawnTexts() override;

 private:
  [[nodiscard]] ui::DrawnText durationText() const;

  std::shared_ptr<ui::Asset> asset_;
  ui::Image::Ptr image_;
  QString title_;
};
