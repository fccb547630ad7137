/*
 * Draws a voice message bubble whose width grows with the length of the recording. build makes the
 * subviews with their sizes, setModel fills them from a message and starts or stops the animation,
 * and layoutSubviews then moves them according to which side sent it. A press raises an event and
 * does not itself start playback.
 */
#include "Classes/chat/rows/KRChatAudioBubbleView.h"

#include "Classes/chat/rows/UIResponder+Router.h"
#include "Classes/shell/services/KRSkinManager.h"

#include <cmath>

void KRChatAudioBubbleView::build() {
  KRChatBaseBubbleView::build();
  // The widths and heights given in build are kept: layoutSubviews reads them back from the frames
  // and changes positions only.
  animationImageView_ = std::make_shared<ui::ImageView>(ui::Rect{0, 0, 24, 19});
  animationImageView_->setAnimationDuration(1.0);
  addSubview(animationImageView_);
  timeLabel_ = std::make_shared<ui::Label>(ui::Rect{0, 0, 30, 15});
  timeLabel_->setFont(ui::Font::systemFontOfSize(14));
  // As high as its font's line (it is centred on the wave picture): a lower box cuts the digits' feet.
  timeLabel_->setFrame({0, 0, 30, std::ceil(timeLabel_->font().lineHeight())});
  timeLabel_->setTextColor(ui::Color::lightGray());
  timeLabel_->setBackgroundColor(ui::Color::clear());
  addSubview(timeLabel_);
  readMark_ = std::make_shared<ui::View>(ui::Rect{0, 0, 6, 6});
  readMark_->setBackgroundColor(ui::Color::red());
  // Half of the 6 point side, which makes the square a round dot.
  readMark_->layer()->setCornerRadius(3);
  readMark_->setClipsToBounds(true);
  addSubview(readMark_);
}

// Grows in straight pieces that meet at their ends: 82 up to 3 seconds, 137 at 10, 172 from 60 on.
// The early seconds widen it faster: 4 seconds give 82 + 55 / 7, about 89.9, and 30 seconds give
// 137 + 35 * 20 / 50 = 151.
double KRChatAudioBubbleView::widthForSeconds(int t) {
  if (t <= 3) return 82;
  if (t <= 10) return 82 + 55.0 * (t - 3) / 7;
  if (t <= 60) return 137 + 35.0 * (t - 10) / 50;
  return 172;
}

// The offered size is ignored. Without a model the length counts as 0, which gives the minimum
// width of 82.
ui::Size KRChatAudioBubbleView::sizeThatFits(const ui::Size&) const {
  return {widthForSeconds(model() ? model()->time() : 0), kHeight};
}

void KRChatAudioBubbleView::setModel(const std::shared_ptr<MessageModel>& model) {
  KRChatBaseBubbleView::setModel(model);
  // Without a model the subviews keep what they last showed.
  if (!model) return;
  const auto skin = KRSkinManager::shareInstance();
  // The frames are loaded once and kept for later models. Pictures that cannot be loaded are left
  // out, and if none were found the next call tries again.
  if (senderFrames_.empty() && receiverFrames_.empty()) {
    for (const char* name : {"chat_sender_voice_1", "chat_sender_voice_2", "chat_sender_voice_3", "chat_sender_voice_4"}) {
      if (auto image = skin->loadImageWithName(QString::fromLatin1(name), model->gender())) senderFrames_.push_back(image);
    }
    for (const char* name : {"chat_recevier_voice_1_grey", "chat_recevier_voice_2_grey", "chat_recevier_voice_3_grey",
                             "chat_recevier_voice_0_grey"}) {
      if (auto image = skin->loadImageWithName(QString::fromLatin1(name))) receiverFrames_.push_back(image);
    }
  }
  timeLabel_->setText(QString::number(model->time()) + QStringLiteral("''"));
  if (model->isSender()) {
    readMark_->setHidden(true);
    animationImageView_->setImage(skin->loadImageWithName(QStringLiteral("chat_sender_voice_0"), model->gender()));
    animationImageView_->setAnimationImages(senderFrames_);
    // A model without a message counts as not delivered, so its length stays hidden.
    const bool delivered =
        model->message() && model->message()->deliveryState() == clients::IMDeliveryState::Delivered;
    timeLabel_->setHidden(!delivered);
  } else {
    readMark_->setHidden(model->isPlayed());
    animationImageView_->setImage(skin->loadImageWithName(QStringLiteral("chat_recevier_voice_0_grey")));
    animationImageView_->setAnimationImages(receiverFrames_);
    timeLabel_->setHidden(false);
  }
  // The view may have shown a playing message before, so the animation must be stopped explicitly
  // when the new model is not playing.
  if (model->isPlaying()) {
    startAudioAnimation();
  } else {
    stopAudioAnimation();
  }
  setNeedsLayout();
}

void KRChatAudioBubbleView::layoutSubviews() {
  const ui::Rect b = bounds();
  const ui::Rect anim = animationImageView_->frame();
  const ui::Rect time = timeLabel_->frame();
  if (isSender()) {
    const double x = b.width() - kArrowWidth - anim.width() - 15;
    animationImageView_->setFrame({x, (b.height() - anim.height()) / 2, anim.width(), anim.height()});
    timeLabel_->setTextAlignment(ui::TextAlignment::Right);
    // The time stands outside the bubble, to its left: a label 30 wide at x = -36 ends at -6,
    // leaving a gap of 6. The other branch mirrors this with a gap of 6 past the right edge.
    timeLabel_->setFrame({-36, animationImageView_->center().y - time.height() / 2, time.width(), time.height()});
  } else {
    animationImageView_->setImage(KRSkinManager::shareInstance()->loadImageWithName(QStringLiteral("chat_recevier_voice_0_grey")));
    animationImageView_->setFrame({22.5, (b.height() - anim.height()) / 2, anim.width(), anim.height()});
    timeLabel_->setTextAlignment(ui::TextAlignment::Left);
    timeLabel_->setFrame({b.width() + 6, animationImageView_->center().y - time.height() / 2, time.width(), time.height()});
    const ui::Rect mark = readMark_->frame();
    // Placed relative to the time label, so that label's frame must be set first. In a bubble 82
    // wide the label starts at 88 and the dot at 103, 3 above the bubble's top.
    readMark_->setFrame({timeLabel_->frame().minX() + 15, -3, mark.width(), mark.height()});
  }
}

void KRChatAudioBubbleView::startAudioAnimation() { animationImageView_->startAnimating(); }

void KRChatAudioBubbleView::stopAudioAnimation() { animationImageView_->stopAnimating(); }

void KRChatAudioBubbleView::bubbleViewPressed() { raise(kRouterEventAudioBubbleTapEventName); }
