#pragma once

#include "Classes/Model/KRRestFavorite.h"

#include "Platform/UI/Lists/TableViewCell.h"
#include "Platform/UI/Views/ImageView.h"
#include "Platform/UI/Views/Label.h"

#include <memory>

// The one-line anniversary row on top of a day that has one: its description and its repeat icon.
class KRMemoryFavoriteBriefCell final : public ui::TableViewCell {
 public:
  static inline const QString kIdentifier = QStringLiteral("MarkCellIdentifier");

  [[nodiscard]] static std::shared_ptr<KRMemoryFavoriteBriefCell> create();
  KRMemoryFavoriteBriefCell();
  void setFavorite(const std::shared_ptr<KRRestFavorite>& favorite);
  [[nodiscard]] static double heightForFavorite(const KRRestFavorite& favorite);
  // The repeat icon's picture name of a kind; every kind without its own icon shows "memory_repeat_none".
  [[nodiscard]] static QString iconNameForType(int type);

  [[nodiscard]] const std::shared_ptr<ui::Label>& descLabel() const { return descLabel_; }
  [[nodiscard]] const std::shared_ptr<ui::ImageView>& tipsView() const { return tipsView_; }

 private:
  void build();
  std::shared_ptr<ui::Label> descLabel_;
  std::shared_ptr<ui::ImageView> tipsView_;
};
