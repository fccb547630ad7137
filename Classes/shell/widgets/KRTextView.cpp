#include "Classes/shell/widgets/KRTextView.h"

#include "Platform/Foundation/DispatchQueue.h"

KRTextView::KRTextView() : KRTextView(ui::Rect()) {}

KRTextView::KRTextView(const ui::Rect& frame) : ui::TextView(frame) {}

void KRTextView::setCaretViewHidden(bool hidden) {
  if (hidden) {
    caretViewHidden_ = true;
    ++caretGeneration_;
    setCaretHidden(true);
    return;
  }
  std::weak_ptr<ui::View> weak = sharedView();
  fnd::DispatchQueue::mainQueue()->after(0.5, weak, [this, generation = caretGeneration_] {
    if (generation == caretGeneration_) {
      caretViewHidden_ = false;
      setCaretHidden(false);
    }
  });
}

void KRTextView::setPlaceholder(const QString& placeholder) {
  placeholder_ = placeholder;
  if (placeholder_.isEmpty()) {
    return;
  }
  const auto& label = placeHolderLabel();
  label->setText(placeholder_);
  sendSubviewToBack(label);
  if (!hasText()) {
    label->setAlpha(1);
  }
}

const std::shared_ptr<ui::Label>& KRTextView::placeHolderLabel() {
  if (!placeHolderLabel_) {
    placeHolderLabel_ = std::make_shared<ui::Label>();
    placeHolderLabel_->setNumberOfLines(0);
    placeHolderLabel_->setFont(font());
    placeHolderLabel_->setBackgroundColor(ui::Color::clear());
    placeHolderLabel_->setTextColor(placeholderColor_);
    placeHolderLabel_->setAlpha(0);
    addSubview(placeHolderLabel_);
  }
  return placeHolderLabel_;
}

void KRTextView::setText(const QString& text) {
  ui::TextView::setText(text);
  textChanged();
}

void KRTextView::insertText(const QString& text) {
  ui::TextView::insertText(text);
  textChanged();
}

void KRTextView::deleteBackward() {
  ui::TextView::deleteBackward();
  textChanged();
}

void KRTextView::textChanged() {
  if (placeholder_.isEmpty()) {
    return;
  }
  placeHolderLabel()->setAlpha(hasText() ? 0 : 1);
}

void KRTextView::layoutSubviews() {
  ui::TextView::layoutSubviews();
  const auto& label = placeHolderLabel();
  label->setFrame({5, 8, bounds().width() - 10, 0});
  label->sizeToFit();
}

bool KRTextView::canPerformAction(ui::EditAction action, const ui::EditMenu* sender) const {
  if (caretViewHidden_) {
    return false;
  }
  return ui::TextView::canPerformAction(action, sender);
}
