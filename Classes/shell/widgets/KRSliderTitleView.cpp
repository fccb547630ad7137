/*
 * Shows a rounded row of titles with a white slider behind the selected one. Each label's tag
 * encodes its index in titleArray_, which is how a tap finds its title. A tap moves the slider and
 * then tells the weakly held delegate, while sliderToIndex called directly moves it silently.
 * Instances should come from initWithTitleArray, since the constructor alone adds no subviews.
 */
#include "Classes/shell/widgets/KRSliderTitleView.h"

#include "Classes/shell/services/KRSkinManager.h"

#include "Platform/UI/Animation/ViewAnimation.h"
#include "Platform/UI/Gestures/TapGestureRecognizer.h"
#include "Platform/UI/Text/Font.h"
#include "Platform/UI/Views/Label.h"

namespace {

ui::Color selectedColor() {
  return KRSkinManager::shareInstance()
      ->colorWithKey(QStringLiteral("kSkinNavTitleViewColor"))
      .value_or(ui::Color::white());
}

}  // namespace

KRSliderTitleView::KRSliderTitleView(const QStringList& titles)
    : ui::View(ui::Rect(0, 0, kItemWidth * titles.size(), kHeight)), titleArray_(titles) {}

std::shared_ptr<KRSliderTitleView> KRSliderTitleView::initWithTitleArray(const QStringList& titles) {
  auto view = std::make_shared<KRSliderTitleView>(titles);
  view->build();
  return view;
}

// Takes a weak pointer from shared_from_this, so it must run after make_shared and not in the
// constructor.
void KRSliderTitleView::build() {
  layer()->setMasksToBounds(true);
  layer()->setCornerRadius(kHeight / 2);
  setBackgroundColor(selectedColor());

  // The inset leaves a one-point rim of the background colour around the slider.
  const ui::Rect pill = ui::Rect(0, 0, kItemWidth, kHeight).insetBy(1, 1);
  sliderView_ = std::make_shared<ui::View>(pill);
  sliderView_->setBackgroundColor(ui::Color::white());
  sliderView_->setClipsToBounds(true);
  sliderView_->layer()->setCornerRadius(pill.size.height / 2);
  // Added before the labels so that the titles are drawn on top of it.
  addSubview(sliderView_);

  std::weak_ptr<KRSliderTitleView> weak = std::static_pointer_cast<KRSliderTitleView>(shared_from_this());
  for (int i = 0; i < titleArray_.size(); ++i) {
    auto label = std::make_shared<ui::Label>(ui::Rect(kItemWidth * i, 0, kItemWidth, kHeight));
    label->setText(titleArray_.at(i));
    label->setTextAlignment(ui::TextAlignment::Center);
    label->setFont(ui::Font::boldSystemFontOfSize(13));
    // The slider starts over the first title, so that one needs the skin's colour to be readable
    // on white.
    label->setTextColor(i == 0 ? selectedColor() : ui::Color::white());
    label->setTag(kTagBase + i);
    label->setUserInteractionEnabled(true);
    label->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>([weak](ui::GestureRecognizer& tap) {
      const auto self = weak.lock();
      const auto tapped = tap.view();
      if (self && tapped) self->titleTapped(tapped->tag() - kTagBase);
    }));
    addSubview(label);
  }
}

void KRSliderTitleView::titleTapped(int index) {
  sliderToIndex(index);
  if (const auto delegate = delegate_.lock()) delegate->titleViewClickedAtIndex(index);
}

void KRSliderTitleView::sliderToIndex(int index) {
  const auto count = titleArray_.size();
  // Guards the division below when there are no titles.
  if (count > 0) {
    // The middle of the chosen slot: index 1 of 3 in a 300-point view gives 1.5 * 300 / 3 = 150.
    const double x = (index + 0.5) * bounds().size.width / static_cast<double>(count);
    const auto pill = sliderView_;
    ui::ViewAnimation::animateWithDuration(kSlideSeconds, [pill, x] { pill->setCenter({x, pill->center().y}); });
  }
  const ui::Color selected = selectedColor();
  for (const auto& sub : subviews()) {
    // The slider is a subview too; the cast passes over it.
    if (const auto label = std::dynamic_pointer_cast<ui::Label>(sub)) {
      label->setTextColor(label->tag() == kTagBase + index ? selected : ui::Color::white());
    }
  }
}
