#include "Classes/media/video/KRVideoView.h"

KRVideoView::KRVideoView(const ui::Rect& frame) : ui::View(frame), playerLayer_(std::make_shared<ui::View>()) {
  setBackgroundColor(ui::Color::black());
  playerLayer_->setBackgroundColor(ui::Color::black());
  playerLayer_->setUserInteractionEnabled(false);
  playerLayer_->setFrame(bounds());
}

KRVideoView::Ptr KRVideoView::create(const ui::Rect& frame) {
  Ptr view(new KRVideoView(frame));
  view->addSubview(view->playerLayer_);
  return view;
}

void KRVideoView::setPlayer(const std::shared_ptr<media::MoviePlayerView>& player) {
  if (player_ == player) return;
  if (player_ && player_->superview().get() == playerLayer_.get()) player_->removeFromSuperview();
  player_ = player;
  if (player_) {
    player_->setUserInteractionEnabled(false);
    player_->setFrame(playerLayer_->bounds());
    playerLayer_->addSubview(player_);
  }
}

void KRVideoView::layoutSubviews() {
  playerLayer_->setFrame(bounds());
  if (player_) player_->setFrame(playerLayer_->bounds());
}
