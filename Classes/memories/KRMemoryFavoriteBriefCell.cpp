#include "Classes/memories/KRMemoryFavoriteBriefCell.h"

#include "Classes/memories/KRMemoryQueries.h"

#include "Classes/shell/helpers/NSString+Extension.h"
#include "Classes/shell/services/KRSkinManager.h"

#include "Platform/UI/Views/Screen.h"

namespace {
constexpr double kSideInsets = 40 + 57;
}

KRMemoryFavoriteBriefCell::KRMemoryFavoriteBriefCell() : ui::TableViewCell(ui::TableViewCellStyle::Default, kIdentifier) {}

std::shared_ptr<KRMemoryFavoriteBriefCell> KRMemoryFavoriteBriefCell::create() {
  auto cell = std::make_shared<KRMemoryFavoriteBriefCell>();
  cell->build();
  return cell;
}

void KRMemoryFavoriteBriefCell::build() {
  const double width = ui::Screen::mainScreen().bounds().width();
  setBackgroundColor(ui::Color::clear());
  tipsView_ = std::make_shared<ui::ImageView>(ui::Rect(16, 6, 20, 20));
  descLabel_ = std::make_shared<ui::Label>(ui::Rect(46, 4, width - kSideInsets, 20));
  descLabel_->setNumberOfLines(0);
  const auto skin = KRSkinManager::shareInstance();
  descLabel_->setFont(skin->fontWithKey(QStringLiteral("kFavoriteTextContentFont")).value_or(ui::Font::systemFontOfSize(14)));
  descLabel_->setTextColor(skin->colorWithKey(QStringLiteral("kSkinMainTextColor")).value_or(ui::Color::darkGray()));
  auto sep = std::make_shared<ui::View>(ui::Rect(16, 0, width - 32, 0.5));
  sep->setBackgroundColor(skin->colorWithKey(QStringLiteral("kSepLineColor")).value_or(ui::Color::lightGray()));
  contentView()->addSubview(tipsView_);
  contentView()->addSubview(descLabel_);
  contentView()->addSubview(sep);
}

QString KRMemoryFavoriteBriefCell::iconNameForType(int type) {
  switch (type) {
    case KRFavoriteTypeYearly:
      return QStringLiteral("memory_repeat_year");
    case KRFavoriteTypeWeekly:
      return QStringLiteral("memory_repeat_week");
    case KRFavoriteTypeMonthly:
      return QStringLiteral("memory_repeat_month");
    default:
      return QStringLiteral("memory_repeat_none");
  }
}

void KRMemoryFavoriteBriefCell::setFavorite(const std::shared_ptr<KRRestFavorite>& favorite) {
  if (!favorite) return;
  descLabel_->setText(favorite->desc().toString());
  descLabel_->setFrame({descLabel_->frame().minX(), 4, descLabel_->frame().width(), heightForFavorite(*favorite) - 8});
  tipsView_->setImage(KRSkinManager::shareInstance()->loadImageWithName(
      iconNameForType(static_cast<int>(KRMemoryQueries::integerOf(favorite->type())))));
}

double KRMemoryFavoriteBriefCell::heightForFavorite(const KRRestFavorite& favorite) {
  const QString text = favorite.desc().toString();
  if (text.isEmpty()) return 22;
  const auto font =
      KRSkinManager::shareInstance()->fontWithKey(QStringLiteral("kFavoriteTextContentFont")).value_or(ui::Font::systemFontOfSize(14));
  const double width = ui::Screen::mainScreen().bounds().width() - kSideInsets;
  return NSString_Extension::sizeWithFont(text, font.qfont(), width).height() + 22;
}
