#pragma once

#include "Platform/UI/Lists/TableViewCell.h"
#include "Platform/UI/Views/ImageView.h"

#include <memory>

// A row of the strip of chosen pictures: one 64-point thumbnail at its origin.
class KRAssetsTableViewCell final : public ui::TableViewCell {
 public:
  [[nodiscard]] static std::shared_ptr<KRAssetsTableViewCell> create(const QString& reuseIdentifier);
  explicit KRAssetsTableViewCell(const QString& reuseIdentifier);
  [[nodiscard]] const std::shared_ptr<ui::ImageView>& thumbImageView() const { return thumb_; }

 private:
  void setUp();
  std::shared_ptr<ui::ImageView> thumb_;
};
