/*
 * Runs the input bar as a small state machine. Button taps, taps on the text view and keyboard
 * notices end in setMode, which sets the button states and the text slot, then lets
 * adjustViewsFrame work out the height below the bar and animate the move. Positions are counted
 * up from containerBottom_, fixed at creation. The input area, its pages, the talk button and the
 * record view are built on first use and kept. A page's mode must be set before the keyboard is
 * let go, because the hide notice closes keyboard mode only.
 */
#include "Libraries/input-bar/UIInputToolbar.h"

#include "Classes/Model/KRUserInfo.h"
#include "Classes/shell/services/KRSkinManager.h"
#include "Libraries/KRLibrariesHost/KRLibrariesHost.h"
#include "Platform/Clients/Analytics/AnalyticsClient.h"
#include "Platform/UI/Animation/ViewAnimation.h"
#include "Platform/UI/Geometry/AutoresizingMask.h"
#include "Platform/UI/Gestures/TapGestureRecognizer.h"
#include "Platform/UI/Input/Keyboard.h"
#include "Platform/UI/Views/Screen.h"

#include <cmath>

namespace {

// The margin at both ends of the row: the first item starts here, and the text slot's width leaves
// the same amount free on the right.
constexpr double kFirstX = 10;
constexpr double kItemGap = 5;
// Buttons hang from the bar's bottom edge. In a 46 point bar a 39 point button gets y = 46 - 39 -
// 4 = 3.
constexpr double kButtonBottom = 4;
constexpr double kMoveDuration = 0.25;

double screenWidth() { return ui::Screen::mainScreen().bounds().width(); }

// The label sent with the plus mode's analytics event. Gender 2 gives the first label; any other
// value, and a missing user record, gives the second.
QString genderLabel() {
  const auto info = KRUserInfo::shareInfo();
  return info && info->gender() == 2 ? QStringLiteral("女") : QStringLiteral("男");
}

// Taps on the text view change the mode only; the text view's own touches still start editing.
class PassingTap : public ui::GestureRecognizerDelegate {
 public:
  bool shouldRecognizeSimultaneouslyWithGestureRecognizer(ui::GestureRecognizer&, ui::GestureRecognizer&) override {
    return false;
  }
};

}  // namespace

// Set-up happens here and not in the constructor because the observers, button actions and
// delegates need a shared pointer to the bar, which exists only once the constructor has returned.
UIInputToolbar::Ptr UIInputToolbar::create(const ui::Rect& frame) {
  Ptr bar(new UIInputToolbar());
  bar->setFrame(frame);
  auto& center = fnd::NotificationCenter::defaultCenter();
  bar->observers_.push_back(center.addObserver(bar, &UIInputToolbar::keyboardWillShow, ui::KeyboardWillShowNotification));
  bar->observers_.push_back(center.addObserver(bar, &UIInputToolbar::keyboardWillHide, ui::KeyboardWillHideNotification));
  // The line the bar stands on when nothing is open below it. A frame of (0, 522, 320, 46) gives
  // 568. It uses kBarHeight, not the frame's own height, and is not updated later.
  bar->containerBottom_ = frame.minY() + kBarHeight;
  bar->build();
  return bar;
}

UIInputToolbar::~UIInputToolbar() {
  for (const auto id : observers_) fnd::NotificationCenter::defaultCenter().removeObserver(id);
}

// Makes a row button whose tap calls the given member function. The selected image is the keyboard
// for each button, since a second tap on a selected button goes back to typing.
std::shared_ptr<KRTipsButton> UIInputToolbar::makeButton(const QString& image, void (UIInputToolbar::*action)()) {
  auto button = KRTipsButton::buttonWithType(ui::ButtonType::Custom);
  button->setFrame({0, 0, kButtonWidth, kButtonHeight});
  button->setImageEdgeInsets({5, 1, 5, 1});
  button->setImage(ui::Image::named(image), ui::ControlStateNormal);
  button->setImage(ui::Image::named(QStringLiteral("input_btn_keyboard")), ui::ControlStateSelected);
  if (auto colour = KRSkinManager::shareInstance()->colorWithKey(QStringLiteral("kSkinMainTextColor"))) {
    button->tipsLabel()->setBackgroundColor(*colour);
  }
  // The bar owns the button and the button owns this closure, so a strong pointer here would keep
  // both alive for good.
  std::weak_ptr<UIInputToolbar> weak = std::static_pointer_cast<UIInputToolbar>(sharedView());
  button->addTarget(
      [weak, action](ui::Control&) {
        if (auto self = weak.lock()) ((*self).*action)();
      },
      ui::ControlEventTouchUpInside);
  addSubview(button);
  return button;
}

// Builds the views in the order they depend on each other: adjustVisibleItems reads all three
// buttons and the text view, so it has to come after them.
void UIInputToolbar::build() {
  setAutoresizingMask(ui::AutoresizingFlexibleLeftMargin | ui::AutoresizingFlexibleWidth |
                      ui::AutoresizingFlexibleRightMargin);
  setBackgroundColor(ui::Color::red());
  // Because of this clipping, whatever opens below the bar has to be its sibling in the superview
  // and not its child.
  setClipsToBounds(true);
  background_ = std::make_shared<ui::ImageView>(bounds());
  const auto image = ui::Image::named(QStringLiteral("input_background"));
  // The top point is kept unstretched, so the image's upper edge stays the same as the bar grows
  // taller.
  background_->setImage(image ? image->resizableImageWithCapInsets({1, 0, 0, 0}, ui::ImageResizingMode::Stretch)
                              : nullptr);
  background_->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
  addSubview(background_);

  emotionButton_ = makeButton(QStringLiteral("input_btn_face"), &UIInputToolbar::emotionButtonPress);
  plusButton_ = makeButton(QStringLiteral("input_btn_more"), &UIInputToolbar::plusButtonPressed);
  voiceButton_ = makeButton(QStringLiteral("input_btn_voice"), &UIInputToolbar::voiceButtonPressed);

  textView_ = UIExpandingTextView::create(bounds());
  textView_->setAutoresizingMask(ui::AutoresizingFlexibleLeftMargin | ui::AutoresizingFlexibleWidth |
                                 ui::AutoresizingFlexibleRightMargin);
  textView_->internalTextView()->setAutocorrectionType(ui::TextAutocorrectionType::No);
  // Centres the text view vertically: a height of 36 in a 46 point bar moves it down by 5.
  const ui::Rect t = textView_->frame();
  textView_->setFrame({t.minX(), t.minY() + (bounds().height() - t.height()) / 2, t.width(), t.height()});
  // The height before any text is typed. The talk button uses it, and talk mode puts the text view
  // back to it.
  textViewBaseHeight_ = textView_->frame().height();
  addSubview(textView_);

  // One stateless gesture delegate serves all bars and lives until the program ends, so no bar has
  // to own it.
  static const auto passing = std::make_shared<PassingTap>();
  auto tap = std::make_shared<ui::TapGestureRecognizer>();
  // The text view keeps its touches, so the same tap can change the mode here and still place the
  // caret there.
  tap->setCancelsTouchesInView(false);
  tap->setDelegate(passing);
  std::weak_ptr<UIInputToolbar> weak = std::static_pointer_cast<UIInputToolbar>(sharedView());
  tap->addTarget([weak](ui::GestureRecognizer& recognizer) {
    if (recognizer.state() != ui::GestureRecognizerStateRecognized) return;
    if (auto self = weak.lock()) self->textViewDidTouched();
  });
  textView_->addGestureRecognizer(tap);

  adjustVisibleItems();
  // Connected after the first layout, so no text view callback reaches the bar before its row is
  // in place.
  textView_->setDelegate(std::static_pointer_cast<UIInputToolbar>(sharedView()));
  animateHeightChanges_ = true;
  mode_ = UIInputToolbarModeNone;
}

void UIInputToolbar::setIsVoiceButtonVisible(bool on) {
  if (on == voiceVisible_) return;
  voiceVisible_ = on;
  adjustVisibleItems();
}

void UIInputToolbar::setIsEmotionButtonVisible(bool on) {
  if (on == emotionVisible_) return;
  emotionVisible_ = on;
  adjustVisibleItems();
}

void UIInputToolbar::setIsPlusButtonVisible(bool on) {
  if (on == plusVisible_) return;
  plusVisible_ = on;
  adjustVisibleItems();
}

// Voice before the text slot, emoticon and plus after it.
void UIInputToolbar::adjustVisibleItems() {
  // The list is rebuilt from scratch, with exactly one null in it. Both layout passes rely on that
  // null to find where the text goes.
  items_.clear();
  if (voiceVisible_) items_.push_back(voiceButton_);
  items_.push_back(nullptr);
  if (emotionVisible_) items_.push_back(emotionButton_);
  if (plusVisible_) items_.push_back(plusButton_);
  voiceButton_->setHidden(!voiceVisible_);
  emotionButton_->setHidden(!emotionVisible_);
  plusButton_->setHidden(!plusVisible_);
  layoutExpandingTextView();
  setNeedsLayout();
}

// Gives the text slot what the visible buttons leave of the screen width. With three buttons on a
// 320 point screen, sum ends at 10 + 3 * 36 = 118, textX is 10 + 36 = 46 and the width is 320 -
// 118 - 10 = 192. Only x and width change, so a grown text view keeps its height.
void UIInputToolbar::layoutExpandingTextView() {
  double sum = kFirstX;
  double textX = kFirstX;
  for (const auto& item : items_) {
    if (!item) {
      textX = sum;
      continue;
    }
    sum += item->frame().width() + kItemGap;
  }
  const ui::Rect t = textView_->frame();
  textView_->setFrame({textX, t.minY(), screenWidth() - sum - kFirstX, t.height()});
  // The talk button covers the same slot, so it has to follow when the row changes while it is
  // shown.
  if (voicePressBtn_) {
    const ui::Rect p = voicePressBtn_->frame();
    voicePressBtn_->setFrame({textX, p.minY(), screenWidth() - sum - kFirstX, p.height()});
  }
}

// Places the buttons around the text view's current frame, so layoutExpandingTextView has to have
// set that frame first. Since y is counted from the bottom, the buttons stay on the last line of
// text as the bar grows.
void UIInputToolbar::layoutSubviews() {
  const double h = bounds().height();
  const ui::Rect text = textView_->frame();
  double x = kFirstX;
  // Without the voice button the emoticon button moves 8 points instead of 3. On a 320 point
  // screen the text ends at 238, so the emoticon button spans 251 to 282 and plus starts at 283.
  const bool wideEmotion = !voiceVisible_ && emotionVisible_ && plusVisible_;
  for (const auto& item : items_) {
    if (!item) {
      x = text.maxX() + kItemGap;
      continue;
    }
    double nudge = 0;
    if (item == voiceButton_) nudge = -3;
    if (item == emotionButton_) nudge = wideEmotion ? 8 : 3;
    if (item == plusButton_) nudge = 4;
    item->setFrame({x + nudge, h - kButtonHeight - kButtonBottom, kButtonWidth, kButtonHeight});
    // The step leaves out the nudge, so shifting one button does not push the next.
    x += kButtonWidth + kItemGap;
  }
  // The bar's animation setting reaches the text view here, so a change to it takes effect at the
  // next layout.
  textView_->setAnimateHeightChange(animateHeightChanges_);
}

// Goes through plusPanel, which creates the panel if needed, so keys can be set before the panel
// is first opened.
void UIInputToolbar::setMoreButtonKeys(const QStringList& keys) { plusPanel()->setMoreButtonkeys(keys); }

KRPlusViewItem::Ptr UIInputToolbar::plusViewItemWithKey(const QString& key) { return plusPanel()->itemWithKey(key); }

void UIInputToolbar::setPlusButtonNumber(int number) { plusButton_->setTip(QString::number(number)); }

void UIInputToolbar::setPlusButtonDot() { plusButton_->setDot(); }

bool UIInputToolbar::becomeFirstResponder() { return textView_->becomeFirstResponder(); }

// With the keyboard up, only the text view resigns; the mode follows from the keyboard's hide
// notice. Otherwise an open page or talk mode is closed directly.
bool UIInputToolbar::resignFirstResponder() {
  if (textView_->isFirstResponder()) return textView_->resignFirstResponder();
  setMode(UIInputToolbarModeNone);
  return true;
}

// An open page or talk mode counts as active too, although the text view does not have the focus
// then.
bool UIInputToolbar::isFirstResponder() const {
  return textView_->isFirstResponder() || mode_ != UIInputToolbarModeNone;
}

// Unlike resignFirstResponder, this leaves an open page or talk mode alone. The button handlers
// depend on that, as they call it right after entering such a mode.
void UIInputToolbar::hideInputToolbar() {
  if (textView_->isFirstResponder()) {
    textView_->resignFirstResponder();
  } else if (mode_ == UIInputToolbarModeKeyboard) {
    setMode(UIInputToolbarModeNone);
  }
}

// Reads recordView_ directly, so that cancelling does not create a record view when none was ever
// used. The delegate is not told from here.
void UIInputToolbar::cancelTouchRecord() {
  if (!recordView_) return;
  recordView_->recordButtonTouchUpOutside();
  recordView_->removeFromSuperview();
}

ui::View::Ptr& UIInputToolbar::inputArea() {
  if (!customView_) {
    // Starts just below the bar's resting place; adjustViewsFrame slides it up by the input
    // height.
    customView_ = std::make_shared<ui::View>(ui::Rect{0, containerBottom_, screenWidth(), kInputAreaHeight});
    if (auto colour = KRSkinManager::shareInstance()->colorWithKey(QStringLiteral("kMainBackgroundColor"))) {
      customView_->setBackgroundColor(*colour);
    }
  }
  return customView_;
}

const KRPlusOperationView::Ptr& UIInputToolbar::plusPanel() {
  if (!plusOperationView_) {
    plusOperationView_ = KRPlusOperationView::create();
    plusOperationView_->setDelegate(std::static_pointer_cast<UIInputToolbar>(sharedView()));
  }
  return plusOperationView_;
}

const std::shared_ptr<ui::Button>& UIInputToolbar::talkButton() {
  if (!voicePressBtn_) {
    const ui::Rect t = textView_->frame();
    voicePressBtn_ = ui::Button::buttonWithType(ui::ButtonType::Custom);
    voicePressBtn_->setFrame({t.minX(), t.minY(), t.width(), textViewBaseHeight_});
    const auto normal = ui::Image::named(QStringLiteral("input_btn_box_normal"));
    const auto down = ui::Image::named(QStringLiteral("input_btn_box_down"));
    voicePressBtn_->setBackgroundImage(
        normal ? normal->resizableImageWithCapInsets({10, 8, 10, 8}, ui::ImageResizingMode::Stretch) : nullptr,
        ui::ControlStateNormal);
    voicePressBtn_->setBackgroundImage(
        down ? down->resizableImageWithCapInsets({10, 8, 10, 8}, ui::ImageResizingMode::Stretch) : nullptr,
        ui::ControlStateHighlighted);
    voicePressBtn_->setTitle(QStringLiteral("按住说话"), ui::ControlStateNormal);
    voicePressBtn_->setTitleColor(ui::Color::gray(), ui::ControlStateNormal);
    voicePressBtn_->setTitle(QStringLiteral("松开结束"), ui::ControlStateHighlighted);
    voicePressBtn_->setTitleColor(ui::Color::white(), ui::ControlStateHighlighted);
    std::weak_ptr<UIInputToolbar> weak = std::static_pointer_cast<UIInputToolbar>(sharedView());
    // Wraps a step so that it runs only while the bar still exists, and holds the bar until the
    // step returns. The bar owns this button, hence the weak pointer.
    const auto on = [weak](auto step) {
      return [weak, step](ui::Control&) {
        if (auto self = weak.lock()) step(*self);
      };
    };
    voicePressBtn_->addTarget(on([](UIInputToolbar& bar) {
                                auto& record = bar.recorder();
                                record->recordButtonTouchDown();
                                if (auto d = bar.delegate()) d->didStartRecordingVoiceAction(*record);
                              }),
                              ui::ControlEventTouchDown);
    voicePressBtn_->addTarget(on([](UIInputToolbar& bar) {
                                bar.recorder()->recordButtonDragOutside();
                                if (auto d = bar.delegate()) d->didDragOutsideAction(*bar.recorder());
                              }),
                              ui::ControlEventTouchDragExit);
    voicePressBtn_->addTarget(on([](UIInputToolbar& bar) {
                                bar.recorder()->recordButtonDragInside();
                                if (auto d = bar.delegate()) d->didDragInsideAction(*bar.recorder());
                              }),
                              ui::ControlEventTouchDragEnter);
    // On release, inside or outside, the delegate is called before the record view's own handler,
    // the reverse of touch down and dragging. The record view leaves the screen last.
    voicePressBtn_->addTarget(on([](UIInputToolbar& bar) {
                                const auto record = bar.recorder();
                                if (auto d = bar.delegate()) d->didFinishRecodingVoiceAction(*record);
                                record->recordButtonTouchUpInside();
                                record->removeFromSuperview();
                              }),
                              ui::ControlEventTouchUpInside);
    voicePressBtn_->addTarget(on([](UIInputToolbar& bar) {
                                const auto record = bar.recorder();
                                if (auto d = bar.delegate()) d->didCancelRecordingVoiceAction(*record);
                                record->recordButtonTouchUpOutside();
                                record->removeFromSuperview();
                              }),
                              ui::ControlEventTouchUpOutside);
  }
  return voicePressBtn_;
}

const KRRecordView::Ptr& UIInputToolbar::recorder() {
  if (!recordView_) {
    recordView_ = KRRecordView::create({0, 0, 140, 140});
    recordView_->setCenter(ui::Screen::mainScreen().bounds().center());
  }
  return recordView_;
}

// Swaps the text view and the talk button in the same slot. The text view is hidden and not
// removed, because its frame still sets the layout of the row.
void UIInputToolbar::setTextSlot(bool talk) {
  if (talk == talkShown_) return;
  talkShown_ = talk;
  if (talk) {
    const auto& button = talkButton();
    const ui::Rect t = textView_->frame();
    // The slot may have moved or changed width since the button was made. The base height keeps a
    // text view of several lines from stretching it.
    button->setFrame({t.minX(), t.minY(), t.width(), textViewBaseHeight_});
    addSubview(button);
    textView_->setHidden(true);
  } else {
    if (voicePressBtn_) voicePressBtn_->removeFromSuperview();
    textView_->setHidden(false);
  }
}

// Replaces whatever page the input area holds. The removed page stays alive through the bar's own
// member, so it can be shown again without being rebuilt.
void UIInputToolbar::showInInputArea(const ui::View::Ptr& view) {
  auto& area = inputArea();
  while (!area->subviews().empty()) area->subviews().back()->removeFromSuperview();
  if (auto parent = superview()) parent->addSubview(area);
  if (view) area->addSubview(view);
  area->setHidden(false);
}

// The one place where mode_ changes after set-up. It sets all three button states itself, whatever
// the caller toggled before. A value outside the enum is stored, but leaves buttons, slot and
// input height as they are.
void UIInputToolbar::setMode(int mode) {
  const int previous = mode_;
  // Stored before anything else, because reloading the input views can lead back here through the
  // keyboard notice, and that inner call has to see the new mode.
  mode_ = mode;
  switch (mode) {
    case UIInputToolbarModeNone:
      voiceButton_->setSelected(false);
      emotionButton_->setSelected(false);
      plusButton_->setSelected(false);
      // The input area is not hidden in this case, so that adjustViewsFrame can slide it down out
      // of the way.
      setTextSlot(false);
      break;
    case UIInputToolbarModeKeyboard:
      voiceButton_->setSelected(false);
      emotionButton_->setSelected(false);
      plusButton_->setSelected(false);
      setTextSlot(false);
      // Reloading tells the keyboard again, which says it will show: that second notice changes nothing.
      if (previous != UIInputToolbarModeKeyboard && !reloadingInputViews_) {
        reloadingInputViews_ = true;
        textView_->reloadInputViews();
        reloadingInputViews_ = false;
      }
      if (customView_) customView_->setHidden(true);
      break;
    case UIInputToolbarModeEmotion:
      plusButton_->setSelected(false);
      voiceButton_->setSelected(false);
      emotionButton_->setSelected(true);
      setTextSlot(false);
      if (!emotionView_) {
        emotionView_ = KRLibrariesHost::installed().makeEmotionView(*this);
      }
      showInInputArea(emotionView_);
      break;
    case UIInputToolbarModePlus:
      clients::AnalyticsClient::shared().event(QStringLiteral("4_inputbar_more_clicked"), genderLabel());
      plusButton_->setSelected(true);
      emotionButton_->setSelected(false);
      voiceButton_->setSelected(false);
      setTextSlot(false);
      showInInputArea(plusPanel());
      break;
    case UIInputToolbarModeVoice:
      emotionButton_->setSelected(false);
      plusButton_->setSelected(false);
      voiceButton_->setSelected(true);
      setTextSlot(true);
      // Talk mode has an input height of 0, so the visible area ends up at the container's bottom
      // edge, below the bar.
      inputArea()->setHidden(false);
      break;
    default:
      break;
  }
  adjustViewsFrame();
}

// Works out the height below the bar, puts the text away or back, reports the height and starts
// the move. Keyboard mode keeps the inputHeight_ it finds: going from a 216 point panel to a 253
// point keyboard, the bar stays at 216 until the keyboard's notice brings 253.
void UIInputToolbar::adjustViewsFrame() {
  switch (mode_) {
    case UIInputToolbarModeNone:
    case UIInputToolbarModeVoice:
      inputHeight_ = 0;
      break;
    case UIInputToolbarModeEmotion:
      inputHeight_ = emotionView_ ? emotionView_->frame().height() : kInputAreaHeight;
      break;
    case UIInputToolbarModePlus:
      inputHeight_ = plusPanel()->frame().height();
      break;
    default:
      break;
  }
  if (mode_ == UIInputToolbarModeVoice) {
    // Saved only once: a second pass in talk mode would otherwise replace the saved text with the
    // field just cleared.
    if (!putAsideText_) putAsideText_ = textView_->text();
    textView_->clearText();
    const ui::Rect t = textView_->frame();
    textView_->setFrame({t.minX(), t.minY(), t.width(), textViewBaseHeight_});
  } else if (putAsideText_) {
    const QString text = *putAsideText_;
    // Emptied before setText, so that a callback leading back here cannot restore the text a
    // second time.
    putAsideText_.reset();
    textView_->setText(text);
  }
  inputViewHeightChanged();
  const double input = inputHeight_;
  // Read after the text step, since clearing or restoring text can change the bar's height.
  const double barHeight = frame().height();
  const auto self = std::static_pointer_cast<UIInputToolbar>(sharedView());
  ui::ViewAnimation::animateWithDuration(kMoveDuration, [self, input, barHeight] {
    if (self->customView_) {
      const ui::Rect a = self->customView_->frame();
      // With a bottom line of 568 and an input height of 216 the area starts at 352. A 46 point
      // bar then goes to 568 - 216 - 46 = 306 and ends exactly where the area begins.
      self->customView_->setFrame({a.minX(), self->containerBottom_ - input, a.width(), a.height()});
    }
    self->changePosition(input, barHeight);
  });
}

// Compares whole points, so going from 216 to 216.4 is not reported. lastInputHeight_ starts at
// -1, so the first pass reports even a height of 0.
void UIInputToolbar::inputViewHeightChanged() {
  if (std::trunc(inputHeight_) == std::trunc(lastInputHeight_)) return;
  lastInputHeight_ = inputHeight_;
  if (auto d = delegate()) d->inputToolbarHeightForInputTool(*this, frame().height() + inputHeight_);
}

void UIInputToolbar::changePosition(double inputHeight, double barHeight) {
  const ui::Rect f = frame();
  setFrame({f.minX(), containerBottom_ - inputHeight - barHeight, f.width(), f.height()});
  // True when the bar is back on its resting line; the input area is then parked right below it.
  if (customView_ && frame().minY() == containerBottom_ - frame().height()) {
    const ui::Rect a = customView_->frame();
    customView_->setFrame({a.minX(), containerBottom_, a.width(), a.height()});
  }
}

void UIInputToolbar::emotionButtonPress() {
  // Asked before the toggle, so a refusal leaves the button and the mode untouched.
  if (auto d = delegate(); d && !d->inputToolbarShouldBeginEditing(*this)) return;
  emotionButton_->setSelected(!emotionButton_->isSelected());
  if (emotionButton_->isSelected()) {
    // The mode comes first: when the keyboard then hides, keyboardWillHide finds emoticon mode and
    // does not close the page just opened.
    setMode(UIInputToolbarModeEmotion);
    hideInputToolbar();
  } else {
    setMode(UIInputToolbarModeKeyboard);
    textView_->becomeFirstResponder();
  }
  adjustVisibleItems();
}

void UIInputToolbar::plusButtonPressed() {
  if (auto d = delegate(); d && !d->inputToolbarShouldBeginEditing(*this)) return;
  plusButton_->setSelected(!plusButton_->isSelected());
  if (plusButton_->isSelected()) {
    setMode(UIInputToolbarModePlus);
    // Lets the keyboard go after the mode has changed, for the same reason as with the emoticon
    // page.
    hideInputToolbar();
  } else {
    setMode(UIInputToolbarModeKeyboard);
    textView_->becomeFirstResponder();
  }
  adjustVisibleItems();
}

void UIInputToolbar::voiceButtonPressed() {
  if (auto d = delegate(); d && !d->inputToolbarShouldBeginEditing(*this)) return;
  voiceButton_->setSelected(!voiceButton_->isSelected());
  if (voiceButton_->isSelected()) {
    setMode(UIInputToolbarModeVoice);
    hideInputToolbar();
  } else {
    // Keyboard mode first: it shows the text view again and puts the saved text back before the
    // view takes the focus.
    setMode(UIInputToolbarModeKeyboard);
    textView_->becomeFirstResponder();
  }
}

void UIInputToolbar::textViewDidTouched() {
  // Skipped when already in keyboard mode, so repeated taps while typing do not start the move
  // again.
  if (mode_ != UIInputToolbarModeKeyboard) setMode(UIInputToolbarModeKeyboard);
}

void UIInputToolbar::keyboardWillShow(const fnd::Notification& notification) {
  const QRectF end = notification.userInfo().value(ui::KeyboardFrameEndUserInfoKey).toRectF();
  // Has to be set before setMode, because adjustViewsFrame takes the keyboard's height from this
  // field. The rectangle is converted from window coordinates to the bar's own.
  inputHeight_ = convertRectToView(ui::Rect::fromQt(end), nullptr).height();
  setMode(UIInputToolbarModeKeyboard);
}

void UIInputToolbar::keyboardWillHide(const fnd::Notification&) {
  // In the other modes the keyboard is leaving to make room for a page or the talk button, and
  // that mode has to stay.
  if (mode_ == UIInputToolbarModeKeyboard) setMode(UIInputToolbarModeNone);
}

void UIInputToolbar::emotionWithString(const QString& token) {
  const auto& inner = textView_->internalTextView();
  // The page's delete key arrives as the token "del"; any other token is inserted as text.
  if (token == u"del") {
    textView_->expandDeleteBackwardWithTextView(*inner);
  } else {
    inner->insertText(token);
  }
}

void UIInputToolbar::emotionWithPackage(const QString& packageId, int index) {
  if (auto d = delegate()) d->didSendExpressionWithPackage(packageId, index);
}

void UIInputToolbar::emotionDidSend() {
  // Sends without asking inputToolbarShouldReturn, and the field is not cleared here.
  if (auto d = delegate()) d->didSendText(textView_->text());
}

bool UIInputToolbar::expandingTextViewShouldBeginEditing(UIExpandingTextView&) {
  const auto d = delegate();
  // With no delegate the answer is yes, as for the other questions passed on below.
  return !d || d->inputToolbarShouldBeginEditing(*this);
}

bool UIInputToolbar::expandingTextViewShouldEndEditing(UIExpandingTextView&) {
  const auto d = delegate();
  return !d || d->inputToolbarShouldEndEditing(*this);
}

void UIInputToolbar::expandingTextViewDidBeginEditing(UIExpandingTextView&) {
  if (auto d = delegate()) d->inputToolbarDidBeginEditing(*this);
}

void UIInputToolbar::expandingTextViewDidEndEditing(UIExpandingTextView&) {
  if (auto d = delegate()) d->inputToolbarDidEndEditing(*this);
}

bool UIInputToolbar::expandingTextViewShouldChangeTextInRange(UIExpandingTextView&, const fnd::Range& range,
                                                              const QString& text) {
  const auto d = delegate();
  return !d || d->inputToolbarShouldChangeTextInRange(*this, range, text);
}

void UIInputToolbar::expandingTextViewDidChange(UIExpandingTextView&) {
  if (auto d = delegate()) d->inputToolbarViewDidChange(*this);
}

// Runs before the text view resizes, so its frame still has the old height. Growing from 36 to 53
// gives d = -17: the bar's top moves up 17 and its height goes from 46 to 63, so its bottom edge
// stays put. Differences under 10 points are ignored.
void UIInputToolbar::expandingTextViewWillChangeHeight(UIExpandingTextView&, double height) {
  const double d = textView_->frame().height() - height;
  if (std::abs(d) < 10) return;
  const ui::Rect f = frame();
  setFrame({f.minX(), f.minY() + d, f.width(), f.height() - d});
  if (std::trunc(d) != 0) {
    // The total includes what is open below: a 63 point bar over a 216 point panel reports 279.
    if (auto del = delegate()) del->inputToolbarHeightForInputTool(*this, frame().height() + inputHeight_);
  }
}

void UIInputToolbar::expandingTextViewDidChangeSelection(UIExpandingTextView&) {
  if (auto d = delegate()) d->inputToolbarViewDidChangeSelection(*this);
}

// The text goes to the delegate before it is asked about the return, so a no does not hold the
// text back. No delegate and no opinion both count as yes.
std::optional<bool> UIInputToolbar::expandingTextViewShouldReturn(UIExpandingTextView&) {
  const auto d = delegate();
  if (d) d->didSendText(textView_->text());
  if (!d) return true;
  return d->inputToolbarShouldReturn(*this).value_or(true);
}

void UIInputToolbar::plusOperationView(KRPlusOperationView&, const QString& key) {
  const auto d = delegate();
  // Checked before the analytics event, so taps that no owner takes are not counted.
  if (!d || !d->takesPlusOperations()) return;
  clients::AnalyticsClient::shared().event(QStringLiteral("4_inputbar_plus_button_clicked"), key);
  d->inputToolbarPlusOperationViewPressButtonWithKey(*this, key);
}
