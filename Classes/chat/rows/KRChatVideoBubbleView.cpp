#include "Classes/chat/rows/KRChatVideoBubbleView.h"

#include "Classes/chat/rows/UIResponder+Router.h"

void KRChatVideoBubbleView::build() {
  KRChatImageBubbleView::build();
  videoPlayButton_ = ui::Button::buttonWithType(ui::ButtonType::Custom);
  videoPlayButton_->setBackgroundImage(ui::Image::named(QStringLiteral("chat_icon_video_play")), ui::ControlStateNormal);
  videoPlayButton_->setFrame({0, 0, kPlaySide, kPlaySide});
  std::weak_ptr<KRChatVideoBubbleView> weak = std::static_pointer_cast<KRChatVideoBubbleView>(sharedView());
  videoPlayButton_->addTarget(
      [weak](ui::Control&) {
        if (auto self = weak.lock()) self->raise(kRouterEventChatCellVideoTapEventName);
      },
      ui::ControlEventTouchUpInside);
  addSubview(videoPlayButton_);
}

void KRChatVideoBubbleView::layoutSubviews() {
  KRChatImageBubbleView::layoutSubviews();
  const ui::Rect b = bounds();
  videoPlayButton_->setFrame({b.width() / 2 - kPlaySide / 2, b.height() / 2 - kPlaySide / 2, kPlaySide, kPlaySide});
}
