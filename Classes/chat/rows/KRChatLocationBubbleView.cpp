#include "Classes/chat/rows/KRChatLocationBubbleView.h"

#include "Classes/chat/rows/UIResponder+Router.h"
#include "Platform/UI/Text/StringDrawing.h"

namespace {
constexpr double kBandAlpha = 0.45;
}  // namespace

void KRChatLocationBubbleView::build() {
  KRChatBaseBubbleView::build();
  const auto preview = ui::Image::named(QStringLiteral("chat_location_preview"));
  locationImageView_ = std::make_shared<ui::ImageView>(
      ui::Rect{0, 0, kNarrowAddress, kNarrowAddress});
  locationImageView_->setImage(preview ? preview->stretchableImageWithLeftCapWidth(10, 10) : nullptr);
  locationImageView_->setClipsToBounds(true);
  addSubview(locationImageView_);
  addressBand_ = std::make_shared<ui::View>();
  addressBand_->setBackgroundColor(ui::Color::colorWithWhite(0, kBandAlpha));
  addressBand_->setUserInteractionEnabled(false);
  locationImageView_->addSubview(addressBand_);
  addressLabel_ = std::make_shared<ui::Label>();
  addressLabel_->setFont(ui::Font::systemFontOfSize(10));
  addressLabel_->setTextColor(ui::Color::white());
  addressLabel_->setNumberOfLines(0);
  addressLabel_->setBackgroundColor(ui::Color::clear());
  locationImageView_->addSubview(addressLabel_);
}

ui::Size KRChatLocationBubbleView::bubbleSizeForAddress(const QString& address) {
  const ui::Size text = ui::StringDrawing::sizeWithFont(address, ui::Font::systemFontOfSize(10), ui::Size{kAddressWidth, 1e6});
  return {text.width < kNarrowAddress ? kLeastWidth : text.width + 27.5, kHeight};
}

void KRChatLocationBubbleView::setModel(const std::shared_ptr<MessageModel>& model) {
  KRChatBaseBubbleView::setModel(model);
  addressLabel_->setText(model ? model->address() : QString());
  setNeedsLayout();
}

ui::Size KRChatLocationBubbleView::sizeThatFits(const ui::Size&) const {
  return bubbleSizeForAddress(model() ? model()->address() : QString());
}

void KRChatLocationBubbleView::layoutSubviews() {
  const ui::Rect b = bounds();
  locationImageView_->setFrame({contentX(10), 10, b.width() - 27.5, b.height() - 20});
  const ui::Rect image = locationImageView_->bounds();
  addressBand_->setFrame({0, image.height() - 30, image.width(), 30});
  addressLabel_->setFrame({5, image.height() - 30, image.width() - 10, 25});
}

void KRChatLocationBubbleView::bubbleViewPressed() { raise(kRouterEventLocationBubbleTapEventName); }
