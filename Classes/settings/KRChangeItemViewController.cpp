#include "Classes/settings/KRChangeItemViewController.h"

#include "Classes/shell/helpers/KRToast.h"
#include "Classes/shell/widgets/KRTextView.h"

#include "Platform/Foundation/DispatchQueue.h"
#include "Platform/Foundation/Localization.h"
#include "Platform/UI/Controllers/NavigationController.h"
#include "Platform/UI/Views/Label.h"
#include "Platform/UI/Views/Screen.h"

namespace {

const QString kSenderKey = QStringLiteral("senderIdentifer");
const QString kOldKey = QStringLiteral("oldString");
const QString kReturnKey = QStringLiteral("returnString");
constexpr double kNavigationBottom = 64;
constexpr double kCounterSide = 40;
constexpr double kFinishDelay = 0.05;

}  // namespace

KRChangeItemViewController::KRChangeItemViewController(const QString& senderIdentifer, const QString& oldString,
                                                       const QString& pageTitle, const QString& placeholder,
                                                       int maxLength)
    : oldString_(oldString), pageTitle_(pageTitle), placeholder_(placeholder), maxLength_(maxLength) {
  info_.insert(kSenderKey, senderIdentifer);
  if (!oldString.isNull()) info_.insert(kOldKey, oldString);
}

void KRChangeItemViewController::viewDidLoad() {
  KRSecondTableViewController::viewDidLoad();
  setTitle(fnd::Localization::localizedString(pageTitle_));
  view()->setBackgroundColor(ui::Color(0.94, 0.94, 0.96));
  setAutomaticallyAdjustsScrollViewInsets(false);
  layoutTextView();
}

void KRChangeItemViewController::viewDidAppear(bool animated) {
  KRSecondTableViewController::viewDidAppear(animated);
  textView_->becomeFirstResponder();
}

void KRChangeItemViewController::layoutTextView() {
  const ui::Rect screen = ui::Screen::mainScreen().bounds();
  const double height = (screen.height() - kNavigationBottom - kKeyboardHeight) / 2;
  textView_ = std::make_shared<KRTextView>(ui::Rect(0, kNavigationBottom, screen.width(), height));
  textView_->setFont(ui::Font::systemFontOfSize(16));
  textView_->setTextColor(ui::Color::darkGray());
  textView_->setBackgroundColor(ui::Color::white());
  textView_->setTextAlignment(ui::TextAlignment::Left);
  textView_->setScrollEnabled(false);
  textView_->setAutocorrectionType(ui::TextAutocorrectionType::No);
  textView_->setReturnKeyType(ui::ReturnKeyType::Done);
  textView_->setPlaceholder(placeholder_);
  textView_->setDelegate(std::dynamic_pointer_cast<ui::TextViewDelegate>(sharedController()));
  view()->addSubview(textView_);

  wordsCountLabel_ = std::make_shared<ui::Label>(ui::Rect(0, 0, kCounterSide, kCounterSide));
  wordsCountLabel_->setTextAlignment(ui::TextAlignment::Center);
  wordsCountLabel_->setTextColor(ui::Color::gray());
  wordsCountLabel_->setBackgroundColor(ui::Color::clear());
  wordsCountLabel_->setText(QString::number(maxLength_));
  wordsCountLabel_->setCenter(ui::Point(textView_->frame().width() - kCounterSide / 2, height - kCounterSide / 2));
  textView_->addSubview(wordsCountLabel_);

  if (!oldString_.isEmpty()) {
    textView_->setText(oldString_);
    updateCounter();
  }
  textView_->becomeFirstResponder();
}

void KRChangeItemViewController::updateCounter() {
  const qsizetype left = maxLength_ - textView_->text().size();
  wordsCountLabel_->setText(QString::number(left));
  wordsCountLabel_->setTextColor(left < 1 ? ui::Color::red() : ui::Color::gray());
}

void KRChangeItemViewController::textViewDidChange(ui::TextView&) {
  textView_->textChanged();
  // Composition can bring in more than a keystroke; the editor never holds more than the overrun allows.
  const qsizetype most = maxLength_ + kOverrun;
  if (textView_->text().size() >= most) {
    const QString cut = textView_->text().left(most);
    if (cut != textView_->text()) textView_->setText(cut);
  }
  updateCounter();
}

bool KRChangeItemViewController::shouldChangeTextInRange(ui::TextView& textView, const fnd::Range& range,
                                                         const QString& text) {
  if (text == QLatin1String("\n")) {
    if (textView.text().size() > maxLength_) {
      KRToast::showErrorWithString(QStringLiteral("超过字数限制!"));
    } else {
      std::weak_ptr<ui::ViewController> weak = sharedController();
      fnd::DispatchQueue::mainQueue()->after(kFinishDelay, weak, [weak] {
        if (const auto me = std::static_pointer_cast<KRChangeItemViewController>(weak.lock())) {
          me->popViewControllerAfterReturnKeyFired();
        }
      });
    }
    return false;
  }
  const qsizetype resulting = textView.text().size() - range.length + text.size();
  if (resulting > maxLength_ + kOverrun) return false;
  textView_->textChanged();
  return true;
}

void KRChangeItemViewController::textViewDidEndEditing(ui::TextView&) { textView_->textChanged(); }

void KRChangeItemViewController::popViewControllerAfterReturnKeyFired() {
  const QString text = textView_->text();
  // White space alone is no text either (a nickname of spaces shows as nothing).
  if (text.trimmed().isEmpty()) return;
  textView_->resignFirstResponder();
  // An unchanged text writes nothing, so there is nothing to check against the partner's.
  if (!finishCheck_ || text == oldString_) {
    finish(text);
    return;
  }
  const std::weak_ptr<KRChangeItemViewController> weak =
      std::static_pointer_cast<KRChangeItemViewController>(sharedController());
  finishCheck_(text, [weak, text] {
    if (const auto self = weak.lock()) self->finish(text);
  });
}

void KRChangeItemViewController::finish(const QString& text) {
  info_.insert(kReturnKey, text);
  const auto target = delegate();
  if (!target) return;
  target->changeItemViewController(*this, info_);
  if (const auto nav = navigationController()) nav->popViewControllerAnimated(true);
}
