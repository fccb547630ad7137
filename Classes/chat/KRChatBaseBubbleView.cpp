#include "Classes/chat/KRChatBaseBubbleView.h"

#include "Classes/chat/UIResponder+Router.h"
#include "Classes/shell/KRSkinManager.h"
#include "Platform/UI/Controls/Control.h"
#include "Platform/UI/Geometry/AutoresizingMask.h"
#include "Platform/UI/Gestures/Touch.h"

void KRChatBaseBubbleView::build() {
  setBackgroundColor(ui::Color::clear());
  backImageView_ = std::make_shared<ui::ImageView>(bounds());
  backImageView_->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
  backImageView_->setUserInteractionEnabled(true);
  addSubview(backImageView_);
  tap_ = std::make_shared<ui::TapGestureRecognizer>();
  std::weak_ptr<KRChatBaseBubbleView> weak = std::static_pointer_cast<KRChatBaseBubbleView>(sharedView());
  tap_->addTarget([weak](ui::GestureRecognizer& recognizer) {
    if (recognizer.state() != ui::GestureRecognizerStateRecognized) return;
    if (auto self = weak.lock()) self->bubbleViewPressed();
  });
  tap_->setDelegate(std::static_pointer_cast<ui::GestureRecognizerDelegate>(
      std::static_pointer_cast<KRChatBaseBubbleView>(sharedView())));
  addGestureRecognizer(tap_);
}

ui::Image::Ptr KRChatBaseBubbleView::bubbleImageForModel(const MessageModel& model) {
  const auto skin = KRSkinManager::shareInstance();
  if (model.isSender()) {
    const auto image = skin->loadImageWithName(QStringLiteral("chat_bubble_bg"), model.gender());
    return image ? image->resizableImageWithCapInsets({18, 18, 18, 25}, ui::ImageResizingMode::Stretch) : nullptr;
  }
  const auto image = skin->loadImageWithName(QStringLiteral("chat_bubble_bg_white"));
  return image ? image->resizableImageWithCapInsets({18, 25, 18, 18}, ui::ImageResizingMode::Stretch) : nullptr;
}

void KRChatBaseBubbleView::setModel(const std::shared_ptr<MessageModel>& model) {
  model_ = model;
  if (!model_) return;
  const int custom = model_->customType();
  backImageView_->setImage(custom == 0 || custom == 2 ? bubbleImageForModel(*model_) : nullptr);
}

ui::Size KRChatBaseBubbleView::sizeThatFits(const ui::Size&) const { return {0, 0}; }

double KRChatBaseBubbleView::heightForBubbleWithObject(const MessageModel&) { return kBaseHeight; }

bool KRChatBaseBubbleView::shouldReceiveTouch(ui::GestureRecognizer&, const ui::Touch& touch) {
  return dynamic_cast<ui::Control*>(touch.view().get()) == nullptr;
}

void KRChatBaseBubbleView::bubbleViewPressed() { raise(kRouterEventChatCellBubbleTapEventName); }

void KRChatBaseBubbleView::raise(const QString& name, QVariantMap extra) {
  extra.insert(kRouterEventMessageKey, routerValueOfMessage(model_));
  routerEventWithName(name, extra);
}

double KRChatBaseBubbleView::contentX(double inset) const { return isSender() ? inset : inset + kArrowWidth; }
