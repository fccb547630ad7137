/*
 * Builds the two cells in which a date invitation is filled in: a grid of themes, and a card with
 * time, place and remark. The cells must come from create, since building them needs the shared
 * pointer that a constructor does not have yet. Setters store a value and ask for a layout, and
 * the layout writes it into the views. What the user enters flows back through the handlers into
 * theme_, address_ and remark_, while flagObserver_ hears when editing or time picking starts and
 * stops.
 */
#include "Classes/chat/dates/KRChatDatingCells.h"

#include "Classes/shell/helpers/KRToast.h"
#include "Classes/shell/helpers/NSDate+Extension.h"
#include "Classes/shell/helpers/UIView+Extension.h"
#include "Classes/shell/services/KRSkinManager.h"

#include "Platform/Foundation/Clock.h"
#include "Platform/UI/Input/Keyboard.h"
#include "Platform/UI/Views/Screen.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kCellInset = 5;
constexpr double kThemeBackgroundHeight = 312.5;
constexpr double kThemeHeadHeight = 37;
constexpr double kTimeBackgroundHeight = 175.5;
constexpr double kRowLeft = 11;
constexpr double kRowGap = 12;
constexpr double kLabelHeight = 15;
constexpr double kValueHeight = 30;
constexpr double kRemarkHeight = 60;
// What the system says of a text over its length, here of the place.
const QString kOverLimit = QStringLiteral("超过字数限制!");

// Theme codes by button position: 1 to 11, then "其他" (0) last.
constexpr int kCodes[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 0};
// The button pictures by position (1 to 12).
const char* const kImages[12] = {"date_icon_1_normal", "date_icon_2_normal",  "date_icon_3_normal",
                                 "date_icon_4_normal", "date_icon_5_normal",  "date_icon_6_normal",
                                 "date_icon_7_normal", "date_icon_8_normal",  "date_icon_9_normal",
                                 "date_icon_10_normal", "date_icon_11_normal", "date_icon_12_normal"};

// The cells take their width from the main screen and not from their own bounds, so they fit a
// table as wide as the screen.
double screenWidth() { return ui::Screen::mainScreen().bounds().size.width; }

std::shared_ptr<ui::Label> makeLabel(const QString& text) {
  auto label = std::make_shared<ui::Label>();
  label->setText(text);
  label->setFont(ui::Font::systemFontOfSize(14));
  label->setTextColor(ui::Color::black());
  return label;
}

// Cuts to `limit` UTF-16 units without splitting a surrogate pair.
QString cut(const QString& text, int limit) {
  // Lengths are counted in UTF-16 units, so most emoji count as two. With a limit of 15 and a pair
  // lying on units 15 and 16, the cut keeps 14.
  if (text.size() <= limit) return text;
  qsizetype end = limit;
  if (end > 0 && text.at(end - 1).isHighSurrogate()) --end;
  return text.left(end);
}

}  // namespace

// ---- Theme button ----

KRDatingThemeButton::KRDatingThemeButton() : ui::Button(ui::ButtonType::Custom) {}

// Buttons must be made here: setButtonFrame and layoutSubviews use checkImageView_ without testing
// it, and the constructor leaves it empty.
std::shared_ptr<KRDatingThemeButton> KRDatingThemeButton::create() {
  auto button = std::make_shared<KRDatingThemeButton>();
  button->checkImageView_ = std::make_shared<ui::ImageView>(ui::Image::named(QStringLiteral("date_icon_selected")));
  button->checkImageView_->setAlpha(0);
  button->addSubview(button->checkImageView_);
  return button;
}

// Only records the choice; the check mark appears or goes at the next layout.
void KRDatingThemeButton::setShouldShowCheckImageView(bool on) {
  shouldShowCheckImageView_ = on;
  setNeedsLayout();
}

// The check mark goes to the top right corner: in a frame 60 wide, a mark 16 wide starts at 44. A
// missing picture gives it an empty frame.
void KRDatingThemeButton::setButtonFrame(const ui::Rect& frame, const QString& imageName, const QString& title,
                                         const ui::Color& color) {
  setFrame(frame);
  setImage(ui::Image::named(imageName), ui::ControlStateNormal);
  setTitle(title, ui::ControlStateNormal);
  setTitleColor(color, ui::ControlStateNormal);
  titleLabel()->setFont(ui::Font::systemFontOfSize(12));
  titleLabel()->setTextAlignment(ui::TextAlignment::Center);
  const auto check = checkImageView_->image();
  const ui::Size size = check ? check->size() : ui::Size{};
  checkImageView_->setFrame({frame.width() - size.width, 0, size.width, size.height});
  setNeedsLayout();
}

void KRDatingThemeButton::layoutSubviews() {
  // The base layout runs first so that the frames set below have the last word.
  ui::Button::layoutSubviews();
  const ui::Rect b = bounds();
  const auto image = currentImage();
  const ui::Size size = image ? image->size() : ui::Size{};
  // The picture is centred in what the title band leaves free. In a button exactly as tall as the
  // picture plus kTitleBand, its top is therefore 0.
  imageView()->setFrame({(b.width() - size.width) / 2, (b.height() - kTitleBand) / 2 - size.height / 2, size.width,
                         size.height});
  const double titleTop = imageView()->frame().maxY() + 5;
  // The title's band under the picture, in a box as high as its font's line on the band's middle.
  const double band = std::max(0.0, b.height() - titleTop + 5);
  const double titleHeight = std::max(band, std::ceil(titleLabel()->font().lineHeight()));
  titleLabel()->setFrame({0, titleTop + (band - titleHeight) / 2, b.width(), titleHeight});
  checkImageView_->setAlpha(shouldShowCheckImageView_ ? 1 : 0);
  // The mark overlaps the picture's corner and would be hidden if the picture were drawn after it.
  bringSubviewToFront(checkImageView_);
}

// ---- Theme cell ----

KRChatDatingThemeCell::KRChatDatingThemeCell(const QString& reuseIdentifier)
    : ui::TableViewCell(ui::TableViewCellStyle::Default, reuseIdentifier) {}

// build asks for sharedView(), so it runs only once a shared pointer owns the cell.
std::shared_ptr<KRChatDatingThemeCell> KRChatDatingThemeCell::create(const QString& reuseIdentifier) {
  auto cell = std::make_shared<KRChatDatingThemeCell>(reuseIdentifier);
  cell->build();
  return cell;
}

// Answers -1 outside the grid, because 0 is a real code: position 0 gives 1, position 11 gives 0
// and position 12 gives -1.
int KRChatDatingThemeCell::codeAt(int position) { return position >= 0 && position < 12 ? kCodes[position] : -1; }

// In button order, side by side with kCodes and kImages: a theme added or moved here must be added
// or moved in both, and the counts of 12 must follow.
const QStringList& KRChatDatingThemeCell::titles() {
  static const QStringList kTitles{QStringLiteral("吃饭"), QStringLiteral("电影"), QStringLiteral("运动"),
                                   QStringLiteral("购物"), QStringLiteral("旅游"), QStringLiteral("下厨"),
                                   QStringLiteral("出游"), QStringLiteral("K歌"),  QStringLiteral("展览"),
                                   QStringLiteral("自习"), QStringLiteral("羞羞"), QStringLiteral("其他")};
  return kTitles;
}

void KRChatDatingThemeCell::build() {
  setBackgroundColor(ui::Color::clear());
  contentView()->setBackgroundColor(ui::Color::clear());
  background_ = std::make_shared<ui::View>();
  background_->setBackgroundColor(ui::Color::white());
  background_->layer()->setCornerRadius(6);
  background_->setClipsToBounds(true);
  contentView()->addSubview(background_);
  headImageView_ = std::make_shared<ui::ImageView>(
      KRSkinManager::shareInstance()->loadGenderImageWithName(QStringLiteral("common_bg_waves")));
  background_->addSubview(headImageView_);
  titleLabel_ = makeLabel(QStringLiteral("约会主题"));
  titleLabel_->setTextAlignment(ui::TextAlignment::Center);
  background_->addSubview(titleLabel_);
  buttonsView_ = std::make_shared<ui::View>();
  background_->addSubview(buttonsView_);
  // The buttons belong to the cell and hold these handlers, so a strong pointer would make a cycle
  // and neither would be freed. The button's own pointer is weak for the same reason.
  const std::weak_ptr<KRChatDatingThemeCell> weak = std::static_pointer_cast<KRChatDatingThemeCell>(sharedView());
  for (int position = 0; position < 12; ++position) {
    auto button = KRDatingThemeButton::create();
    // The tag carries the theme code and not the position: the first button has kTagBase + 1, the
    // last kTagBase + 0. Selection and taps both subtract kTagBase to get the code back.
    button->setTag(kTagBase + kCodes[position]);
    const std::weak_ptr<KRDatingThemeButton> weakButton = button;
    button->addTarget(weak, [weak, weakButton](ui::Control&) {
      const auto cell = weak.lock();
      const auto tapped = weakButton.lock();
      if (cell && tapped) cell->buttonClicked(*tapped);
    }, ui::ControlEventTouchUpInside);
    buttonsView_->addSubview(button);
    buttons_.push_back(std::move(button));
  }
}

// The text is not read here; rebuildSelection does that in the layout this asks for.
void KRChatDatingThemeCell::setTheme(const QString& theme) {
  theme_ = theme;
  setNeedsLayout();
}

// Derives the selection and the check marks from theme_. For " 3,3,x,0,20" the result is 3 and 0:
// the repeat is dropped, x is not a number and 20 has no button. theme_ itself keeps its text
// until the next tap.
void KRChatDatingThemeCell::rebuildSelection() {
  selectedThemes_.clear();
  for (const QString& part : theme_.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
    bool ok = false;
    const int code = part.trimmed().toInt(&ok);
    // Only codes that have a button can be shown and taken back.
    if (!ok || std::find(std::begin(kCodes), std::end(kCodes), code) == std::end(kCodes)) continue;
    // Written back from the number, so that "03" and "3" count as one theme and match the code
    // made from a button's tag.
    const QString text = QString::number(code);
    if (!selectedThemes_.contains(text)) selectedThemes_.append(text);
  }
  for (const auto& button : buttons_) {
    button->setShouldShowCheckImageView(selectedThemes_.contains(QString::number(button->tag() - kTagBase)));
  }
}

// The check mark decides whether a tap adds or removes, so marks and selectedThemes_ must change
// together, as they do here and in rebuildSelection.
void KRChatDatingThemeCell::buttonClicked(KRDatingThemeButton& button) {
  const QString code = QString::number(button.tag() - kTagBase);
  if (button.shouldShowCheckImageView()) {
    button.setShouldShowCheckImageView(false);
    selectedThemes_.removeAll(code);
  } else if (selectedThemes_.size() < kMaxThemes) {
    button.setShouldShowCheckImageView(true);
    selectedThemes_.append(code);
  } else {
    auto alert = std::make_shared<ui::AlertView>(QStringLiteral("提示"),
                                                 QStringLiteral("最多只能选%1项哦!").arg(kMaxThemes),
                                                 QStringLiteral("好的"));
    UIView_Extension::showWithCompletionHandler(alert, {});
    // Leaves before theme_ is written and before anyone is notified, since nothing changed.
    return;
  }
  // Themes are joined in the order they were tapped: 4 and then 1 gives "4,1", and taking back the
  // last one leaves an empty text. This comes before the notification so that a listener reading
  // the theme gets the new one.
  theme_ = selectedThemes_.join(QLatin1Char(','));
  fnd::NotificationCenter::defaultCenter().postNotificationName(kKRDatingRemoveAllObserverNotification);
}

void KRChatDatingThemeCell::layoutSubviews() {
  ui::TableViewCell::layoutSubviews();
  const double width = screenWidth() - 2 * kCellInset;
  background_->setFrame({kCellInset, kCellInset, width, kThemeBackgroundHeight});
  headImageView_->setFrame({0, 0, width, kThemeHeadHeight});
  titleLabel_->setFrame({0, 0, width, kThemeHeadHeight});
  const double top = titleLabel_->frame().maxY() + 25;
  const double viewWidth = width - 50;
  // The head is 37 high, so 312.5 - 37 - 50 leaves 225.5. The grid starts 25 below the head and
  // ends 25 above the card's edge.
  const double viewHeight = kThemeBackgroundHeight - headImageView_->frame().maxY() - 50;
  buttonsView_->setFrame({25, top, viewWidth, viewHeight});
  const auto first = ui::Image::named(QStringLiteral("date_icon_1_normal"));
  // Every button is sized by the first picture; if that is missing, 50 by 50 keeps the grid in
  // shape.
  const ui::Size image = first ? first->size() : ui::Size{50, 50};
  const double bw = image.width;
  const double bh = image.height + KRDatingThemeButton::kTitleBand;
  // Four columns share three gaps. On a screen 350 wide the card is 340 and the grid 290, so
  // pictures 50 wide leave gaps of 30, and position 5 (second row, second column) starts at 80.
  const double gap = (viewWidth - 4 * bw) / 3;
  // Three rows fill the height exactly: with buttons 70 high the step is 70 + (225.5 - 210) / 2 =
  // 77.75, and the third row ends at 225.5.
  const double rowStep = bh + (viewHeight - 3 * bh) / 2;
  for (int position = 0; position < 12; ++position) {
    buttons_[std::size_t(position)]->setButtonFrame(
        {(bw + gap) * (position % 4), rowStep * (position / 4), bw, bh},
        QString::fromLatin1(kImages[position]), titles()[position], ui::Color::black());
  }
  // Safe to repeat at each layout because a tap has already written its change into theme_; were
  // that left out, the next layout would undo the tap.
  rebuildSelection();
}

// ---- Time and place cell ----

KRChatDatingTimePlaceCell::KRChatDatingTimePlaceCell(const QString& reuseIdentifier)
    : ui::TableViewCell(ui::TableViewCellStyle::Default, reuseIdentifier) {}

// The registrations made in build live in the notification center and not in the cell, so they
// have to be taken back here.
KRChatDatingTimePlaceCell::~KRChatDatingTimePlaceCell() {
  auto& center = fnd::NotificationCenter::defaultCenter();
  for (const auto id : observers_) center.removeObserver(id);
}

std::shared_ptr<KRChatDatingTimePlaceCell> KRChatDatingTimePlaceCell::create(const QString& reuseIdentifier) {
  auto cell = std::make_shared<KRChatDatingTimePlaceCell>(reuseIdentifier);
  cell->build();
  return cell;
}

// Makes the views once and wires them up; their frames and stored values come later, in
// layoutSubviews. Handlers and delegates hold the cell weakly because the cell owns the views that
// keep them.
void KRChatDatingTimePlaceCell::build() {
  setBackgroundColor(ui::Color::clear());
  contentView()->setBackgroundColor(ui::Color::clear());
  background_ = std::make_shared<ui::View>();
  background_->setBackgroundColor(ui::Color::white());
  background_->layer()->setCornerRadius(10);
  background_->setClipsToBounds(true);
  contentView()->addSubview(background_);
  timeLabel_ = makeLabel(QStringLiteral("时间"));
  placeLabel_ = makeLabel(QStringLiteral("地点"));
  remarkLabel_ = makeLabel(QStringLiteral("对 Ta 说"));
  line1_ = std::make_shared<ui::View>();
  line2_ = std::make_shared<ui::View>();
  for (const auto& line : {line1_, line2_}) line->setBackgroundColor(ui::Color::colorWithWhite(0.95));

  const std::weak_ptr<KRChatDatingTimePlaceCell> weak =
      std::static_pointer_cast<KRChatDatingTimePlaceCell>(sharedView());
  // The time is a button that looks like a value: its title shows the time, and its selected state
  // says whether the picker is wanted.
  timeValue_ = ui::Button::buttonWithType(ui::ButtonType::Custom);
  timeValue_->titleLabel()->setFont(ui::Font::systemFontOfSize(12));
  timeValue_->titleLabel()->setTextAlignment(ui::TextAlignment::Right);
  timeValue_->setContentHorizontalAlignment(ui::ControlContentHorizontalAlignment::Right);
  timeValue_->setTitleColor(ui::Color::black(), ui::ControlStateNormal);
  timeValue_->addTarget(weak, [weak](ui::Control& sender) {
    if (const auto cell = weak.lock()) cell->handleDatePickerView(static_cast<ui::Button&>(sender));
  }, ui::ControlEventTouchUpInside);

  addressTextField_ = std::make_shared<ui::TextField>();
  addressTextField_->setFont(ui::Font::systemFontOfSize(12));
  addressTextField_->setTextAlignment(ui::TextAlignment::Right);
  addressTextField_->setReturnKeyType(ui::ReturnKeyType::Done);
  addressTextField_->setPlaceholder(QStringLiteral("15字以内"));
  addressTextField_->setDelegate(std::weak_ptr<ui::TextFieldDelegate>(
      std::static_pointer_cast<KRChatDatingTimePlaceCell>(sharedView())));

  remarkTextView_ = std::make_shared<KRTextView>();
  remarkTextView_->setFont(ui::Font::systemFontOfSize(12));
  remarkTextView_->setTextColor(ui::Color::darkGray());
  remarkTextView_->setBackgroundColor(ui::Color::clear());
  remarkTextView_->setScrollEnabled(false);
  remarkTextView_->setReturnKeyType(ui::ReturnKeyType::Done);
  remarkTextView_->setAutocorrectionType(ui::TextAutocorrectionType::No);
  remarkTextView_->setPlaceholder(kRemarkPlaceholder);
  remarkTextView_->setDelegate(std::weak_ptr<ui::TextViewDelegate>(
      std::static_pointer_cast<KRChatDatingTimePlaceCell>(sharedView())));

  for (const ui::View::Ptr& v : {ui::View::Ptr(timeLabel_), ui::View::Ptr(timeValue_), line1_,
                                 ui::View::Ptr(placeLabel_), ui::View::Ptr(addressTextField_), line2_,
                                 ui::View::Ptr(remarkLabel_), ui::View::Ptr(remarkTextView_)}) {
    background_->addSubview(v);
  }

  auto& center = fnd::NotificationCenter::defaultCenter();
  // Passed along as the sender to listen to, so that typing in another text field does not reach
  // this cell.
  const std::shared_ptr<void> field = addressTextField_;
  observers_.push_back(center.addObserver(ui::TextFieldTextDidChangeNotification, [weak](const fnd::Notification&) {
    if (const auto cell = weak.lock()) cell->addressTextChanged();
  }, field));
  const std::shared_ptr<void> remark = remarkTextView_;
  observers_.push_back(center.addObserver(ui::TextViewTextDidChangeNotification, [weak](const fnd::Notification&) {
    if (const auto cell = weak.lock()) cell->remarkTextChanged();
  }, remark));
}

// Without a value the layout shows a default time about an hour ahead.
void KRChatDatingTimePlaceCell::setDating_time(const std::optional<double>& seconds) {
  datingTime_ = seconds;
  setNeedsLayout();
}

void KRChatDatingTimePlaceCell::showTime(double seconds) {
  timeValue_->setTitle(NSDate_Extension::getDateStringFromDateTimestamp(seconds), ui::ControlStateNormal);
}

// A quiet change updates the flag without calling the observer, so the observer's owner can set a
// flag without hearing its own change.
void KRChatDatingTimePlaceCell::tell(Flag flag, bool value, bool quietly) {
  if (!quietly && flagObserver_) flagObserver_(flag, value);
}

// Setting the value it already has does nothing, so the observer hears changes only. The two
// editing flags below follow the same rule.
void KRChatDatingTimePlaceCell::setTimeValueChanged(bool on, bool quietly) {
  if (timeValueChanged_ == on) return;
  timeValueChanged_ = on;
  tell(Flag::TimeValueChanged, on, quietly);
}

void KRChatDatingTimePlaceCell::setIsAddressEditing(bool on, bool quietly) {
  if (isAddressEditing_ == on) return;
  isAddressEditing_ = on;
  tell(Flag::AddressEditing, on, quietly);
}

void KRChatDatingTimePlaceCell::setIsRemarkEditing(bool on, bool quietly) {
  if (isRemarkEditing_ == on) return;
  isRemarkEditing_ = on;
  tell(Flag::RemarkEditing, on, quietly);
}

// Each tap flips the button, so the first asks for the picker and the second puts it away.
void KRChatDatingTimePlaceCell::handleDatePickerView(ui::Button& button) {
  button.setSelected(!button.isSelected());
  setTimeValueChanged(button.isSelected());
}

// Marked text is input not yet committed, such as pinyin before a character is chosen. It counts
// only while the Chinese keyboard is active; marked text from another keyboard is held to the
// limit at once.
bool KRChatDatingTimePlaceCell::isComposing(const std::optional<fnd::Range>& marked) {
  return ui::Keyboard::shared().inputLanguage() == QStringLiteral("zh-Hans") && marked.has_value();
}

void KRChatDatingTimePlaceCell::textFieldDidBeginEditing(ui::TextField&) { setIsAddressEditing(true); }

// Takes the text only. The editing flag is lowered by the Return key or through its setter, not by
// the end of editing.
void KRChatDatingTimePlaceCell::textFieldDidEndEditing(ui::TextField& textField) { address_ = textField.text(); }

// The flag goes down before the keyboard is dismissed, so the observer hears of it first. The
// false answer keeps Return from having any further effect.
bool KRChatDatingTimePlaceCell::textFieldShouldReturn(ui::TextField& textField) {
  setIsAddressEditing(false);
  textField.resignFirstResponder();
  address_ = textField.text();
  return false;
}

bool KRChatDatingTimePlaceCell::shouldChangeCharactersInRange(ui::TextField& textField, const fnd::Range& range,
                                                              const QString& string) {
  // A Chinese input method composes past the limit; the text is cut once it is committed.
  if (ui::Keyboard::shared().inputLanguage() == QStringLiteral("zh-Hans")) return true;
  // The length after the edit is old minus replaced plus new: putting 2 characters in place of 3
  // in a text of 15 gives 14. Exactly kAddressLimit is still allowed. Longer input is refused
  // whole, not shortened to fit.
  if (textField.text().size() - qsizetype(range.length) + string.size() < kAddressLimit + 1) return true;
  // The placeholder that named the limit is gone once there is text: a refused character says why.
  KRToast::showErrorWithString(kOverLimit);
  return false;
}

// Catches what the check before the edit lets through, such as committed Chinese text. While text
// is still being composed address_ may run over the limit; the change that commits it brings it
// back.
void KRChatDatingTimePlaceCell::addressTextChanged() {
  if (!isComposing(addressTextField_->markedTextRange()) && addressTextField_->text().size() > kAddressLimit) {
    addressTextField_->setText(cut(addressTextField_->text(), kAddressLimit));
    KRToast::showErrorWithString(kOverLimit);
  }
  // Read back from the field after the cut, so the stored place is the one shown.
  address_ = addressTextField_->text();
}

void KRChatDatingTimePlaceCell::textViewDidBeginEditing(ui::TextView& textView) {
  setIsRemarkEditing(true);
  if (!textView.isFirstResponder()) textView.becomeFirstResponder();
}

void KRChatDatingTimePlaceCell::textViewDidEndEditing(ui::TextView& textView) {
  remark_ = textView.text();
  remarkTextView_->textChanged();
}

bool KRChatDatingTimePlaceCell::shouldChangeTextInRange(ui::TextView& textView, const fnd::Range& range,
                                                        const QString& text) {
  // The Return key arrives as a lone line break and is taken as Done. A pasted text that has line
  // breaks among other characters is not caught here and goes on to the length check.
  if (text == QStringLiteral("\n")) {
    setIsRemarkEditing(false);
    textView.resignFirstResponder();
    return false;
  }
  if (ui::Keyboard::shared().inputLanguage() == QStringLiteral("zh-Hans")) return true;
  // The same sum as for the place, but a remark that is too long is refused without a message.
  return textView.text().size() - qsizetype(range.length) + text.size() <= kRemarkLimit;
}

// Stores the text without cutting it; the limit is applied in remarkTextChanged, which hears of
// the change through the notification.
void KRChatDatingTimePlaceCell::textViewDidChange(ui::TextView& textView) {
  remark_ = textView.text();
  remarkTextView_->textChanged();
}

void KRChatDatingTimePlaceCell::remarkTextChanged() {
  // Cutting during composition would break the word being typed, so the limit waits until no text
  // is marked.
  if (!isComposing(remarkTextView_->markedTextRange()) && remarkTextView_->text().size() > kRemarkLimit) {
    remarkTextView_->setText(cut(remarkTextView_->text(), kRemarkLimit));
  }
  remark_ = remarkTextView_->text();
  remarkTextView_->textChanged();
}

void KRChatDatingTimePlaceCell::layoutSubviews() {
  ui::TableViewCell::layoutSubviews();
  const double width = screenWidth() - 2 * kCellInset;
  background_->setFrame({kCellInset, kCellInset, width, kTimeBackgroundHeight});
  const double valueLeft = kRowLeft + 70;
  const double valueWidth = width - valueLeft - kRowLeft;
  // A label is as tall as a line of its font, centred on its row: a 15-point one cut its glyphs' feet, and the
  // remark view under "对 Ta 说" drew over them.
  const double labelHeight = std::max(kLabelHeight, std::ceil(timeLabel_->font().lineHeight()));
  // Places one label and its value on a common middle line and answers the bottom of the 15-point
  // row, whatever the views' real heights. For y = 15 the value runs from 7.5 to 37.5 and the
  // answer is 30, which puts the first line at 42 and the next row at 55.
  const auto row = [&](const std::shared_ptr<ui::Label>& label, const ui::View::Ptr& value, double y) {
    label->setFrame({kRowLeft, y + kLabelHeight / 2 - labelHeight / 2, 70, labelHeight});
    if (value) value->setFrame({valueLeft, y + kLabelHeight / 2 - kValueHeight / 2, valueWidth, kValueHeight});
    return y + kLabelHeight;
  };
  double y = row(timeLabel_, timeValue_, 15);
  line1_->setFrame({kRowLeft, y + kRowGap, width - 2 * kRowLeft, 1});
  y = row(placeLabel_, addressTextField_, line1_->frame().maxY() + kRowGap);
  line2_->setFrame({kRowLeft, y + kRowGap, width - 2 * kRowLeft, 1});
  row(remarkLabel_, nullptr, line2_->frame().maxY() + kRowGap);
  // Hangs from the label's real bottom, so a taller font moves it down. With a label 17 high it
  // runs from 113 to 173, just inside the card's 175.5.
  remarkTextView_->setFrame({kRowLeft, remarkLabel_->frame().maxY() + 2, width - 2 * kRowLeft, kRemarkHeight});

  // The default is kept as the number shown, so sending it needs no reading back of the text.
  shownTime_ = datingTime_ ? *datingTime_ : std::floor((fnd::Clock::now() + 3600) / 60) * 60;
  // The default is an hour ahead, cut to the full minute: at 10:07:42 it is 11:07:00. It is worked
  // out again at each layout until a time is set.
  showTime(shownTime_);
  // Layout runs many times, so the stored text only fills a field that is empty and not being
  // edited. Otherwise it could overwrite what the user is typing. The remark below follows the
  // same rule.
  if (!addressTextField_->isFirstResponder() && addressTextField_->text().isEmpty() && !address_.isEmpty()) {
    addressTextField_->setText(address_);
  }
  if (!remarkTextView_->isFirstResponder() && remarkTextView_->text().isEmpty() && !remark_.isEmpty()) {
    remarkTextView_->setText(remark_);
  }
  remarkTextView_->textChanged();
}
