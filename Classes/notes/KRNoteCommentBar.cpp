#include "Classes/notes/KRNoteCommentBar.h"

#include "Classes/shell/KRTextField.h"
#include "Platform/UI/Input/Keyboard.h"

#include <QRectF>

namespace {

KRCommentInputBar::Factory& factorySlot() {
  static KRCommentInputBar::Factory factory;
  return factory;
}

}  // namespace

void KRCommentInputBar::setFactory(Factory factory) { factorySlot() = std::move(factory); }

std::shared_ptr<KRCommentInputBar> KRCommentInputBar::make() {
  if (factorySlot()) {
    if (auto bar = factorySlot()()) return bar;
  }
  return KRNoteCommentBar::create();
}

std::shared_ptr<KRNoteCommentBar> KRNoteCommentBar::create() {
  auto bar = std::make_shared<KRNoteCommentBar>();
  bar->setUp();
  return bar;
}

KRNoteCommentBar::KRNoteCommentBar() = default;

KRNoteCommentBar::~KRNoteCommentBar() {
  for (const auto id : observers_) fnd::NotificationCenter::defaultCenter().removeObserver(id);
}

void KRNoteCommentBar::setUp() {
  setBackgroundColor(ui::Color::fromHex(0xF7F7F7));
  field_ = std::make_shared<KRTextField>();
  field_->setBackgroundColor(ui::Color::white());
  field_->layer()->setCornerRadius(5);
  field_->layer()->setBorderWidth(0.5);
  field_->layer()->setBorderColor(ui::Color::fromHex(0xD6D6D6));
  field_->setFont(ui::Font::systemFontOfSize(15));
  field_->setReturnKeyType(ui::ReturnKeyType::Send);
  field_->setDelegate(std::static_pointer_cast<ui::TextFieldDelegate>(std::static_pointer_cast<KRNoteCommentBar>(sharedView())));
  addSubview(field_);
  send_ = std::make_shared<ui::Button>();
  send_->setTitle(QStringLiteral("发送"), ui::ControlStateNormal);
  send_->setTitleColor(ui::Color::fromHex(0x666666), ui::ControlStateNormal);
  const std::weak_ptr<KRNoteCommentBar> weak = std::static_pointer_cast<KRNoteCommentBar>(sharedView());
  send_->addTarget(
      [weak](ui::Control&) {
        if (const auto bar = weak.lock()) bar->send();
      },
      ui::ControlEventTouchUpInside);
  addSubview(send_);
  auto& centre = fnd::NotificationCenter::defaultCenter();
  observers_.push_back(centre.addObserver(ui::KeyboardWillShowNotification, [weak](const fnd::Notification& n) {
    if (const auto bar = weak.lock()) bar->keyboardMoved(n, true);
  }));
  observers_.push_back(centre.addObserver(ui::KeyboardWillHideNotification, [weak](const fnd::Notification& n) {
    if (const auto bar = weak.lock()) bar->keyboardMoved(n, false);
  }));
}

QString KRNoteCommentBar::text() const { return field_->text(); }

void KRNoteCommentBar::setText(const QString& text) { field_->setText(text); }

void KRNoteCommentBar::setPlaceholder(const QString& placeholder) { field_->setPlaceholder(placeholder); }

void KRNoteCommentBar::endInput() {
  if (field_->isFirstResponder()) (void)field_->resignFirstResponder();
}

void KRNoteCommentBar::send() {
  const QString text = field_->text();
  if (const auto delegate = inputDelegate(); delegate && !text.isEmpty()) delegate->didSendText(text);
}

bool KRNoteCommentBar::textFieldShouldReturn(ui::TextField& /*textField*/) {
  send();
  return true;
}

void KRNoteCommentBar::keyboardMoved(const fnd::Notification& notification, bool showing) {
  // Only the keyboard of this bar's own field moves it.
  if (showing && !field_->isFirstResponder()) return;
  const double keyboard =
      showing ? notification.userInfo().value(ui::KeyboardFrameEndUserInfoKey).toRectF().height() : 0;
  if (const auto delegate = inputDelegate()) delegate->inputBarHeightChanged(kHeight + keyboard);
}

void KRNoteCommentBar::layoutSubviews() {
  KRCommentInputBar::layoutSubviews();
  const double w = bounds().size.width;
  field_->setFrame({8, 7, w - 76, kHeight - 14});
  send_->setFrame({w - 64, 0, 60, kHeight});
}
