#include "Classes/chat/KRChatLoveValueView.h"

#include "Platform/UI/Animation/ViewAnimation.h"

namespace {

constexpr double kHeadSide = 50;

std::shared_ptr<ui::Label> centredLabel(double size) {
  auto label = std::make_shared<ui::Label>();
  label->setFont(ui::Font::systemFontOfSize(size));
  label->setTextAlignment(ui::TextAlignment::Center);
  label->setTextColor(ui::Color::darkGray());
  return label;
}

}  // namespace

const KRChatLoveValueView::Ptr& KRChatLoveValueView::shareInstance() {
  // Never destroyed: it lives for the rest of the run, and a view torn down at exit could outlive the loop.
  static const Ptr* banner = [] {
    auto* view = new Ptr(new KRChatLoveValueView());
    (*view)->build();
    return view;
  }();
  return *banner;
}

void KRChatLoveValueView::build() {
  setBackgroundColor(ui::Color::white());
  for (auto* head : {&leftHead_, &rightHead_}) {
    *head = std::make_shared<ui::ImageView>(ui::Rect{0, 0, kHeadSide, kHeadSide});
    (*head)->layer()->setCornerRadius(kHeadSide / 2);
    (*head)->setClipsToBounds(true);
    addSubview(*head);
  }
  leftName_ = centredLabel(13);
  rightName_ = centredLabel(13);
  valueLabel_ = centredLabel(22);
  for (const auto& label : {leftName_, rightName_, valueLabel_}) addSubview(label);
}

void KRChatLoveValueView::layoutSubviews() {
  const double w = bounds().width();
  const double column = w / 3;
  leftHead_->setFrame({(column - kHeadSide) / 2, 18, kHeadSide, kHeadSide});
  rightHead_->setFrame({2 * column + (column - kHeadSide) / 2, 18, kHeadSide, kHeadSide});
  leftName_->setFrame({0, 76, column, 20});
  rightName_->setFrame({2 * column, 76, column, 20});
  valueLabel_->setFrame({column, 30, column, 30});
}

void KRChatLoveValueView::showInView(const ui::View::Ptr& view) {
  if (!view) return;
  const double width = view->frame().width();
  setFrame({0, -kHeight, width, kHeight});
  view->addSubview(sharedView());
  ++showing_;
  const auto self = sharedView();
  ui::ViewAnimation::animateWithDuration(kSlide, [self, width] { self->setFrame({0, kShownY, width, kHeight}); });
}

void KRChatLoveValueView::dismiss() {
  const auto self = std::static_pointer_cast<KRChatLoveValueView>(sharedView());
  const unsigned showing = showing_;
  const ui::Rect f = frame();
  ui::ViewAnimation::animateWithDuration(
      kSlide, [self, f] { self->setFrame({f.minX(), -84, f.width(), f.height()}); },
      [self, showing](bool) {
        // A show that came after this dismissal keeps the banner.
        if (self->showing_ == showing) self->removeFromSuperview();
      });
}

void KRChatLoveValueView::switchInView(const ui::View::Ptr& view) {
  const auto& banner = shareInstance();
  if (banner->superview()) {
    banner->dismiss();
  } else {
    banner->showInView(view);
  }
}
