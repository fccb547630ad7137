#include "Classes/memories/KRMemoryFavoriteHeaderView.h"

#include "Classes/Model/KRRestLover.h"
#include "Classes/Model/KRUserInfo.h"
#include "Classes/shell/helpers/NSDate+Extension.h"
#include "Classes/shell/services/KRSkinManager.h"

#include "Platform/Foundation/Clock.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

std::shared_ptr<KRMemoryFavoriteHeaderView> KRMemoryFavoriteHeaderView::create(const ui::Rect& frame) {
  auto header = std::make_shared<KRMemoryFavoriteHeaderView>(frame);
  header->build();
  return header;
}

void KRMemoryFavoriteHeaderView::build() {
  const double width = bounds().width();
  setBackgroundColor(ui::Color::clear());
  fellInLoveDateLabel_ = std::make_shared<ui::Label>(ui::Rect(20, 20, width - 40, 20));
  dateLabel_ = std::make_shared<ui::Label>(ui::Rect(20, 50, width - 40, 50));
  const auto text =
      KRSkinManager::shareInstance()->colorWithKey(QStringLiteral("kSkinMainTextColor")).value_or(ui::Color::darkGray());
  for (const auto& l : {fellInLoveDateLabel_, dateLabel_}) {
    l->setTextColor(text);
    l->setTextAlignment(ui::TextAlignment::Center);
    addSubview(l);
  }
  dateLabel_->setFont(ui::Font::systemFontOfSize(16));
  // The date line's box is as high as its font's line, on the middle of the design's 20 points.
  const double dateHeight = std::max(20.0, std::ceil(fellInLoveDateLabel_->font().lineHeight()));
  fellInLoveDateLabel_->setFrame(ui::Rect(20, 20 + (20 - dateHeight) / 2, width - 40, dateHeight));
}

QString KRMemoryFavoriteHeaderView::dayCountText(int today, int startDay) {
  const int n = today - startDay;
  return n < 0 ? QStringLiteral("我们相恋前第%1天").arg(-n) : QStringLiteral("我们相恋第%1天").arg(n + 1);
}

ui::AttributedString KRMemoryFavoriteHeaderView::styledDayCount(const QString& text) {
  ui::AttributedString styled(text);
  if (text.isEmpty()) return styled;
  styled.addAttributes(ui::TextAttributes(ui::Font::boldSystemFontOfSize(20)), 0, styled.length() - 1);
  static const QRegularExpression digits(QStringLiteral("\\d+"));
  if (const auto match = digits.match(text); match.hasMatch()) {
    styled.addAttributes(ui::TextAttributes(ui::Font::systemFontOfSize(30)), static_cast<int>(match.capturedStart()),
                         static_cast<int>(match.capturedLength()));
  }
  return styled;
}

void KRMemoryFavoriteHeaderView::refresh() {
  const auto info = KRUserInfo::shareInfo();
  const QString start = info && info->lover() ? info->lover()->fell_in_love_date().toString() : QString();
  // An unset day reads as the profile's unset rows do.
  fellInLoveDateLabel_->setText(QStringLiteral("相恋于%1").arg(start.isEmpty() ? QStringLiteral("未填写") : start));
  const int today = NSDate_Extension::dateToDateNumber(fnd::Date(fnd::Clock::now()));
  // A couple that has not set its day (or a date that does not read) counts from today, as the cover does.
  const int startDay =
      NSDate_Extension::dateFromDateString(start) ? NSDate_Extension::dateNumberFromDateString(start) : today;
  dateLabel_->setAttributedText(styledDayCount(dayCountText(today, startDay)));
}
