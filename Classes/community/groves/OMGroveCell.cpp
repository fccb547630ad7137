/*
 * Draws one grove as a table row. make() builds the cell and its subviews once; after that
 * setModel fills in the content for a grove and applySkin sets the theme's colours. The two are
 * independent: reuse runs applySkin again but leaves the old texts in place, so the list has to
 * call setModel for the new row.
 */
#include "Classes/community/groves/OMGroveCell.h"

#include "Classes/Model/community/OMRestTree.h"
#include "Classes/layout/KRMediaThumbView.h"
#include "Classes/shell/helpers/UIImage+Extension.h"
#include "Classes/shell/services/KRSkinManager.h"
#include "Platform/Foundation/Numbers.h"
#include "Platform/UI/Views/Screen.h"

OMGroveCell::OMGroveCell(const QString& reuseIdentifier) : KRModelCell(ui::TableViewCellStyle::Default, reuseIdentifier) {}

std::shared_ptr<OMGroveCell> OMGroveCell::make(const QString& reuseIdentifier) {
  auto cell = std::make_shared<OMGroveCell>(reuseIdentifier);
  cell->setUp();
  return cell;
}

void OMGroveCell::setUp() {
  // The frames below are worked out once from the screen's width at creation, not from the cell's
  // own width.
  const double width = ui::Screen::mainScreen().bounds().size.width;
  setBackgroundColor(ui::Color::clear());
  // The white background starts 5 points down and is 60 high, so the clear strip above it shows as
  // a gap between rows.
  auto background = std::make_shared<ui::View>(ui::Rect{0, 5, width, kHeight - 5});
  background->setBackgroundColor(ui::Color::white());
  setBackgroundView(background);
  sideView_ = std::make_shared<ui::View>(ui::Rect{0, 5, 4, kHeight - 5});
  groveIcon_ = std::make_shared<ui::ImageView>(ui::Rect{14, 12, 46, 46});
  // Half of the icon's 46 points, which together with the clipping makes the picture round.
  groveIcon_->layer()->setCornerRadius(23);
  groveIcon_->setClipsToBounds(true);
  // The name ends where the count begins: on a 320 point screen it spans 70 to 240, and the count
  // 240 to 306.
  groveLabel_ = std::make_shared<ui::Label>(ui::Rect{70, 13, width - 150, 20});
  groveLabel_->setFont(ui::Font::boldSystemFontOfSize(15));
  groveLabel_->setTextColor(ui::Color::fromHex(0x333333));
  treeTitleLabel_ = std::make_shared<ui::Label>(ui::Rect{70, 37, width - 84, 18});
  treeTitleLabel_->setFont(ui::Font::systemFontOfSize(13));
  treeTitleLabel_->setTextColor(ui::Color::fromHex(0x9a9a9a));
  countLabel_ = std::make_shared<ui::Label>(ui::Rect{width - 80, 13, 66, 20});
  countLabel_->setFont(ui::Font::systemFontOfSize(12));
  countLabel_->setTextAlignment(ui::TextAlignment::Right);
  for (const auto& label : {groveLabel_, treeTitleLabel_, countLabel_}) {
    label->setBackgroundColor(ui::Color::clear());
  }
  // The row's bottom line starts under the name, so the icons stand apart from it.
  const double lineX = groveLabel_->frame().origin.x;
  bottomLine_ = std::make_shared<ui::ImageView>(ui::Rect{lineX, kHeight - 0.5, width - lineX, 0.5});
  bottomLine_->setImage(UIImage_Extension::imageWithColor(
      KRSkinManager::shareInstance()->colorWithKey(QStringLiteral("kSepLineColor")).value_or(ui::Color::lightGray())));
  for (const auto& view : std::initializer_list<ui::View::Ptr>{sideView_, groveIcon_, groveLabel_, treeTitleLabel_,
                                                                 countLabel_, bottomLine_}) {
    contentView()->addSubview(view);
  }
  // Comes last because applySkin colours sideView_ and countLabel_, which must exist by then.
  applySkin();
}

void OMGroveCell::setModel(const std::shared_ptr<OMRestGrove>& grove) {
  grove_ = grove;
  KRModelCell::setModel(grove);
  // A recycled cell still shows its previous grove, so a null grove clears the three texts and
  // puts the default icon back.
  if (!grove) {
    groveLabel_->setText({});
    treeTitleLabel_->setText({});
    countLabel_->setText({});
    groveIcon_->setImage(ui::Image::named(OMRestGrove::defaultIcon()));
    return;
  }
  groveLabel_->setText(grove->name().toString());
  const auto& latest = grove->latest_post();
  // A grove without a latest post gets an empty line, which also wipes the title left by the row's
  // previous grove.
  treeTitleLabel_->setText(latest ? latest->title().toString() : QString());
  // A count the reply left out shows nothing rather than a made-up figure.
  const QJsonValue today = grove->today_post_count();
  // The count may arrive as text or as a number: "12" and 12 both show as "今日: 12". Null or
  // another JSON type leaves the label empty.
  const std::optional<qint64> number = today.isDouble() ? fnd::integerFromJson<qint64>(today) : std::nullopt;
  countLabel_->setText(today.isString() ? QStringLiteral("今日: %1").arg(today.toString())
                       : number         ? QStringLiteral("今日: %1").arg(*number)
                                        : QString());
  const auto placeholder = ui::Image::named(OMRestGrove::defaultIcon());
  // Without a URL the placeholder is set directly, so a recycled cell does not keep the last
  // grove's icon.
  if (const auto url = grove->getURL()) {
    KRMediaThumbView::loadImage(groveIcon_, *url, placeholder, nullptr);
  } else {
    groveIcon_->setImage(placeholder);
  }
}

void OMGroveCell::applySkin() {
  const auto skin = KRSkinManager::shareInstance();
  const ui::Color theme = skin->colorWithKey(QStringLiteral("kSkinOmelaMainColor")).value_or(ui::Color::fromHex(0x8fc31f));
  sideView_->setBackgroundColor(theme);
  countLabel_->setTextColor(theme);
  // Uses the same rectangle as the white background, so the highlight leaves the 5 point gap clear
  // too.
  auto selected = std::make_shared<ui::View>(ui::Rect{0, 5, ui::Screen::mainScreen().bounds().size.width, kHeight - 5});
  selected->setBackgroundColor(skin->colorWithKey(QStringLiteral("kHighlightColor")).value_or(ui::Color::lightGray()));
  setSelectedBackgroundView(selected);
}

void OMGroveCell::prepareForReuse() {
  KRModelCell::prepareForReuse();
  // Reads the colours again, so a skin changed since the cell was made reaches it when it is
  // recycled.
  applySkin();
}
