/*
 * Builds a modal sheet of share targets over the key window and slides it in and out. Creation
 * sizes the sheet to the window before laying out its views, because the layout reads the sheet's
 * bounds, and parks the panel just below the visible area. A phase value then gates showing,
 * dismissing and tapping: showing works once, and a tap on a target, the backdrop or the cancel
 * button leads to the same dismissal. That dismissal's completion detaches the sheet and drops the
 * handler. View callbacks hold the sheet weakly, while the dismissal animation holds it strongly.
 */
#include "Classes/shell/widgets/KRShareActionSheet.h"

#include "Classes/shell/services/KRSkinManager.h"

#include "Platform/UI/Animation/ViewAnimation.h"
#include "Platform/UI/Gestures/TapGestureRecognizer.h"
#include "Platform/UI/Views/Screen.h"
#include "Platform/UI/Views/TextFit.h"
#include "Platform/UI/Views/Window.h"

#include <QHash>

#include <utility>

namespace {

struct Target {
  QString title;
  QString image;
};

// Built on the first call and kept for the rest of the program. setKey compares iterators from two
// separate calls, which works only because both calls return this same table.
const QHash<QString, Target>& targets() {
  static const QHash<QString, Target> table{
      {KRShareSMSKey, {QStringLiteral("短信"), QStringLiteral("common_btn_invitation_sms")}},
      {KRShareQQKey, {QStringLiteral("QQ"), QStringLiteral("common_btn_invitation_qq")}},
      {KRShareQZoneKey, {QStringLiteral("QQ空间"), QStringLiteral("common_btn_invitation_qzone")}},
      {KRShareWeixinTimelineKey, {QStringLiteral("朋友圈"), QStringLiteral("common_btn_invitation_friends")}},
      {KRShareWeixinSessionKey, {QStringLiteral("微信"), QStringLiteral("common_btn_invitation_wexin")}},
      {KRShareWeiboKey, {QStringLiteral("微博"), QStringLiteral("common_btn_invitation_weibo")}},
  };
  return table;
}

constexpr double kTitleTop = 10;
constexpr double kTitleHeight = 20;
constexpr double kItemsGap = 10;
constexpr double kCancelGap = 30;
constexpr double kCancelSide = 20;
constexpr double kPanelBottomGap = 20;
constexpr double kItemTitleRaise = 5;
constexpr double kItemTitleHeight = 20;

}  // namespace

KRShareItem::Ptr KRShareItem::buttonWithType(ui::ButtonType type) { return std::make_shared<KRShareItem>(type); }

KRShareItem::KRShareItem(ui::ButtonType type) : ui::Button(type) {
  setTitleColor(ui::Color::black(), ui::ControlStateNormal);
  imageView()->setContentMode(ui::ContentMode::Center);
  titleLabel()->setTextAlignment(ui::TextAlignment::Center);
  titleLabel()->setFont(ui::Font::systemFontOfSize(13));
}

void KRShareItem::setKey(const QString& key) {
  key_ = key;
  const auto it = targets().constFind(key);
  // The key is already stored by now, so a tap on an unknown target still reports its key to the
  // handler.
  if (it == targets().constEnd()) {
    return;
  }
  setImage(KRSkinManager::shareInstance()->loadImageWithName(it->image), ui::ControlStateNormal);
  setTitle(it->title, ui::ControlStateNormal);
}

ui::Rect KRShareItem::imageRectForContentRect(const ui::Rect& contentRect) const {
  return {0, 0, contentRect.width(), contentRect.height()};
}

// Places the title across the picture's lower edge and mostly below the button. A 70 by 70 content
// rect gives a top of 70 - 5 = 65 and a bottom of 85; with rows 90 apart, that leaves 5 points
// before the next row.
ui::Rect KRShareItem::titleRectForContentRect(const ui::Rect& contentRect) const {
  const ui::Rect image = imageRectForContentRect(contentRect);
  return {0, image.height() - kItemTitleRaise, image.width(), kItemTitleHeight};
}

KRShareActionSheet::Ptr KRShareActionSheet::initWithTitle(const QString& title, const QStringList& items) {
  auto window = ui::Window::keyWindow();
  if (!window) {
    return nullptr;
  }
  auto sheet = std::make_shared<KRShareActionSheet>(title, items);
  sheet->setFrame(window->bounds());
  sheet->covered_.take(window);
  window->addSubview(sheet);
  sheet->commonInit();
  return sheet;
}

KRShareActionSheet::KRShareActionSheet(QString title, QStringList items)
    : title_(std::move(title)), items_(std::move(items)) {}

void KRShareActionSheet::commonInit() {
  const double windowWidth = bounds().width();
  const double screenWidth = ui::Screen::mainScreen().bounds().width();
  // Needs a shared pointer that already owns the sheet, so this setup runs from initWithTitle
  // after make_shared and cannot move into the constructor.
  const std::weak_ptr<KRShareActionSheet> weak = std::static_pointer_cast<KRShareActionSheet>(sharedView());

  backgroundView_ = std::make_shared<ui::View>(bounds());
  backgroundView_->setBackgroundColor(ui::Color::darkGray());
  backgroundView_->setAlpha(0);
  // The sheet owns the backdrop and the backdrop its recogniser, so a strong capture here would be
  // a cycle that keeps the sheet alive.
  backgroundView_->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>([weak](ui::GestureRecognizer&) {
    if (auto self = weak.lock()) self->dismiss();
  }));
  addSubview(backgroundView_);

  contentView_ = std::make_shared<ui::View>();
  contentView_->setBackgroundColor(ui::Color::clear());
  addSubview(contentView_);

  titleLabel_ = std::make_shared<ui::Label>(ui::Rect(0, kTitleTop, windowWidth, kTitleHeight));
  titleLabel_->setTextAlignment(ui::TextAlignment::Center);
  titleLabel_->setBackgroundColor(ui::Color::clear());
  titleLabel_->setTextColor(ui::Color::black());
  titleLabel_->setText(title_);
  // The title's box as high as its font's line; the items keep their place under the design's box.
  titleLabel_->setFrame(ui::TextFit::lineBox(titleLabel_->frame(), titleLabel_->font()));
  contentView_->addSubview(titleLabel_);

  const double column = screenWidth / kColumns;
  const double itemsTop = kTitleTop + kTitleHeight + kItemsGap;
  double lastBottom = 0;
  for (int k = 0; k < items_.size(); ++k) {
    auto item = KRShareItem::buttonWithType(ui::ButtonType::Custom);
    item->setKey(items_.at(k));
    const int c = k % kColumns;
    const int r = k / kColumns;
    // Centres each item in its column. On a 360-point screen a column is 120 wide, so item 4
    // (column 1, row 1) gets x = 120 + 25 = 145 and y = 40 + 90 = 130.
    item->setFrame(ui::Rect(column * c + (column - kItemSize) / 2, itemsTop + kRowStep * r, kItemSize, kItemSize));
    const std::weak_ptr<KRShareItem> weakItem = item;
    // The closure is stored in the item it refers to, so the item is captured weakly as well as
    // the sheet.
    item->addTarget(
        weak,
        [weak, weakItem](ui::Control&) {
          const auto self = weak.lock();
          const auto tapped = weakItem.lock();
          if (self && tapped) self->itemClicked(*tapped);
        },
        ui::ControlEventTouchUpInside);
    contentView_->addSubview(item);
    itemButtons_.push_back(item);
    lastBottom = item->frame().maxY();
  }

  // Items fill row by row, so the last one is in the lowest row. Four items end at 200 and put the
  // button at 230; their titles hang down to 215. Without items the button starts at 30, where the
  // title's design box ends.
  const double cancelTop = itemButtons_.empty() ? kCancelGap : lastBottom + kCancelGap;
  cancelButton_ = ui::Button::buttonWithType(ui::ButtonType::Custom);
  cancelButton_->setFrame(ui::Rect(kCancelSide, cancelTop, screenWidth - 2 * kCancelSide, kCancelHeight));
  // Without this picture in the skin the button simply gets no background image. The insets keep 5
  // points at each side unstretched.
  if (const auto red = KRSkinManager::shareInstance()->loadImageWithName(QStringLiteral("common_btn_red_normal"))) {
    // Stretched, not tiled: a tiled picture repeats its rounded top under the button's bottom corners.
    cancelButton_->setBackgroundImage(red->resizableImageWithCapInsets({0, 5, 0, 5}, ui::ImageResizingMode::Stretch),
                                      ui::ControlStateNormal);
  }
  cancelButton_->setTitle(QStringLiteral("取消"), ui::ControlStateNormal);
  cancelButton_->setTitleColor(ui::Color::white(), ui::ControlStateNormal);
  cancelButton_->addTarget(
      weak, [weak](ui::Control&) { if (auto self = weak.lock()) self->dismiss(); }, ui::ControlEventTouchUpInside);
  contentView_->addSubview(cancelButton_);

  const ui::Rect backdrop = backgroundView_->frame();
  // The panel's height follows from the cancel button: with four items, 230 + 39 + 20 = 289. Its
  // top starts at the backdrop's bottom edge, so it is out of sight until show() moves it.
  contentView_->setFrame(
      ui::Rect(0, backdrop.height(), backdrop.width(), cancelButton_->frame().maxY() + kPanelBottomGap));

  // Made last because it takes the panel's final size, and inserted at index 0 so that it lies
  // behind the title and the buttons.
  blurView_ = std::make_shared<ui::BlurredImageView>(contentView_->bounds());
  blurView_->setBackgroundColor(ui::Color::white());
  contentView_->insertSubview(blurView_, 0);
}

void KRShareActionSheet::showWithCompletionHandlerKey(Handler handler) {
  // A late call leaves the handler stored earlier untouched.
  if (phase_ != Phase::Built) {
    return;
  }
  handler_ = std::move(handler);
  show();
}

void KRShareActionSheet::show() {
  if (phase_ != Phase::Built) {
    return;
  }
  phase_ = Phase::Showing;
  setUserInteractionEnabled(false);
  const ui::Rect panel = contentView_->frame();
  const std::weak_ptr<KRShareActionSheet> weak = std::static_pointer_cast<KRShareActionSheet>(sharedView());
  ui::ViewAnimation::animateWithDuration(
      kShowDuration,
      [this, panel] {
        backgroundView_->setAlpha(kBackdropAlpha);
        // Moves the panel up by exactly its own height, so its bottom edge meets the bottom of the
        // backdrop.
        contentView_->setFrame(ui::Rect(panel.minX(), panel.minY() - panel.height(), panel.width(), panel.height()));
      },
      [weak](bool) {
        // A dismissal that cut the slide short keeps touches off until it ends.
        if (auto self = weak.lock(); self && self->phase_ == Phase::Showing) {
          self->phase_ = Phase::Shown;
          self->setUserInteractionEnabled(true);
        }
      });
}

void KRShareActionSheet::dismiss() {
  // Every earlier phase is accepted, Built included, so a sheet that was never shown can also be
  // taken off the window here.
  if (phase_ == Phase::Dismissing || phase_ == Phase::Gone) {
    return;
  }
  phase_ = Phase::Dismissing;
  setUserInteractionEnabled(false);
  const ui::Rect panel = contentView_->frame();
  // The target comes from the backdrop and not from the panel's present position, so a panel
  // caught halfway through its slide still ends fully out of sight.
  const double bottom = backgroundView_->frame().height();
  // The window's hold ends at removal; this keeps the sheet until it has slid away.
  auto self = std::static_pointer_cast<KRShareActionSheet>(sharedView());
  ui::ViewAnimation::animateWithDuration(
      kDismissDuration,
      [this, panel, bottom] {
        backgroundView_->setAlpha(0);
        contentView_->setFrame(ui::Rect(panel.minX(), bottom, panel.width(), panel.height()));
      },
      [self](bool) {
        self->phase_ = Phase::Gone;
        self->setUserInteractionEnabled(true);
        self->removeFromSuperview();
        if (!self->chosen_) self->covered_.giveBack();
        // Made for one use: the caller's block often holds the screen that holds the sheet.
        self->handler_ = nullptr;
      });
}

void KRShareActionSheet::itemClicked(const KRShareItem& item) {
  if (phase_ == Phase::Dismissing || phase_ == Phase::Gone) {
    return;
  }
  // Both are copied before the dismissal, so the call below depends neither on handler_, which the
  // completion clears, nor on the item.
  const Handler handler = handler_;
  const QString key = item.key();
  // Must be set before dismiss(), whose completion reads it to decide whether the covered input
  // gets its keyboard back.
  chosen_ = true;
  dismiss();
  // Runs as soon as dismiss() returns, without waiting for its completion. The check covers a
  // sheet opened through show(), which stores no handler.
  if (handler) {
    handler(key);
  }
}
