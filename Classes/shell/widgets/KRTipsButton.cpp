#include "Classes/shell/widgets/KRTipsButton.h"

#include "Platform/Foundation/ModelObject.h"

#include <QJsonValue>

std::shared_ptr<KRTipsButton> KRTipsButton::buttonWithType(ui::ButtonType type) {
  auto button = std::make_shared<KRTipsButton>(type);
  attachBadge(button);
  return button;
}

void KRTipsButton::attachBadge(const std::shared_ptr<KRTipsButton>& button) {
  // The button's own parts join on first use; making them now keeps the badge above them from the start.
  (void)button->imageView();
  button->addSubview(button->tipsLabel_);
}

KRTipsButton::KRTipsButton(ui::ButtonType type) : ui::Button(type), tipsLabel_(std::make_shared<ui::Label>()) {
  tipsLabel_->setBackgroundColor(ui::Color::clear());
  tipsLabel_->setFont(ui::Font::systemFontOfSize(12));
  tipsLabel_->setTextColor(ui::Color::white());
  tipsLabel_->setTextAlignment(ui::TextAlignment::Center);
  tipsLabel_->setClipsToBounds(true);
  tipsLabel_->setHidden(true);
}

void KRTipsButton::setTip(const QString& text) {
  if (text.isEmpty() || text == QLatin1String("0")) {
    clear();
  } else if (fnd::integerValueOf(QJsonValue(text)) < 0) {
    setDot();
  } else {
    showBadge(kWidthPerCharacter * static_cast<double>(text.size()) + kPillPadding, kPillHeight, kPillRadius, text);
  }
}

void KRTipsButton::setDot() { showBadge(kDotSide, kDotSide, kDotRadius, QString()); }

void KRTipsButton::clear() {
  tipsLabel_->setHidden(true);
  tipsLabel_->setText(QString());
}

void KRTipsButton::showBadge(double width, double height, double radius, const QString& text) {
  tipsLabel_->layer()->setCornerRadius(radius);
  ui::Rect frame = tipsLabel_->frame();
  frame.size = {width, height};
  tipsLabel_->setFrame(frame);
  tipsLabel_->setText(text);
  tipsLabel_->setHidden(false);
  setNeedsLayout();
}

void KRTipsButton::layoutSubviews() {
  ui::Button::layoutSubviews();
  // Parts the button adds later (the touch glow) must not cover the badge.
  if (tipsLabel_->superview().get() == this) {
    bringSubviewToFront(tipsLabel_);
  }
  const ui::Rect& b = bounds();
  tipsLabel_->setCenter({b.midX() + kOffsetRight, b.midY() - kOffsetUp});
}
