#pragma once

#include "Classes/Model/KRRestFavorite.h"

#include "Platform/UI/Lists/TableViewCell.h"
#include "Platform/UI/Views/ImageView.h"
#include "Platform/UI/Views/Label.h"

#include <memory>
#include <utility>

// One anniversary of the list: its description and the days to go or gone, in its owner's colour, on a white
// rounded card that takes the highlight colour while touched.
class KRMemoryFavoriteCell final : public ui::TableViewCell {
 public:
  static inline const QString kIdentifier = QStringLiteral("FavoriteCellIdentifier");

  KRMemoryFavoriteCell();
  [[nodiscard]] static std::shared_ptr<KRMemoryFavoriteCell> create();
  [[nodiscard]] static double heightForCell() { return 51; }
  // The tip and number of a count-down: "就是"/"今", "还有"/n, "已经"/n.
  [[nodiscard]] static std::pair<QString, QString> countDownTexts(int countDown);

  void setFavorite(KRRestFavorite& favorite);
  void layoutSubviews() override;
  void setHighlighted(bool highlighted, bool animated = false) override;
  void setSelected(bool selected, bool animated = false) override;

  [[nodiscard]] const std::shared_ptr<ui::ImageView>& bgImageView() const { return bgImageView_; }
  [[nodiscard]] const std::shared_ptr<ui::Label>& tipsLabel() const { return tipsLabel_; }
  [[nodiscard]] const std::shared_ptr<ui::Label>& countLabel() const { return countLabel_; }
  [[nodiscard]] const std::shared_ptr<ui::Label>& descLabel() const { return descLabel_; }
  [[nodiscard]] const std::shared_ptr<ui::Label>& dayTextLabel() const { return dayTextLabel_; }

 private:
  void build();
  void fitCard();

  std::shared_ptr<ui::ImageView> bgImageView_;
  std::shared_ptr<ui::Label> tipsLabel_, countLabel_, descLabel_, dayTextLabel_;
};
