/*
 * Turns a message's type and customType into a bubble and keeps that bubble and the sending state
 * placed beside the head image. create() builds the subviews once for a side and kind,
 * setMessageModel() then binds a message and resizes the bubble, and layoutSubviews() does the
 * placing and reads the status. A cell can therefore only be bound to messages of the side and
 * kind it was made for. The two static switches, one for the bubble class and one for its height,
 * have to cover the same kinds.
 */
#include "Classes/chat/rows/KRChatViewCell.h"

#include "Classes/chat/rows/KRChatAudioBubbleView.h"
#include "Classes/chat/rows/KRChatDatingBubbleView.h"
#include "Classes/chat/rows/KRChatExpressionBubbleView.h"
#include "Classes/chat/rows/KRChatImageBubbleView.h"
#include "Classes/chat/rows/KRChatLocationBubbleView.h"
#include "Classes/chat/rows/KRChatSystemBubbleView.h"
#include "Classes/chat/rows/KRChatTextBubbleView.h"
#include "Classes/chat/rows/KRChatVideoBubbleView.h"
#include "Classes/chat/rows/UIResponder+Router.h"

#include <cmath>

KRChatViewCell::Ptr KRChatViewCell::create(const MessageModel& model, const QString& reuseIdentifier) {
  // The constructor is protected, so std::make_shared cannot reach it. build() has to wait until
  // this pointer owns the cell, because the retry handler is made from sharedView().
  Ptr cell(new KRChatViewCell(reuseIdentifier));
  cell->setBackgroundColor(ui::Color::clear());
  cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
  cell->build(model);
  // The head image exists only after build(). A radius of 40 / 2 = 20 rounds a 40 point square
  // into a circle, and the clipping cuts the picture to it.
  cell->headImageView()->setClipsToBounds(true);
  cell->headImageView()->layer()->setCornerRadius(kHeadSide / 2);
  return cell;
}

void KRChatViewCell::setupSubviewsForMessageModel(const MessageModel& model) {
  KRChatViewBaseCell::setupSubviewsForMessageModel(model);
  // Only own messages have a sending state. On the partner's rows the three status pointers stay
  // null, which layoutSubviews() checks before it uses them.
  if (model.isSender()) {
    activityView_ = std::make_shared<ui::View>(ui::Rect{0, 0, kStatusSide, kStatusSide});
    activityView_->setHidden(true);
    contentView()->addSubview(activityView_);
    retryButton_ = ui::Button::buttonWithType(ui::ButtonType::System);
    retryButton_->setFrame({0, 0, kStatusSide, kStatusSide});
    retryButton_->setBackgroundImage(ui::Image::named(QStringLiteral("chat_icon_retry")), ui::ControlStateNormal);
    // The cell owns the button and the button owns its handler, so a strong pointer here would
    // form a cycle and the cell would never be freed.
    std::weak_ptr<KRChatViewCell> weak = std::static_pointer_cast<KRChatViewCell>(sharedView());
    retryButton_->addTarget(
        [weak](ui::Control&) {
          if (auto self = weak.lock()) self->retryButtonPressed();
        },
        ui::ControlEventTouchUpInside);
    activityView_->addSubview(retryButton_);
    activity_ = std::make_shared<ui::ActivityIndicatorView>(ui::ActivityIndicatorViewStyle::Gray);
    activity_->setBackgroundColor(ui::Color::clear());
    activity_->setFrame({0, 0, kStatusSide, kStatusSide});
    activityView_->addSubview(activity_);
  }
  // This is null for a type outside 1 to 5. The row then has no bubble, and both binding and
  // layout skip it.
  setBubbleView(bubbleViewForMessageModel(model));
  if (bubbleView()) contentView()->addSubview(bubbleView());
}

void KRChatViewCell::setMessageModel(const std::shared_ptr<MessageModel>& model) {
  KRChatViewBaseCell::setMessageModel(model);
  // The model goes in before sizeToFit() so that the bubble is measured for the new message. The
  // width and the status may both have changed, hence the layout request afterwards.
  if (bubbleView()) {
    bubbleView()->setModel(model);
    bubbleView()->sizeToFit();
  }
  setNeedsLayout();
}

void KRChatViewCell::layoutSubviews() {
  // The base class runs first, since the bubble is placed from the head image's frame.
  KRChatViewBaseCell::layoutSubviews();
  const auto& bubble = bubbleView();
  if (!bubble) return;
  const ui::Rect head = headImageView()->frame();
  const ui::Rect b = bubble->frame();
  const bool own = messageModel() && messageModel()->isSender();
  // The bubble touches the head image and shares its top edge. With an own head starting at x 270,
  // a bubble 100 wide starts at 170; with a partner's head ending at 50, it starts at 50.
  bubble->setFrame({own ? head.minX() - b.width() : head.maxX(), head.minY(), b.width(), b.height()});
  if (!own || !activityView_) return;
  // Spinner and retry button lie on the same square, so the sending and failed cases each show one
  // and hide the other; a resent message goes from 3 back to 1 in the same cell.
  switch (messageModel()->status()) {
    case 1:
      activityView_->setHidden(false);
      retryButton_->setHidden(true);
      activity_->setHidden(false);
      activity_->startAnimating();
      break;
    case 2:
      activity_->stopAnimating();
      activityView_->setHidden(true);
      break;
    case 3:
      activityView_->setHidden(false);
      activity_->stopAnimating();
      activity_->setHidden(true);
      retryButton_->setHidden(false);
      break;
    default:
      break;
  }
  const ui::Rect placed = bubble->frame();
  // Centred on the bubble's height, with the gap between them: a bubble at x 170 with its middle
  // at y 30 puts this view at x 170 - 20 - 5 = 145 and y 30 - 10 = 20.
  activityView_->setFrame({placed.minX() - kStatusSide - kStatusGap, placed.midY() - kStatusSide / 2, kStatusSide,
                           kStatusSide});
}

void KRChatViewCell::retryButtonPressed() {
  routerEventWithName(kResendButtonTapEventName,
                      {{kShouldResendCell, QVariant::fromValue(std::static_pointer_cast<KRChatViewCell>(sharedView()))}});
}

KRChatBaseBubbleView::Ptr KRChatViewCell::bubbleViewForMessageModel(const MessageModel& model) {
  switch (model.type()) {
    case 1:
      // Each branch of the inner switch returns, so a text message never falls through to the
      // image case. An unknown customType is shown as plain text.
      switch (model.customType()) {
        case 1:
          return KRChatExpressionBubbleView::create();
        case 2:
          return KRChatDatingBubbleView::create();
        case 3:
          return KRChatSystemBubbleView::create();
        default:
          return KRChatTextBubbleView::create();
      }
    case 2:
      return KRChatImageBubbleView::create();
    case 3:
      return KRChatVideoBubbleView::create();
    case 4:
      return KRChatLocationBubbleView::create();
    case 5:
      return KRChatAudioBubbleView::create();
    default:
      return nullptr;
  }
}

// Mirrors the switch in bubbleViewForMessageModel(). A kind added to one but not the other gets a
// row height that does not belong to its bubble.
double KRChatViewCell::bubbleViewHeightForMessageModel(const MessageModel& model) {
  switch (model.type()) {
    case 1:
      switch (model.customType()) {
        case 1:
          return KRChatExpressionBubbleView::heightForBubbleWithObject(model);
        case 2:
          return KRChatDatingBubbleView::heightForBubbleWithObject(model);
        case 3:
          return KRChatSystemBubbleView::heightForBubbleWithObject(model);
        default:
          return KRChatTextBubbleView::heightForBubbleWithObject(model);
      }
    case 2:
    case 3:
      return KRChatImageBubbleView::heightForBubbleWithObject(model);
    case 4:
      return KRChatLocationBubbleView::heightForBubbleWithObject(model);
    case 5:
      return KRChatAudioBubbleView::heightForBubbleWithObject(model);
    default:
      return 40;
  }
}

// A bubble of 57.6 gives 57 + 20 = 77, and a row without a bubble gives 40 + 20 = 60. This hides
// the base class's static method of the same name, which returns 50, so callers must name this
// class.
double KRChatViewCell::heightForRowAtIndexPath(const MessageModel& model) {
  return std::floor(bubbleViewHeightForMessageModel(model)) + 20;
}
