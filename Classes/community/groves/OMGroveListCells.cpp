/*
 * Builds the rows and the section header of a grove's tree lists. The classes share one pattern:
 * make() creates the object under a shared pointer and then runs setUp(), and a setter later
 * supplies the content of the rows that have their own. Separator lines are either painted in
 * drawRect through fillLine or, in the header, added as a view. The profile row is also the way to
 * the rank list, and checks the community user before it goes there.
 */
#include "Classes/community/groves/OMGroveListCells.h"

#include "Classes/Http/KRHttpHooks.h"
#include "Classes/community/OMCommunityScreens.h"
#include "Classes/community/main/OMRecommendCell.h"
#include "Classes/community/profile/OMRankListViewController.h"
#include "Classes/community/services/OMUserInfo.h"
#include "Classes/layout/KRMediaThumbView.h"
#include "Classes/shell/helpers/UIView+Extension.h"
#include "Classes/shell/services/KRSkinManager.h"
#include "Platform/UI/Controllers/AlertView.h"
#include "Platform/UI/Controllers/NavigationController.h"
#include "Platform/UI/Drawing/DrawingContext.h"
#include "Platform/UI/Views/Screen.h"

namespace {

double screenWidth() { return ui::Screen::mainScreen().bounds().size.width; }

// A skin that lacks the key gives the fallback, so callers get a usable colour either way.
ui::Color skinColor(const QString& key, const ui::Color& fallback) {
  return KRSkinManager::shareInstance()->colorWithKey(key).value_or(fallback);
}

void fillLine(double y) {
  // There is a current context just while drawing is under way, so this belongs in drawRect;
  // elsewhere it paints nothing.
  if (auto* context = ui::DrawingContext::current()) {
    context->setFillColor(skinColor(QStringLiteral("kSepLineColor"), ui::Color::fromHex(0xdddddd)));
    context->fillRect({0, y, screenWidth(), 0.5});
  }
}

}  // namespace

OMGroveProfileCell::OMGroveProfileCell(const QString& reuseIdentifier) : KRModelCell(ui::TableViewCellStyle::Default, reuseIdentifier) {}

std::shared_ptr<OMGroveProfileCell> OMGroveProfileCell::make(const QString& reuseIdentifier) {
  auto cell = std::make_shared<OMGroveProfileCell>(reuseIdentifier);
  cell->setUp();
  return cell;
}

void OMGroveProfileCell::setUp() {
  const double width = screenWidth();
  setBackgroundColor(ui::Color::clear());
  setSelectionStyle(ui::TableViewCellSelectionStyle::None);
  icon_ = std::make_shared<ui::ImageView>(ui::Rect{12, 10, 50, 50});
  // Half of the 50 point icon, so the clipped picture and its white border form a circle.
  icon_->layer()->setCornerRadius(25);
  icon_->layer()->setBorderWidth(2);
  icon_->layer()->setBorderColor(ui::Color::white());
  icon_->setClipsToBounds(true);
  // Both labels stop 8 points short of the rank button: at a width of 320 they span 72 to 232, and
  // the button 240 to 308.
  titleLabel_ = std::make_shared<ui::Label>(ui::Rect{72, 14, width - 160, 22});
  titleLabel_->setFont(ui::Font::boldSystemFontOfSize(16));
  titleLabel_->setTextColor(skinColor(QStringLiteral("kSkinOmelaMainColor"), ui::Color::fromHex(0x8fc31f)));
  titleLabel_->setBackgroundColor(ui::Color::clear());
  subTitleLabel_ = std::make_shared<ui::Label>(ui::Rect{72, 38, width - 160, 18});
  subTitleLabel_->setFont(ui::Font::systemFontOfSize(12));
  subTitleLabel_->setTextColor(ui::Color::lightGray());
  rankButton_ = std::make_shared<ui::Button>(ui::Rect{width - 80, 20, 68, 30});
  rankButton_->setTitle(QStringLiteral("勤劳榜"), ui::ControlStateNormal);
  rankButton_->setTitleColor(skinColor(QStringLiteral("kSkinOmelaMainColor"), ui::Color::fromHex(0x8fc31f)),
                             ui::ControlStateNormal);
  rankButton_->layer()->setCornerRadius(4);
  rankButton_->layer()->setBorderWidth(1);
  rankButton_->layer()->setBorderColor(skinColor(QStringLiteral("kSkinOmelaMainColor"), ui::Color::fromHex(0x8fc31f)));
  // A tap in flight can keep the button past its cell.
  rankButton_->addTarget(sharedView(), [this](ui::Control&) { rankBtnClicked(); }, ui::ControlEventTouchUpInside);
  for (const auto& view : std::initializer_list<ui::View::Ptr>{icon_, titleLabel_, subTitleLabel_, rankButton_}) {
    contentView()->addSubview(view);
  }
}

void OMGroveProfileCell::setGrove(const std::shared_ptr<OMRestGrove>& grove) {
  grove_ = grove;
  // A null grove takes the same path as a real one: both texts become empty and the icon falls
  // back to the placeholder, so nothing of the previous grove stays on show.
  const auto placeholder = ui::Image::named(OMRestGrove::defaultIcon());
  titleLabel_->setText(grove ? grove->name().toString() : QString());
  subTitleLabel_->setText(grove ? grove->desc().toString() : QString());
  if (const auto url = grove ? grove->getURL() : std::nullopt) {
    KRMediaThumbView::loadImage(icon_, *url, placeholder, nullptr);
  } else {
    icon_->setImage(placeholder);
  }
}

void OMGroveProfileCell::rankBtnClicked() {
  // The navigation controller is looked up at the moment of the tap, since the cell keeps no
  // pointer to its screen. It is null when the cell is not inside a controller or that controller
  // has no navigation controller.
  const auto controller = UIView_Extension::viewController(*this);
  const auto nav = controller ? controller->navigationController() : nullptr;
  if (OMUserInfo::shareInfo()->isValidity()) {
    // The rank list needs a grove for its id and a navigation controller to be pushed on; if
    // either is missing the tap ends here, before the click event is sent.
    if (!grove_ || !nav) return;
    KRHttpHooks::event(QStringLiteral("4_omela_ranklist_click"), grove_->name().toString());
    auto rank = std::make_shared<OMRankListViewController>();
    // Going through a variant turns a numeric or a text id into a string: 12 and "12" both become
    // "12". A plain toString() on the JSON value would give empty text for a number.
    rank->setBlock_id(grove_->id().toVariant().toString());
    nav->pushViewController(rank, true);
    return;
  }
  auto alert = std::make_shared<ui::AlertView>(QString(), QStringLiteral("请先完善个人信息哦"), QStringLiteral("随便看看"),
                                               QStringList{QStringLiteral("去完善")});
  // The alert may outlast the screen, so its handler holds the navigation controller weakly and
  // does not keep it alive.
  std::weak_ptr<ui::NavigationController> weakNav = nav;
  UIView_Extension::showWithCompletionHandler(alert, [weakNav](int index) {
    // Index 1 is "去完善", which opens the profile; "随便看看" just closes the alert.
    if (index == 1) OMCommunityScreens::profile(weakNav.lock(), true);
  });
}

void OMGroveProfileCell::drawRect(const ui::Rect& rect) {
  KRModelCell::drawRect(rect);
  // Painted after the base class has drawn, so the line lies on top. With a height of 70 it fills
  // 69.5 to 70, the last half point of the row.
  fillLine(kHeight - 0.5);
}

OMGroveBellCell::OMGroveBellCell(const QString& reuseIdentifier) : KRModelCell(ui::TableViewCellStyle::Subtitle, reuseIdentifier) {}

std::shared_ptr<OMGroveBellCell> OMGroveBellCell::make(const QString& reuseIdentifier) {
  auto cell = std::make_shared<OMGroveBellCell>(reuseIdentifier);
  cell->setUp();
  return cell;
}

void OMGroveBellCell::setUp() {
  setBackgroundColor(ui::Color::clear());
  auto pin = ui::Image::named(QStringLiteral("community_icon_top"));
  // If the pin picture cannot be found, the quality icon takes its place.
  imageView()->setImage(pin ? pin : ui::Image::named(QStringLiteral("community_icon_quality")));
  textLabel()->setFont(ui::Font::systemFontOfSize(15));
  textLabel()->setTextColor(ui::Color::darkText());
}

void OMGroveBellCell::drawRect(const ui::Rect& rect) {
  KRModelCell::drawRect(rect);
  fillLine(kHeight - 0.5);
}

OMGroveTreeCell::OMGroveTreeCell(const QString& reuseIdentifier) : OMCardCell(ui::TableViewCellStyle::Subtitle, reuseIdentifier) {}

std::shared_ptr<OMGroveTreeCell> OMGroveTreeCell::make(const QString& reuseIdentifier) {
  auto cell = std::make_shared<OMGroveTreeCell>(reuseIdentifier);
  cell->setUp();
  return cell;
}

void OMGroveTreeCell::setUp() {
  setBackgroundColor(ui::Color::clear());
  setUpBackgrounds(ui::Color::white());
}

void OMGroveTreeCell::setInfo(const std::shared_ptr<KRLayoutInfo>& info) {
  // Runs before showCard, so the title already has its read colour when the card is handed over
  // for display.
  OMRecommendCell::greyTitleIfRead(info);
  showCard(info);
  setNeedsDisplay();
}

void OMGroveTreeCell::layoutSubviews() {
  // Calls KRModelCell's layout directly, not OMCardCell's, and then places the card itself.
  KRModelCell::layoutSubviews();
  const double width = screenWidth();
  contentView()->setFrame({0, 0, width, kHeight});
  const auto card = info();
  // The card sits 5 points down and takes the height its layout worked out; with no card the area
  // is the remaining 56 of the row's 61 points.
  placeCard({0, 5, width, card ? card->size().height : kHeight - 5});
}

void OMGroveTreeCell::prepareForReuse() {
  KRModelCell::prepareForReuse();
  // Checks the card the cell still holds once more, as its tree may have been read since setInfo.
  OMRecommendCell::greyTitleIfRead(info());
}

OMGroveHeaderCellView::OMGroveHeaderCellView(const QString& reuseIdentifier) : ui::TableViewHeaderFooterView(reuseIdentifier) {}

std::shared_ptr<OMGroveHeaderCellView> OMGroveHeaderCellView::make(const QString& reuseIdentifier) {
  auto cell = std::make_shared<OMGroveHeaderCellView>(reuseIdentifier);
  cell->setUp();
  return cell;
}

void OMGroveHeaderCellView::setUp() {
  labelBGView_ = std::make_shared<ui::ImageView>(ui::Rect{0, 0, 100, 24});
  labelBGView_->setImage(KRSkinManager::shareInstance()->imageWithKey(QStringLiteral("kOmelaGroveHeaderCellViewIcon")));
  label_ = std::make_shared<ui::Label>(ui::Rect{10, 0, 90, 24});
  label_->setTextColor(ui::Color::white());
  label_->setFont(ui::Font::systemFontOfSize(14));
  label_->setBackgroundColor(ui::Color::clear());
  // The label is a child of the tag picture, so its x of 10 is an inset from the picture's left
  // edge.
  labelBGView_->addSubview(label_);
  contentView()->addSubview(labelBGView_);
  // The line lies directly below the 24 point tag and fills the last of the header's 25 points.
  auto line = std::make_shared<ui::View>(ui::Rect{0, 24, screenWidth(), 1});
  line->setBackgroundColor(skinColor(QStringLiteral("kGenderColor"), ui::Color::lightGray()));
  contentView()->addSubview(line);
  contentView()->setBackgroundColor(skinColor(QStringLiteral("kMainBackgroundColor"), ui::Color::white()));
}

void OMGroveHeaderCellView::setText(const QString& text) {
  auto frame = label_->frame();
  frame.size.width = label_->sizeThatFits({1e6, frame.size.height}).width;
  label_->setText(text);
  // The text has to be set before this measurement, or the width would be that of the old text.
  // The limit of 1e6 is wide enough that the text is not wrapped or cut to fit.
  frame.size.width = label_->sizeThatFits({1e6, frame.size.height}).width;
  label_->setFrame(frame);
  auto background = labelBGView_->frame();
  // The extra 35 is the label's left inset of 10 plus 25 to the right of the text: a text 60 wide
  // gives a tag 95 wide.
  background.size.width = frame.size.width + 35;
  labelBGView_->setFrame(background);
}
