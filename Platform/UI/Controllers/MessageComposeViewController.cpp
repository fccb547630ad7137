/*
 * Stands in for the system's message composer, with its outcomes taken from one process-wide
 * script. loadView() builds the controls, and refreshLabels() copies the stored recipients and
 * body into them, so both may be set before the view exists. A tap on cancel or send, or an answer
 * queued for viewDidAppear(), ends in finishWithResult(), which records the message and tells the
 * delegate. Handlers and the posted answer hold the controller weakly, so a composer that is gone
 * is skipped.
 */
#include "Platform/UI/Controllers/MessageComposeViewController.h"

#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/WeakGuard.h"
#include "Platform/UI/Controls/Button.h"
#include "Platform/UI/Input/TextField.h"
#include "Platform/UI/Views/Label.h"
#include "Platform/UI/Views/Screen.h"

#include <QRegularExpression>

#include <deque>

namespace ui {

namespace {

// State shared by all composers: outcomes set here outlive a single composer until resetForTests()
// puts the defaults back.
struct Script {
  // A phone with its SIM sends text messages; a test scripts one that cannot.
  bool canSend = true;
  MessageComposeResult sendOutcome = MessageComposeResult::Sent;
  std::deque<MessageComposeResult> queued;
  std::vector<MessageComposeViewController::Record> records;
};

Script& script() {
  static Script s;
  return s;
}

constexpr double kBarHeight = 64;
constexpr double kMargin = 10;
constexpr double kRecipientsCaptionWidth = 60;

// Runs of separators count as one and empty parts are dropped: "10, 20；30" gives three entries,
// and a text of blanks gives none.
QStringList splitRecipients(const QString& text) {
  static const QRegularExpression separators(QStringLiteral("[,;，；\\s]+"));
  return text.split(separators, Qt::SkipEmptyParts);
}

}  // namespace

bool MessageComposeViewController::canSendText() { return script().canSend; }
void MessageComposeViewController::setCanSendText(bool can) { script().canSend = can; }
void MessageComposeViewController::setSendOutcome(MessageComposeResult result) { script().sendOutcome = result; }
void MessageComposeViewController::queueAnswer(MessageComposeResult result) { script().queued.push_back(result); }
// Also empties the records, so entries reached through the reference from records() are no longer
// valid afterwards.
void MessageComposeViewController::resetForTests() { script() = Script{}; }
const std::vector<MessageComposeViewController::Record>& MessageComposeViewController::records() {
  return script().records;
}

void MessageComposeViewController::setBody(const QString& body) {
  body_ = body;
  refreshLabels();
}

// Once the view is loaded the field is the source, as typing does not update recipients_; before
// that the stored list answers.
QStringList MessageComposeViewController::recipients() const {
  return recipientsField_ ? splitRecipients(recipientsField_->text()) : recipients_;
}

void MessageComposeViewController::setRecipients(const QStringList& recipients) {
  recipients_ = recipients;
  refreshLabels();
}

void MessageComposeViewController::loadView() {
  const Rect bounds = Screen::mainScreen().bounds();
  auto root = std::make_shared<View>(bounds);
  root->setBackgroundColor(Color::white());
  const double w = bounds.width();

  cancelButton_ = std::make_shared<Button>(Rect(0, 20, 80, 44));
  cancelButton_->setTitle(QStringLiteral("取消"), ControlStateNormal);
  cancelButton_->setTitleColor(Color::blue(), ControlStateNormal);
  sendButton_ = std::make_shared<Button>(Rect(w - 80, 20, 80, 44));
  sendButton_->setTitle(QStringLiteral("发送"), ControlStateNormal);
  sendButton_->setTitleColor(Color::blue(), ControlStateNormal);
  sendButton_->setTitleColor(Color::lightGray(), ControlStateDisabled);
  // Needs a controller already owned by a shared_ptr. The buttons belong to the controller, so
  // strong captures would keep it alive through its own handlers.
  std::weak_ptr<MessageComposeViewController> weak =
      std::static_pointer_cast<MessageComposeViewController>(sharedController());
  cancelButton_->addTarget(
      [weak](Control&) {
        if (auto self = weak.lock()) self->finishWithResult(MessageComposeResult::Cancelled);
      },
      ControlEventTouchUpInside);
  sendButton_->addTarget(
      [weak](Control&) {
        // The outcome is read at the tap, so a test may change it while the composer is on screen.
        if (auto self = weak.lock()) self->finishWithResult(script().sendOutcome);
      },
      ControlEventTouchUpInside);

  recipientsLabel_ = std::make_shared<Label>(Rect(kMargin, kBarHeight, kRecipientsCaptionWidth, 30));
  recipientsLabel_->setFont(Font::systemFontOfSize(14));
  recipientsLabel_->setTextColor(Color::gray());
  recipientsLabel_->setText(QStringLiteral("收件人："));
  // On a screen 320 wide the field starts at 70 and is 240 wide, which leaves the margin of 10 on
  // the right.
  recipientsField_ = std::make_shared<TextField>(
      Rect(kMargin + kRecipientsCaptionWidth, kBarHeight, w - 2 * kMargin - kRecipientsCaptionWidth, 30));
  recipientsField_->setFont(Font::systemFontOfSize(14));
  recipientsField_->setKeyboardType(KeyboardType::PhonePad);
  recipientsField_->addTarget(
      [weak](Control&) {
        if (auto self = weak.lock()) self->refreshSendButton();
      },
      ControlEventEditingChanged);
  bodyLabel_ = std::make_shared<Label>(Rect(kMargin, kBarHeight + 40, w - 2 * kMargin, bounds.height() / 2));
  bodyLabel_->setFont(Font::systemFontOfSize(15));
  bodyLabel_->setNumberOfLines(0);
  bodyLabel_->setLineBreakMode(LineBreakMode::CharWrap);

  for (const View::Ptr& v : {View::Ptr(cancelButton_), View::Ptr(sendButton_), View::Ptr(recipientsLabel_),
                             View::Ptr(recipientsField_), View::Ptr(bodyLabel_)}) {
    root->addSubview(v);
  }
  setView(root);
  // Fills in what was set before loading and gives the send button its first enabled state.
  refreshLabels();
}

// Works at any time, since controls that do not exist yet are passed over. The ", " used for
// joining is split again by splitRecipients(), so entries without separators or blanks come back
// unchanged.
void MessageComposeViewController::refreshLabels() {
  if (recipientsField_) {
    recipientsField_->setText(recipients_.join(QStringLiteral(", ")));
  }
  if (bodyLabel_) {
    bodyLabel_->setText(body_);
  }
  refreshSendButton();
}

// A message goes to somebody: without a recipient send does nothing, as on a phone.
void MessageComposeViewController::refreshSendButton() {
  if (sendButton_) {
    sendButton_->setEnabled(!recipients().isEmpty());
  }
}

void MessageComposeViewController::viewDidAppear(bool animated) {
  ViewController::viewDidAppear(animated);
  // One composer takes at most one queued answer, even if it appears again, and a finished one
  // leaves the queue alone.
  if (answeredQueue_ || finished_ || script().queued.empty()) {
    return;
  }
  answeredQueue_ = true;
  const MessageComposeResult result = script().queued.front();
  // Taken off the queue before posting, so another composer that appears meanwhile gets the next
  // answer and not this one.
  script().queued.pop_front();
  std::weak_ptr<MessageComposeViewController> weak =
      std::static_pointer_cast<MessageComposeViewController>(sharedController());
  // Posted so that the delegate, which usually dismisses the composer, is not called from inside
  // viewDidAppear(). If the user finishes first, finishWithResult() ignores the late answer.
  fnd::RunLoop::main().post([weak, result] {
    if (auto self = weak.lock()) self->finishWithResult(result);
  });
}

void MessageComposeViewController::finishWithResult(MessageComposeResult result) {
  if (finished_) {
    return;
  }
  // Set before the delegate is called, so a further finish from within that call neither records
  // nor reports again.
  finished_ = true;
  // Recorded before the delegate hears of it, and also when there is no delegate. Cancelled and
  // failed messages are kept too, with the recipients as they stand in the field at this moment.
  script().records.push_back({recipients(), body_, result});
  if (auto d = delegate_.lock()) {
    d->didFinishWithResult(*this, result);
  }
}

}  // namespace ui
