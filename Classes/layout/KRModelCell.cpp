/*
 * Binds one row's layout, record and position to a content view, and handles the long press. The
 * layout goes on to the content view, while the record is set separately and is read when text is
 * copied. A long press is offered to the delegate first and copies the text only if that declines.
 */
#include "Classes/layout/KRModelCell.h"

#include "Classes/Model/KRRestComment.h"
#include "Classes/Model/KRRestDating.h"
#include "Classes/Model/KRRestFavorite.h"
#include "Classes/Model/KRRestNote.h"
#include "Classes/Model/KRRestQuote.h"
#include "Classes/shell/helpers/KRToast.h"
#include "Platform/Foundation/Pasteboard.h"

#include <optional>

namespace {

// An empty string still counts as text; a missing or non-string field gives nothing.
std::optional<QString> textOf(const QJsonValue& value) {
  if (value.isString()) return value.toString();
  return std::nullopt;
}

std::optional<QString> copiedText(const std::shared_ptr<KRModel>& model) {
  if (const auto note = std::dynamic_pointer_cast<KRRestNote>(model)) return textOf(note->text());
  if (const auto favorite = std::dynamic_pointer_cast<KRRestFavorite>(model)) return textOf(favorite->desc());
  if (const auto comment = std::dynamic_pointer_cast<KRRestComment>(model)) {
    // The type may arrive as a string or a number, so "1" and 1 both allow copying; a missing type
    // reads as 0 and does not.
    const QJsonValue type = comment->type();
    const bool text = type.isString() ? type.toString().toInt() == 1 : type.toInt() == 1;
    return text ? textOf(comment->content()) : std::nullopt;
  }
  if (const auto quote = std::dynamic_pointer_cast<KRRestQuote>(model)) return textOf(quote->content());
  if (const auto dating = std::dynamic_pointer_cast<KRRestDating>(model)) return textOf(dating->remark());
  return std::nullopt;
}

}  // namespace

KRModelCell::KRModelCell(ui::TableViewCellStyle style, QString reuseIdentifier)
    : ui::TableViewCell(style, std::move(reuseIdentifier)),
      lpgr_(std::make_shared<ui::LongPressGestureRecognizer>([](ui::GestureRecognizer& recognizer) {
        // One press goes through several states; acting on the first alone keeps it from copying
        // twice.
        if (recognizer.state() != ui::GestureRecognizerState::Began) return;
        if (const auto cell = std::dynamic_pointer_cast<KRModelCell>(recognizer.view())) cell->longPressBegan();
      })) {
  lpgr_->setMinimumPressDuration(longPressMinimumDuration());
}

void KRModelCell::attachLongGesture() {
  // Both move hooks end here, so the view check keeps the recogniser from being added again, and
  // the flag keeps a removed one from coming back.
  if (!longGestureRemoved_ && !lpgr_->view()) addGestureRecognizer(lpgr_);
}

void KRModelCell::didMoveToSuperview() {
  ui::TableViewCell::didMoveToSuperview();
  attachLongGesture();
}

void KRModelCell::didMoveToWindow() {
  ui::TableViewCell::didMoveToWindow();
  attachLongGesture();
}

void KRModelCell::removeLongGesture() {
  longGestureRemoved_ = true;
  removeGestureRecognizer(lpgr_);
}

std::shared_ptr<KRModelContentView> KRModelCell::makeContentView() {
  return std::make_shared<KRModelContentView>(std::static_pointer_cast<KRModelCell>(sharedView()));
}

const std::shared_ptr<KRModelContentView>& KRModelCell::modelContentView() {
  // Made here and not in the constructor, where the virtual call would not reach a subclass's
  // makeContentView.
  if (!modelContentView_) modelContentView_ = makeContentView();
  return modelContentView_;
}

void KRModelCell::setInfo(const std::shared_ptr<KRLayoutInfo>& info) {
  // Held weakly, here and in the content view: the layout's owner must keep it alive while the row
  // shows it.
  info_ = info;
  modelContentView()->setInfo(info);
}

void KRModelCell::longPressBegan() {
  const auto screen = delegate();
  if (screen && screen->tableViewCellLongPressed(std::static_pointer_cast<KRModelCell>(sharedView()))) return;
  copyTextToPasteBoard();
}

bool KRModelCell::copyTextToPasteBoard() {
  const auto text = copiedText(model());
  if (!text) return false;
  fnd::Pasteboard::generalPasteboard()->setString(*text);
  KRToast::showSuccessWithString(QString::fromUtf8("文字已复制"));
  return true;
}
