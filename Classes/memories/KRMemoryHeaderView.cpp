#include "Classes/memories/KRMemoryHeaderView.h"

#include "Classes/memories/KRMemoryOneDayDataSource.h"

#include "Classes/Model/KRRestLover.h"
#include "Classes/Model/KRUserInfo.h"
#include "Classes/shell/helpers/NSDate+Extension.h"
#include "Classes/shell/services/KRSkinManager.h"

#include "Platform/UI/Views/Screen.h"

namespace {

ui::Color skinColor(const char* key, const ui::Color& fallback) {
  return KRSkinManager::shareInstance()->colorWithKey(QString::fromLatin1(key)).value_or(fallback);
}

std::shared_ptr<ui::Label> label(const ui::Rect& frame, double size, bool bold = false) {
  auto l = std::make_shared<ui::Label>(frame);
  l->setFont(bold ? ui::Font::boldSystemFontOfSize(size) : ui::Font::systemFontOfSize(size));
  l->setBackgroundColor(ui::Color::clear());
  return l;
}

}  // namespace

KRMemoryHeaderView::KRMemoryHeaderView(const QString& reuseIdentifier) : ui::TableViewHeaderFooterView(reuseIdentifier) {}

std::shared_ptr<KRMemoryHeaderView> KRMemoryHeaderView::create() {
  auto header = std::make_shared<KRMemoryHeaderView>();
  header->build();
  return header;
}

void KRMemoryHeaderView::build() {
  const double width = ui::Screen::mainScreen().bounds().width();
  setFrame({0, 0, width, kHeight});
  const auto text = skinColor("kSkinMainTextColor", ui::Color::darkGray());
  auto& content = contentView();
  content->setFrame(bounds());
  content->setBackgroundColor(skinColor("kMainBackgroundColor", ui::Color::white()));
  auto side = std::make_shared<ui::View>(ui::Rect(0, 8, 4, 28));
  side->setBackgroundColor(text);
  content->addSubview(side);
  dayLabel_ = label({12, 4, 36, 36}, 24, true);
  dateLabel_ = label({50, 6, 70, 16}, 12);
  leapDateLabel_ = label({50, 22, 150, 16}, 11);
  countLabel_ = label({width - 170, 14, 110, 16}, 12);
  countLabel_->setTextAlignment(ui::TextAlignment::Right);
  for (const auto& l : {dayLabel_, dateLabel_, leapDateLabel_, countLabel_}) {
    l->setTextColor(text);
    content->addSubview(l);
  }
  favoriteButton_ = ui::Button::buttonWithType(ui::ButtonType::Custom);
  favoriteButton_->setFrame({width - 52, 4, 44, 36});
  const auto skin = KRSkinManager::shareInstance();
  favoriteButton_->setImage(skin->loadImageWithName(QStringLiteral("memory_icon_favorite_normal")), ui::ControlStateNormal);
  favoriteButton_->setImage(skin->loadImageWithName(QStringLiteral("memory_icon_favorite_selected")), ui::ControlStateSelected);
  favoriteButton_->setTitle(QStringLiteral("纪念"), ui::ControlStateNormal);
  favoriteButton_->setTitleColor(text, ui::ControlStateNormal);
  // A tap in flight can keep the button past its header.
  favoriteButton_->addTarget(sharedView(), [this](ui::Control&) { favorite(); }, ui::ControlEventTouchUpInside);
  content->addSubview(favoriteButton_);
  auto bottom = std::make_shared<ui::View>(ui::Rect(0, kHeight - 0.5, width, 0.5));
  bottom->setBackgroundColor(skinColor("kSepLineColor", ui::Color::lightGray()));
  content->addSubview(bottom);
}

QString KRMemoryHeaderView::countText(int dayNumber, int startDayNumber) {
  const int n = dayNumber - startDayNumber;
  return n >= 0 ? QStringLiteral("相恋第%1天").arg(n + 1) : QStringLiteral("相恋前第%1天").arg(-n);
}

void KRMemoryHeaderView::setDate(const fnd::Date& date) {
  date_ = date;
  dayLabel_->setText(QStringLiteral("%1").arg(NSDate_Extension::getDay(date), 2, 10, QLatin1Char('0')));
  dateLabel_->setText(QStringLiteral("%1.%2").arg(NSDate_Extension::getYear(date)).arg(
      NSDate_Extension::getMonth(date), 2, 10, QLatin1Char('0')));
  leapDateLabel_->setText(NSDate_Extension::toLunarWithYear(date, true));
  const auto info = KRUserInfo::shareInfo();
  const auto lover = info ? info->lover() : nullptr;
  const QString start = lover ? lover->fell_in_love_date().toString() : QString();
  // No count while the couple's day is unset or does not read.
  countLabel_->setText(!NSDate_Extension::dateFromDateString(start) ? QString()
                                       : countText(NSDate_Extension::dateToDateNumber(date),
                                                   NSDate_Extension::dateNumberFromDateString(start)));
}

void KRMemoryHeaderView::setFavorited(bool favorited) {
  favorited_ = favorited;
  favoriteButton_->setSelected(favorited);
}

void KRMemoryHeaderView::favorite() {
  if (const auto d = delegate_.lock()) d->memoryHeaderViewClicked(*this);
}
