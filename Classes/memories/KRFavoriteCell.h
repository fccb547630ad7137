#pragma once

#include "Classes/notes/KRFeedFramedCell.h"

#include "Platform/UI/Views/ImageView.h"

#include <memory>

class KRRestFavorite;

// The feed's anniversary card: the framed card with its owner's round head image. It takes a feed activity or a
// bare anniversary and draws the same card for both.
class KRFavoriteCell final : public KRFeedFramedCell {
 public:
  static constexpr ui::Rect kHeadFrame{19, 19, 30, 30};

  using KRFeedFramedCell::KRFeedFramedCell;

  [[nodiscard]] std::shared_ptr<KRRestFavorite> favorite() const;
  [[nodiscard]] const std::shared_ptr<ui::ImageView>& headImageView();

  void setInfo(const std::shared_ptr<KRLayoutInfo>& info) override;
  void layoutSubviews() override;

 protected:
  void setUp() override;

 private:
  std::shared_ptr<ui::ImageView> headImageView_;
};
