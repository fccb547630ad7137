#include "Classes/memories/KRFavoriteCell.h"

#include "Classes/Model/KRRestFavorite.h"
#include "Classes/notes/KRNoteCell.h"

std::shared_ptr<KRRestFavorite> KRFavoriteCell::favorite() const {
  return std::dynamic_pointer_cast<KRRestFavorite>(model());
}

const std::shared_ptr<ui::ImageView>& KRFavoriteCell::headImageView() {
  if (!headImageView_) {
    headImageView_ = std::make_shared<ui::ImageView>(kHeadFrame);
    headImageView_->layer()->setCornerRadius(kHeadFrame.size.width / 2);
    headImageView_->setClipsToBounds(true);
  }
  return headImageView_;
}

void KRFavoriteCell::setUp() {
  KRFeedFramedCell::setUp();
  // Unlike the other framed cards, an anniversary opens its day, so a touch shows.
  setSelectionStyle(ui::TableViewCellSelectionStyle::Gray);
  contentView()->addSubview(headImageView());
}

void KRFavoriteCell::setInfo(const std::shared_ptr<KRLayoutInfo>& info) {
  KRFeedFramedCell::setInfo(info);
  const auto shown = favorite();
  if (shown) {
    KRNoteCell::loadHeadImage(headImageView(), shown->gender());
  } else {
    headImageView()->setImage(nullptr);
  }
}

void KRFavoriteCell::layoutSubviews() {
  KRFeedFramedCell::layoutSubviews();
  headImageView()->setFrame(kHeadFrame);
}
