/*
 * Declares a table row that shares ownership of the album last given to bind and hands it back
 * through assetsGroup.
 */
#pragma once

#include "Platform/UI/Lists/TableViewCell.h"
#include "Platform/UI/Photos/AssetsGroup.h"

#include <memory>

// A row of the album list: the album's poster, name and count.
class KRAssetsGroupViewCell final : public ui::TableViewCell {
 public:
  // In points; it stays below the album list's row height of 90.
  static constexpr double kPosterHeight = 78;
  [[nodiscard]] static std::shared_ptr<KRAssetsGroupViewCell> create(const QString& reuseIdentifier);
  explicit KRAssetsGroupViewCell(const QString& reuseIdentifier);
  void bind(const std::shared_ptr<ui::AssetsGroup>& group);
  [[nodiscard]] const std::shared_ptr<ui::AssetsGroup>& assetsGroup() const { return group_; }
  [[nodiscard]] const QString& accessibilityLabel() const { return accessibility_; }

 private:
  void setUp();
  std::shared_ptr<ui::AssetsGroup> group_;
  // Written by bind from the album's name and count; empty until a non-null album is bound.
  QString accessibility_;
};
