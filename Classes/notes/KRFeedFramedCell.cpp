#include "Classes/notes/KRFeedFramedCell.h"

#include "Classes/Model/KRRestFeed.h"
#include "Classes/shell/services/KRSkinManager.h"
#include "Platform/UI/Views/ImageView.h"
#include "Platform/UI/Views/Screen.h"

namespace {

constexpr double kInset = 10;
constexpr double kRadius = 5;

std::shared_ptr<ui::ImageView> roundedBackground(const ui::Color& color) {
  auto view = std::make_shared<ui::ImageView>();
  view->setBackgroundColor(color);
  view->layer()->setCornerRadius(kRadius);
  view->setClipsToBounds(true);
  return view;
}

}  // namespace

void KRFeedFramedCell::setUp() {
  setSelectionStyle(ui::TableViewCellSelectionStyle::None);
  setBackgroundColor(ui::Color::clear());
  setBackgroundView(roundedBackground(ui::Color::white()));
  const auto line = KRSkinManager::shareInstance()->colorWithKey(QStringLiteral("kSepLineColor"));
  setSelectedBackgroundView(roundedBackground(line.value_or(ui::Color::fromHex(0xE5E5E5))));
  contentView()->addSubview(modelContentView());
}

void KRFeedFramedCell::setInfo(const std::shared_ptr<KRLayoutInfo>& info) {
  const auto feed = info ? std::dynamic_pointer_cast<KRRestFeed>(info->model()) : nullptr;
  content_ = feed ? feed->content() : (info ? info->model() : nullptr);
  setModel(content_);
  KRModelCell::setInfo(info);
  setNeedsLayout();
  layoutIfNeeded();
}

void KRFeedFramedCell::layoutSubviews() {
  KRModelCell::layoutSubviews();
  const double w = ui::Screen::mainScreen().bounds().size.width - 2 * kInset;
  const auto card = info();
  const double h = card ? card->size().height : 0;
  modelContentView()->setFrame({kInset, kInset, w, h});
  if (backgroundView()) backgroundView()->setFrame({kInset - 1, kInset, w + 2, h + 1});
  if (selectedBackgroundView()) selectedBackgroundView()->setFrame({kInset - 1, kInset, w + 2, h + 1});
}
