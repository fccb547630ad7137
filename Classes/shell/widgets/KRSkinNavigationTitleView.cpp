/*
 * Assembles a navigation title from parts that are created on demand and positioned together. Each
 * accessor makes its part once, adds it as a subview and returns the same one afterwards; setType
 * calls the accessors its type needs. The text setters size their label and request a layout.
 * layoutSubviews then fits the label widths, settles the title's centre and places the arrow, the
 * indicator and the subtitle relative to it.
 */
#include "Classes/shell/widgets/KRSkinNavigationTitleView.h"

#include "Classes/shell/services/KRSkinManager.h"

#include "Platform/Foundation/DispatchQueue.h"
#include "Platform/Foundation/Thread.h"
#include "Platform/UI/Geometry/AffineTransform.h"
#include "Platform/UI/Views/Screen.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace {

constexpr double kTitleImageWidth = 83;
constexpr double kTitleImageHeight = 20;
constexpr double kIndicatorGap = 12;
constexpr double kAccessoryGap = 5;
constexpr double kIndicatorTitleGap = 10;
constexpr double kAccessoryFontSize = 9;

}  // namespace

// The width is what the side margins leave: 200 points on a 360-point screen. At this size, on
// screens under 400 points, the view's own width limits the title before kMaxTitleWidth does.
KRSkinNavigationTitleView::KRSkinNavigationTitleView()
    : ui::View(ui::Rect{0, 0, ui::Screen::mainScreen().bounds().width() - kSideMargins, kHeight}) {
  setBackgroundColor(ui::Color::clear());
}

KRSkinNavigationTitleView::Ptr KRSkinNavigationTitleView::create() {
  return std::make_shared<KRSkinNavigationTitleView>();
}

KRSkinNavigationTitleView::Ptr KRSkinNavigationTitleView::createWithType(int type) {
  auto view = create();
  view->setType(type);
  return view;
}

KRSkinNavigationTitleView::Ptr KRSkinNavigationTitleView::createWithType(int type, const QStringList& items) {
  auto view = create();
  // Must come before setType: type 4 creates the segmented control at once from items_, and the
  // control does not take the list again later.
  view->items_ = items;
  view->setType(type);
  return view;
}

void KRSkinNavigationTitleView::setType(int type) {
  type_ = type;
  // The accessors are called for their side effect of creating the parts. This only adds: parts
  // made for an earlier type remain, and a value outside 1 to 4, such as the initial 0, creates
  // none.
  switch (type) {
    case 1:
      (void)imageView();
      (void)indicatorView();
      break;
    case 2:
      (void)titleLabel();
      (void)subTitleLabel();
      (void)indicatorView();
      break;
    case 3:
      (void)titleLabel();
      (void)subTitleLabel();
      (void)accessoryView();
      (void)indicatorView();
      break;
    case 4:
      (void)segmentControl();
      break;
    default:
      break;
  }
  setNeedsLayout();
}

std::shared_ptr<ui::Label> KRSkinNavigationTitleView::makeLabel(const QString& fontKey) {
  const auto& skin = *KRSkinManager::shareInstance();
  auto label = std::make_shared<ui::Label>(bounds());
  // A font or colour the skin does not supply leaves the label's own default in place.
  if (auto font = skin.fontWithKey(fontKey)) label->setFont(*font);
  if (auto colour = skin.colorWithKey(QStringLiteral("kNavbarTitleColor"))) label->setTextColor(*colour);
  label->setTextAlignment(ui::TextAlignment::Center);
  label->setNumberOfLines(1);
  label->setBackgroundColor(ui::Color::clear());
  addSubview(label);
  return label;
}

const std::shared_ptr<ui::Label>& KRSkinNavigationTitleView::titleLabel() {
  if (!titleLabel_) titleLabel_ = makeLabel(QStringLiteral("kNavbarTitleFont"));
  return titleLabel_;
}

const std::shared_ptr<ui::Label>& KRSkinNavigationTitleView::subTitleLabel() {
  if (!subTitleLabel_) subTitleLabel_ = makeLabel(QStringLiteral("kNavbarSubTitleFont"));
  return subTitleLabel_;
}

const std::shared_ptr<ui::Label>& KRSkinNavigationTitleView::accessoryView() {
  if (!accessory_) {
    accessory_ = std::make_shared<ui::Label>();
    accessory_->setText(QStringLiteral("▲"));
    accessory_->setFont(ui::Font::systemFontOfSize(kAccessoryFontSize));
    if (auto colour = KRSkinManager::shareInstance()->colorWithKey(QStringLiteral("kNavbarTitleColor"))) {
      accessory_->setTextColor(*colour);
    }
    accessory_->setBackgroundColor(ui::Color::clear());
    accessory_->sizeToFit();
    // Turns the up-pointing triangle by half a circle to point down. A half turn keeps width and
    // height, so layoutSubviews can use the frame's width as it is.
    accessory_->setTransform(ui::AffineTransform::makeRotation(std::numbers::pi));
    addSubview(accessory_);
  }
  return accessory_;
}

const std::shared_ptr<ui::ActivityIndicatorView>& KRSkinNavigationTitleView::indicatorView() {
  if (!indicator_) {
    indicator_ = std::make_shared<ui::ActivityIndicatorView>(ui::ActivityIndicatorViewStyle::White);
    indicator_->setHidesWhenStopped(true);
    const ui::Rect b = bounds();
    // Suits the title picture: half of 83 plus 12 puts the indicator's centre 53.5 points left of
    // the middle. For types 2 and 3 layoutSubviews moves it next to the title.
    indicator_->setCenter({b.midX() - kTitleImageWidth / 2 - kIndicatorGap, b.midY()});
    addSubview(indicator_);
  }
  return indicator_;
}

const std::shared_ptr<ui::SegmentedControl>& KRSkinNavigationTitleView::segmentControl() {
  if (!segment_) {
    segment_ = std::make_shared<ui::SegmentedControl>(items_);
    // An empty list has no first segment to select.
    if (!items_.isEmpty()) segment_->setSelectedSegmentIndex(0);
    addSubview(segment_);
  }
  return segment_;
}

const std::shared_ptr<ui::ImageView>& KRSkinNavigationTitleView::imageView() {
  if (!imageView_) {
    imageView_ = std::make_shared<ui::ImageView>(ui::Rect{0, 0, kTitleImageWidth, kTitleImageHeight});
    imageView_->setImage(KRSkinManager::shareInstance()->loadImageWithName(QStringLiteral("common_titletext")));
    const ui::Rect b = bounds();
    imageView_->setCenter({b.midX(), b.midY()});
    addSubview(imageView_);
  }
  return imageView_;
}

// Reads the member and not the accessor, so asking for the title does not create a label.
QString KRSkinNavigationTitleView::title() const { return titleLabel_ ? titleLabel_->text() : QString(); }

void KRSkinNavigationTitleView::setTitle(const QString& title) {
  const auto& label = titleLabel();
  label->setText(title);
  // Also sets the height, which layoutSubviews keeps when it works out the width again.
  label->sizeToFit();
  ui::Rect f = label->frame();
  if (f.size.width > kMaxTitleWidth) {
    f.size.width = kMaxTitleWidth;
    label->setFrame(f);
  }
  setNeedsLayout();
}

QString KRSkinNavigationTitleView::subTitle() const { return subTitleLabel_ ? subTitleLabel_->text() : QString(); }

void KRSkinNavigationTitleView::setSubTitle(const QString& subTitle) {
  const auto& label = subTitleLabel();
  label->setText(subTitle);
  label->sizeToFit();
  setNeedsLayout();
}

void KRSkinNavigationTitleView::setIsBusying(bool busy) {
  // Requires a view already owned by a shared pointer, as create() gives. The weak reference lets
  // the view go while the block is still queued.
  std::weak_ptr<KRSkinNavigationTitleView> weak =
      std::static_pointer_cast<KRSkinNavigationTitleView>(shared_from_this());
  fnd::DispatchQueue::mainQueue()->async([weak, busy] {
    auto self = weak.lock();
    if (!self) return;
    // Fetched inside the block so that even the first creation of the indicator happens on the
    // main queue.
    const auto& indicator = self->indicatorView();
    if (busy) {
      indicator->setHidden(false);
      indicator->startAnimating();
    } else {
      indicator->stopAnimating();
      indicator->setHidden(true);
    }
  });
}

void KRSkinNavigationTitleView::layoutSubviews() {
  const ui::Rect b = bounds();
  // A subtitle lifts the title by 6 points to make room: in a 44-point view the title's centre
  // moves from 22 to 16 and the subtitle's lands at 34.
  const double dy = subTitle().isEmpty() ? 0 : -kRaiseForSubTitle;
  // The labels keep within this view, which the bar places clear of its buttons: a long title ends in "…"
  // short of them (beside the arrow of type 3, which stays inside too).
  const double arrow = type_ == 3 ? accessoryView()->frame().size.width + kAccessoryGap : 0;
  // Measures the text afresh on each pass, so a label cut short earlier can grow back when there
  // is room. The width is rounded up so that a fraction of a point does not cut the text, and held
  // at zero when the room is negative.
  const auto fit = [&](const std::shared_ptr<ui::Label>& label, double room) {
    if (!label) return;
    ui::Rect f = label->frame();
    const double fitted = std::ceil(label->sizeThatFits({std::numeric_limits<double>::max(), f.size.height}).width);
    f.size.width = std::max(0.0, std::min({fitted, kMaxTitleWidth, room}));
    label->setFrame(f);
  };
  // The title is centred, so room for the arrow on the right must also stay free on the left. With
  // a 9-point arrow that is 14 a side, leaving 172 of 200 points.
  fit(titleLabel_, b.width() - 2 * arrow);
  fit(subTitleLabel_, b.width());
  ui::Point titleCentre = titleLabel_ ? titleLabel_->center() : ui::Point{b.midX(), b.midY()};
  if (type_ == 2 || type_ == 3) {
    titleCentre = {b.width() / 2, b.height() / 2 + dy};
    titleLabel()->setCenter(titleCentre);
  }
  const double titleWidth = titleLabel_ ? titleLabel_->frame().size.width : 0;
  // Uses the width after fitting, so the arrow follows a shortened title. A 100-point title
  // centred at 100 puts the arrow's centre at 155.
  if (type_ == 3) accessoryView()->setCenter({titleCentre.x + titleWidth / 2 + kAccessoryGap, titleCentre.y});
  if ((type_ == 2 || type_ == 3) && indicator_) {
    const double indicatorWidth = indicator_->frame().size.width;
    // Half the gap ends up between the two: a 100-point title and a 20-point indicator give an
    // offset of 65, so the indicator's right edge is 55 from the centre, 5 points clear of the
    // title.
    indicator_->setCenter({titleCentre.x - (titleWidth + indicatorWidth + kIndicatorTitleGap) / 2, titleCentre.y});
  }
  if (type_ == 4) segmentControl()->setCenter({b.width() / 2, b.height() / 2 + dy});
  if (subTitleLabel_) subTitleLabel_->setCenter({titleCentre.x, titleCentre.y + kSubTitleOffset});
}
