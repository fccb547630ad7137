#include "Classes/community/trees/OMControlBar.h"

#include "Classes/shell/services/KRSkinManager.h"
#include "Platform/UI/Drawing/DrawingContext.h"

void OMTitleTextField::drawRect(const ui::Rect& rect) {
  ui::TextField::drawRect(rect);
  if (auto* context = ui::DrawingContext::current()) {
    context->setFillColor(ui::Color::lightGray());
    context->fillRect({0, 35, bounds().size.width - 20, 0.5});
  }
}

std::shared_ptr<OMControlBarButton> OMControlBarButton::buttonWithType(ui::ButtonType type) {
  auto button = std::make_shared<OMControlBarButton>(type);
  button->tipsLabel_ = std::make_shared<ui::Label>(ui::Rect{0, 0, 14, 14});
  button->tipsLabel_->setBackgroundColor(KRSkinManager::shareInstance()
                                             ->colorWithKey(QStringLiteral("kGenderReverseColor"))
                                             .value_or(ui::Color::fromHex(0xFF7F9F)));
  button->tipsLabel_->setFont(ui::Font::systemFontOfSize(12));
  button->tipsLabel_->setTextColor(ui::Color::white());
  button->tipsLabel_->setTextAlignment(ui::TextAlignment::Center);
  button->tipsLabel_->layer()->setCornerRadius(7);
  button->tipsLabel_->setClipsToBounds(true);
  button->tipsLabel_->setHidden(true);
  button->addSubview(button->tipsLabel_);
  return button;
}

void OMControlBarButton::layoutSubviews() {
  ui::Button::layoutSubviews();
  const ui::Size size = bounds().size;
  if (tipsLabel_) {
    tipsLabel_->setCenter({size.width / 2 + 13, size.height / 2 - 10});
    bringSubviewToFront(tipsLabel_);
  }
}

void OMControlBarButton::setTip(const QString& text) {
  if (text == QLatin1String("0")) {
    clear();
    return;
  }
  tipsLabel_->setText(text);
  tipsLabel_->setHidden(false);
}

void OMControlBarButton::clear() {
  tipsLabel_->setText(QString());
  tipsLabel_->setHidden(true);
}

std::shared_ptr<OMControlBar> OMControlBar::initWithTarget(std::weak_ptr<OMControlBarTarget> target, double width) {
  auto bar = std::make_shared<OMControlBar>(ui::Rect{0, 0, width, kHeight});
  bar->setBackgroundColor(ui::Color::clear());
  auto line = std::make_shared<ui::View>(ui::Rect{0, 0, width, 1});
  line->setBackgroundColor(
      KRSkinManager::shareInstance()->colorWithKey(QStringLiteral("kSepLineColor")).value_or(ui::Color::lightGray()));
  bar->addSubview(line);
  const auto skin = KRSkinManager::shareInstance();
  struct Spec {
    double x;
    const char* normal;
    const char* selected;
    int action;
  };
  const Spec specs[] = {{10, "kOmelaCreateEmotionIcon", "kOmelaCreateKeyboardIcon", 0},
                        {70, "kOmelaCreatePictureboardIcon", nullptr, 1},
                        {width - 50, "kOmelaCreateHideKeyboardIcon", "kOmelaCreateShowKeyboardIcon", 2}};
  std::shared_ptr<OMControlBarButton>* slots[] = {&bar->emotionButton_, &bar->picButton_, &bar->selectGrove_};
  for (int i = 0; i < 3; ++i) {
    auto button = OMControlBarButton::buttonWithType(ui::ButtonType::Custom);
    button->setFrame({specs[i].x, 2, 40, 40});
    button->setContentEdgeInsets({5, 5, 5, 5});
    button->setShowsTouchWhenHighlighted(true);
    const auto normal = skin->imageWithKey(QLatin1String(specs[i].normal));
    button->setImage(normal, ui::ControlStateNormal);
    button->setImage(specs[i].selected ? skin->imageWithKey(QLatin1String(specs[i].selected)) : normal,
                     ui::ControlStateSelected);
    const int action = specs[i].action;
    button->addTarget(
        [target, action](ui::Control&) {
          const auto t = target.lock();
          if (!t) return;
          if (action == 0) t->emotionPressed();
          if (action == 1) t->picturePressed();
          if (action == 2) t->hiddenKeyBoardPressed();
        },
        ui::ControlEventTouchUpInside);
    bar->addSubview(button);
    *slots[i] = std::move(button);
  }
  return bar;
}

std::shared_ptr<OMControlBarButton> OMControlBar::button(int index) const {
  switch (index) {
    case 0:
      return emotionButton_;
    case 1:
      return picButton_;
    case 2:
      return selectGrove_;
    default:
      return nullptr;
  }
}

void OMControlBar::setSelected(bool selected, int index) {
  if (const auto b = button(index)) b->setSelected(selected);
}

void OMControlBar::setNumber(int number, int index) {
  if (index != 0 && index != 1) return;
  if (const auto b = button(index)) b->setTip(QString::number(number));
}
