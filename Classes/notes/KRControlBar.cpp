/*
 * Builds a strip of controls and reflects its owner's values into them. initWithTarget() creates
 * the bar and build() lays out the two rich buttons, the line and the tool buttons, taking the
 * latter from one constant table. Taps on the tool buttons travel through a weak target to the
 * method named in their table row. The setters then only change what is shown: texts, icons,
 * frames, selection and badges. Positions come from the screen's width, not from the bar's own
 * frame.
 */
#include "Classes/notes/KRControlBar.h"

#include "Classes/shell/helpers/UIColor+Helper.h"
#include "Classes/shell/services/KRSkinManager.h"

#include "Platform/UI/Text/StringDrawing.h"
#include "Platform/UI/Views/Screen.h"

#include <cmath>

namespace {

constexpr double kMoodWidthWithIcon = 67;
constexpr double kMoodWidthWithout = 50;
constexpr double kRightMargin = 15;
constexpr double kRowY = 7;
constexpr double kRowHeight = 24;

ui::Image::Ptr skinImage(const char* key) {
  return KRSkinManager::shareInstance()->imageWithKey(QString::fromLatin1(key));
}

// The bar is built before it is given a frame, so the right-aligned and centred parts are measured
// against the screen.
double screenWidth() { return ui::Screen::mainScreen().bounds().size.width; }

// A row label's box: as high as its font's line, on the middle of the 15-point box the row was drawn with.
ui::Rect rowLabelFrame(const ui::Label& label, double x, double designTop, double width) {
  constexpr double kDesignHeight = 15;
  // A 17-point line with designTop 3 lands at 3 + (15 - 17) / 2 = 2, so its middle stays at 10.5.
  const double height = std::ceil(label.font().lineHeight());
  return {x, designTop + (kDesignHeight - height) / 2, width, height};
}

// One tool button: its two skin image keys, the distance of its centre from the middle of the
// screen, and the target method it calls.
struct Slot {
  const char* normal;
  const char* selected;
  double dx;
  void (KRControlBarTarget::*action)();
};

// The row order is the slot index used by setSelected() and setNumber(), and the header's named
// getters rely on it too, so reordering rows would make timeButton() and its siblings return the
// wrong button. Neighbours lie kSlotStep apart.
constexpr Slot kSlotTable[KRControlBar::kSlots] = {
    {"kCreateTimeIcon", "kCreateTimeSelectedIcon", -130, &KRControlBarTarget::timePressed},
    {"kCreateFaceIcon", "kCreateFaceSelectedIcon", -65, &KRControlBarTarget::emotionPressed},
    {"kCreateVoiceIcon", "kCreateVoiceSelectedIcon", 0, &KRControlBarTarget::voicePressed},
    {"kCreatePictureIcon", "kCreatePictureSelectedIcon", 65, &KRControlBarTarget::picturePressed},
    {"kCreateVideoIcon", "kCreateVideoSelectedIcon", 130, &KRControlBarTarget::cameraPressed},
};

}  // namespace

KRControlBarRichButton::Ptr KRControlBarRichButton::buttonWithType(ui::ButtonType type) {
  auto button = std::make_shared<KRControlBarRichButton>(type);
  button->layer()->setCornerRadius(10);
  // Without clipping, the square background image would cover the rounded corners.
  button->setClipsToBounds(true);
  const auto skin = KRSkinManager::shareInstance();
  button->setBackgroundImage(skin->imageWithKey(QStringLiteral("kCreateRichButtonImage")), ui::ControlStateNormal);
  const auto selected = skin->imageWithKey(QStringLiteral("kCreateRichButtonSelectedImage"));
  button->setBackgroundImage(selected, ui::ControlStateHighlighted);
  button->setBackgroundImage(selected, ui::ControlStateSelected);
  return button;
}

// Made and added on first use, so a button whose icon is never asked for carries no empty image
// view. Later calls return the same view.
const std::shared_ptr<ui::ImageView>& KRControlBarRichButton::icon() {
  if (!icon_) {
    icon_ = std::make_shared<ui::ImageView>();
    addSubview(icon_);
  }
  return icon_;
}

const std::shared_ptr<ui::Label>& KRControlBarRichButton::contentLabel() {
  if (!contentLabel_) {
    contentLabel_ = std::make_shared<ui::Label>();
    contentLabel_->setBackgroundColor(ui::Color::clear());
    contentLabel_->setTextColor(UIColor_Helper::colorWithNumber(10921638));
    contentLabel_->setFont(ui::Font::systemFontOfSize(14));
    contentLabel_->setTextAlignment(ui::TextAlignment::Left);
    addSubview(contentLabel_);
  }
  return contentLabel_;
}

// Building is a separate step after construction, and the setters use the buttons it creates, so a
// bar made with the bare constructor must not be used.
KRControlBar::Ptr KRControlBar::initWithTarget(std::weak_ptr<KRControlBarTarget> target) {
  auto bar = std::make_shared<KRControlBar>();
  bar->build(std::move(target));
  return bar;
}

void KRControlBar::build(std::weak_ptr<KRControlBarTarget> target) {
  const double w = screenWidth();
  const auto skin = KRSkinManager::shareInstance();

  locationButton_ = KRControlBarRichButton::buttonWithType(ui::ButtonType::Custom);
  locationButton_->setFrame({11, kRowY, 90, kRowHeight});
  locationButton_->icon()->setFrame({8, 5, 10, 15});
  locationButton_->icon()->setImage(skinImage("kCreateLocationIcon"));
  locationButton_->icon()->setHighlightedImage(skinImage("kCreateLocationSelectedIcon"));
  locationButton_->contentLabel()->setFrame(rowLabelFrame(*locationButton_->contentLabel(), 24, 3, 90));
  locationButton_->contentLabel()->setText(QStringLiteral("插入位置"));
  locationButton_->contentLabel()->setAdjustsFontSizeToFitWidth(true);
  addSubview(locationButton_);

  moodButton_ = KRControlBarRichButton::buttonWithType(ui::ButtonType::Custom);
  moodButton_->setFrame({w - kRightMargin - kMoodWidthWithIcon, kRowY, kMoodWidthWithIcon, kRowHeight});
  moodButton_->icon()->setFrame({8, 5, 15, 15});
  moodButton_->icon()->setImage(skinImage("kCreateEmotionDefaultIcon"));
  moodButton_->contentLabel()->setFrame(rowLabelFrame(*moodButton_->contentLabel(), 28, 3, 100));
  moodButton_->contentLabel()->setText(QStringLiteral("心情"));
  moodButton_->contentLabel()->setAdjustsFontSizeToFitWidth(true);
  addSubview(moodButton_);
  // Starts without a mood image, which replaces the wide frame set above with the narrow one and
  // hides the icon.
  setMoodIcon(nullptr);

  line_ = std::make_shared<ui::View>(ui::Rect{0, 38, w, 1});
  line_->setBackgroundColor(skin->colorWithKey(QStringLiteral("kSepLineColor")));
  addSubview(line_);

  for (int i = 0; i < kSlots; ++i) {
    const Slot& slot = kSlotTable[i];
    auto button = KRTipsButton::buttonWithType(ui::ButtonType::Custom);
    // On a 320-wide screen slot 0 starts at 160 - 130 - 20 = 10, and every slot spans 41 to 81
    // vertically, under the line at 38.
    button->setFrame({w / 2 + slot.dx - kButtonSide / 2, kButtonCentreY - kButtonSide / 2, kButtonSide, kButtonSide});
    button->setImage(skinImage(slot.normal), ui::ControlStateNormal);
    const auto selected = skinImage(slot.selected);
    button->setImage(selected, ui::ControlStateHighlighted);
    button->setImage(selected, ui::ControlStateSelected);
    button->setContentEdgeInsets({5, 5, 5, 5});
    button->setShowsTouchWhenHighlighted(true);
    button->tipsLabel()->setBackgroundColor(skin->colorWithKey(QStringLiteral("kGenderReverseColor")));
    const auto action = slot.action;
    // The handler holds the target weakly and locks it at each tap, so the bar does not keep its
    // owner alive and a tap after the owner is gone does nothing.
    button->addTarget(
        [target, action](ui::Control&) {
          if (const auto t = target.lock()) ((*t).*action)();
        },
        ui::ControlEventTouchUpInside);
    tools_[std::size_t(i)] = button;
    addSubview(button);
  }
}

// The label takes the measured width and the button adds 35: 24 before the label and 11 after it.
// A text 56 wide gives a button 91 wide.
void KRControlBar::setLocationText(const QString& text) {
  const auto& label = locationButton_->contentLabel();
  const double width = ui::StringDrawing::sizeWithFont(text, label->font()).width;
  label->setText(text);
  ui::Rect labelFrame = label->frame();
  labelFrame.size.width = width;
  label->setFrame(labelFrame);
  ui::Rect frame = locationButton_->frame();
  frame.size.width = width + 35;
  locationButton_->setFrame(frame);
}

QString KRControlBar::locationText() const { return locationButton_->contentLabel()->text(); }

// The right edge stays put while the width changes: on a 320-wide screen the button runs from 238
// to 305 with an image and from 255 to 305 without. The label moves left to 10 when no icon stands
// before it.
void KRControlBar::setMoodIcon(const ui::Image::Ptr& image) {
  const double w = screenWidth();
  const auto& icon = moodButton_->icon();
  if (image) {
    icon->setImage(image);
    icon->setHidden(false);
    moodButton_->setFrame({w - kRightMargin - kMoodWidthWithIcon, kRowY, kMoodWidthWithIcon, kRowHeight});
    moodButton_->contentLabel()->setFrame(rowLabelFrame(*moodButton_->contentLabel(), 28, 4, 100));
  } else {
    icon->setHidden(true);
    moodButton_->setFrame({w - kRightMargin - kMoodWidthWithout, kRowY, kMoodWidthWithout, kRowHeight});
    moodButton_->contentLabel()->setFrame(rowLabelFrame(*moodButton_->contentLabel(), 10, 4, 100));
  }
}

// An index outside the slots is ignored.
void KRControlBar::setSelected(bool selected, int index) {
  if (index < 0 || index >= kSlots) return;
  tools_[std::size_t(index)]->setSelected(selected);
}

// Zero is passed on as the text "0", like any other number.
void KRControlBar::setNumber(int number, int index) {
  if (index < 0 || index >= kSlots) return;
  tools_[std::size_t(index)]->setTip(QString::number(number));
}
