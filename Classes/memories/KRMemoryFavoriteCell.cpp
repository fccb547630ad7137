#include "Classes/memories/KRMemoryFavoriteCell.h"

#include "Classes/shell/services/KRSkinManager.h"

#include "Platform/UI/Views/Screen.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kCardCap = 10;
constexpr double kCountWidth = 50;
// Between the description, cut short with "…", and the word after it.
constexpr double kDescGap = 8;

ui::Color skinColor(const QString& key, const ui::Color& fallback) {
  return KRSkinManager::shareInstance()->colorWithKey(key).value_or(fallback);
}

ui::View::Ptr roundedCard(const ui::Color& colour) {
  auto view = std::make_shared<ui::View>();
  view->setBackgroundColor(colour);
  view->layer()->setCornerRadius(4);
  view->setClipsToBounds(true);
  return view;
}

}  // namespace

KRMemoryFavoriteCell::KRMemoryFavoriteCell() : ui::TableViewCell(ui::TableViewCellStyle::Default, kIdentifier) {}

std::shared_ptr<KRMemoryFavoriteCell> KRMemoryFavoriteCell::create() {
  auto cell = std::make_shared<KRMemoryFavoriteCell>();
  cell->build();
  return cell;
}

void KRMemoryFavoriteCell::build() {
  const double width = ui::Screen::mainScreen().bounds().width();
  setBackgroundColor(ui::Color::clear());
  contentView()->setBackgroundColor(ui::Color::clear());
  setBackgroundView(roundedCard(ui::Color::white()));
  setSelectedBackgroundView(roundedCard(skinColor(QStringLiteral("kHighlightColor"), ui::Color::lightGray())));
  bgImageView_ = std::make_shared<ui::ImageView>(ui::Rect(10, 5, width - 20, 46));
  descLabel_ = std::make_shared<ui::Label>(ui::Rect(20, 5, width - 150 - kDescGap, 46));
  tipsLabel_ = std::make_shared<ui::Label>(ui::Rect(width - 130, 5, 36, 46));
  countLabel_ = std::make_shared<ui::Label>(ui::Rect(width - 44 - kCountWidth, 5, kCountWidth, 46));
  countLabel_->setFont(ui::Font::boldSystemFontOfSize(22));
  countLabel_->setTextAlignment(ui::TextAlignment::Right);
  dayTextLabel_ = std::make_shared<ui::Label>(ui::Rect(width - 42, 5, 24, 46));
  dayTextLabel_->setText(QStringLiteral("天"));
  contentView()->addSubview(bgImageView_);
  for (const auto& l : {descLabel_, tipsLabel_, countLabel_, dayTextLabel_}) contentView()->addSubview(l);
}

std::pair<QString, QString> KRMemoryFavoriteCell::countDownTexts(int countDown) {
  if (countDown == 0) return {QStringLiteral("就是"), QStringLiteral("今")};
  if (countDown < 0) return {QStringLiteral("已经"), QString::number(-countDown)};
  return {QStringLiteral("还有"), QString::number(countDown)};
}

void KRMemoryFavoriteCell::setFavorite(KRRestFavorite& favorite) {
  descLabel_->setText(favorite.desc().toString());
  const auto [tip, count] = countDownTexts(favorite.fireDateCountDown());
  tipsLabel_->setText(tip);
  countLabel_->setText(count);
  // A count wider than its place (four digits and more) takes room from the description, leaving the word
  // "天" where it is, so every digit shows.
  const ui::Rect place = countLabel_->frame();
  const double right = place.maxX();
  const double needed = std::max(kCountWidth, std::ceil(countLabel_->sizeThatFits({1000, place.height()}).width));
  countLabel_->setFrame({right - needed, place.minY(), needed, place.height()});
  const ui::Rect tips = tipsLabel_->frame();
  tipsLabel_->setFrame({right - needed - tips.width(), tips.minY(), tips.width(), tips.height()});
  const ui::Rect desc = descLabel_->frame();
  descLabel_->setFrame(
      {desc.minX(), desc.minY(), std::max(0.0, tipsLabel_->frame().minX() - kDescGap - desc.minX()), desc.height()});
  const bool boy = favorite.gender() == 1;
  const auto colour = skinColor(boy ? QStringLiteral("kBoyColor") : QStringLiteral("kGirlColor"),
                                boy ? ui::Color::blue() : ui::Color::red());
  for (const auto& l : {descLabel_, tipsLabel_, countLabel_, dayTextLabel_}) l->setTextColor(colour);
  // The picture is a small rounded square: its corners keep their shape on the wide card, only its middle
  // stretches.
  const auto card = KRSkinManager::shareInstance()->loadImageWithName(
      boy ? QStringLiteral("memory_day_bg_blue") : QStringLiteral("memory_day_bg_red"));
  bgImageView_->setImage(card ? card->stretchableImageWithLeftCapWidth(kCardCap, kCardCap) : nullptr);
}

// The card and its highlight cover the picture's frame only, leaving the gap between cards clear.
void KRMemoryFavoriteCell::fitCard() {
  const ui::Rect card = contentView()->convertRectToView(bgImageView_->frame(), this);
  if (backgroundView()) backgroundView()->setFrame(card);
  if (const auto selected = selectedBackgroundView()) selected->setFrame(card);
}

void KRMemoryFavoriteCell::layoutSubviews() {
  ui::TableViewCell::layoutSubviews();
  fitCard();
}

void KRMemoryFavoriteCell::setHighlighted(bool highlighted, bool animated) {
  ui::TableViewCell::setHighlighted(highlighted, animated);
  fitCard();
}

void KRMemoryFavoriteCell::setSelected(bool selected, bool animated) {
  ui::TableViewCell::setSelected(selected, animated);
  fitCard();
}
