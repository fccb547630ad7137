#include "Platform/UI/Input/TextField.h"

#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/Pasteboard.h"
#include "Platform/UI/Drawing/BezierPath.h"
#include "Platform/UI/Drawing/DrawingContext.h"
#include "Platform/UI/Input/EditMenu.h"
#include "Platform/UI/Text/GraphemeClusters.h"
#include "Platform/UI/Text/StringDrawing.h"
#include "Platform/UI/Text/TextLayout.h"
#include "Platform/UI/Text/TextMetrics.h"
#include "Platform/UI/Views/ChangeValue.h"

#include <algorithm>

namespace ui {

namespace {

constexpr double kClearButtonSize = 19;
constexpr double kPadding = 7;

}  // namespace

TextField::TextField() : TextField(Rect()) {}

TextField::TextField(const Rect& frame) : Control(frame) {
  setBackgroundColor(std::nullopt);
  setOpaque(false);
  setContentVerticalAlignment(ControlContentVerticalAlignment::Center);
}

void TextField::setText(const QString& text) {
  EditMenu::sharedMenuController().closeFor(this);
  buffer_.setText(text);
  setNeedsDisplay();
}

void TextField::setPlaceholder(const QString& text) {
  if (!changeValue(placeholder_, text)) {
    return;
  }
  setNeedsDisplay();
}

void TextField::setPlaceholderColor(const Color& color) {
  if (!changeValue(placeholderColor_, color)) {
    return;
  }
  setNeedsDisplay();
}

void TextField::setFont(const Font& font) {
  if (!changeValue(font_, font)) {
    return;
  }
  setNeedsDisplay();
}

void TextField::setTextColor(const Color& color) {
  if (!changeValue(textColor_, color)) {
    return;
  }
  setNeedsDisplay();
}

void TextField::setTextAlignment(TextAlignment alignment) {
  if (!changeValue(alignment_, alignment)) {
    return;
  }
  setNeedsDisplay();
}

void TextField::setBorderStyle(TextBorderStyle style) {
  if (!changeValue(borderStyle_, style)) {
    return;
  }
  setNeedsDisplay();
}

void TextField::setLeftView(View::Ptr view) {
  if (leftView_) {
    leftView_->removeFromSuperview();
  }
  leftView_ = std::move(view);
  if (leftView_) {
    addSubview(leftView_);
  }
  setNeedsLayout();
}

void TextField::setLeftViewMode(TextFieldViewMode mode) {
  if (!changeValue(leftViewMode_, mode)) {
    return;
  }
  setNeedsLayout();
}

void TextField::setRightView(View::Ptr view) {
  if (rightView_) {
    rightView_->removeFromSuperview();
  }
  rightView_ = std::move(view);
  if (rightView_) {
    addSubview(rightView_);
  }
  setNeedsLayout();
}

void TextField::setRightViewMode(TextFieldViewMode mode) {
  if (!changeValue(rightViewMode_, mode)) {
    return;
  }
  setNeedsLayout();
}

void TextField::setClearButtonMode(TextFieldViewMode mode) {
  if (!changeValue(clearButtonMode_, mode)) {
    return;
  }
  setNeedsDisplay();
}

void TextField::setSecureTextEntry(bool on) {
  if (!changeValue(secure_, on)) {
    return;
  }
  setNeedsDisplay();
}

void TextField::setSelectedRange(const fnd::Range& range) {
  buffer_.setSelectedRange(range);
  setNeedsDisplay();
}

bool TextField::shows(TextFieldViewMode mode) const {
  switch (mode) {
    case TextFieldViewMode::Never:
      return false;
    case TextFieldViewMode::WhileEditing:
      return editing_;
    case TextFieldViewMode::UnlessEditing:
      return !editing_;
    case TextFieldViewMode::Always:
      return true;
  }
  return false;
}

bool TextField::isClearButtonShown() const { return hasText() && shows(clearButtonMode_); }

Rect TextField::leftViewRectForBounds(const Rect& bounds) const {
  if (!leftView_) {
    return {};
  }
  const Size s = leftView_->frame().size;
  return {0, (bounds.height() - s.height) / 2, s.width, s.height};
}

Rect TextField::rightViewRectForBounds(const Rect& bounds) const {
  if (!rightView_) {
    return {};
  }
  const Size s = rightView_->frame().size;
  return {bounds.width() - s.width, (bounds.height() - s.height) / 2, s.width, s.height};
}

Rect TextField::clearButtonRectForBounds(const Rect& bounds) const {
  double right = bounds.width() - 5;
  if (rightView_ && shows(rightViewMode_)) {
    right -= rightView_->frame().width();
  }
  return {right - kClearButtonSize, (bounds.height() - kClearButtonSize) / 2, kClearButtonSize, kClearButtonSize};
}

Rect TextField::textRectForBounds(const Rect& bounds) const {
  double left = borderStyle_ == TextBorderStyle::None ? 0 : kPadding;
  double right = bounds.width() - (borderStyle_ == TextBorderStyle::None ? 0 : kPadding);
  if (leftView_ && shows(leftViewMode_)) {
    left = leftViewRectForBounds(bounds).maxX();
  }
  if (rightView_ && shows(rightViewMode_)) {
    right = std::min(right, rightViewRectForBounds(bounds).minX());
  }
  if (isClearButtonShown()) {
    right = std::min(right, clearButtonRectForBounds(bounds).minX());
  }
  return {left, 0, std::max(0.0, right - left), bounds.height()};
}

QString TextField::displayText() const {
  if (!secure_) {
    return buffer_.text();
  }
  QString bullets;
  GraphemeClusters::forEach(buffer_.text(), [&](int, int) { bullets += QChar(0x2022); });
  return bullets;
}

Rect TextField::caretRect() const {
  const Rect b = bounds();
  const Rect r = editing_ ? editingRectForBounds(b) : textRectForBounds(b);
  const auto& metrics = TextMetrics::current();
  const QString shown = displayText();
  const double full = metrics.width(shown, font_);
  QString before;
  if (secure_) {
    int clusters = 0;
    GraphemeClusters::forEach(buffer_.text(), [&](int start, int) {
      if (start < buffer_.selectedRange().location) {
        ++clusters;
      }
    });
    before = shown.left(clusters);
  } else {
    before = shown.left(buffer_.selectedRange().location);
  }
  double x = r.minX() + metrics.width(before, font_);
  if (alignment_ == TextAlignment::Center) {
    x += (r.width() - full) / 2;
  } else if (alignment_ == TextAlignment::Right) {
    x += r.width() - full;
  }
  const double h = metrics.lineHeight(font_);
  return {std::min(x, r.maxX() - 2), r.minY() + (r.height() - h) / 2, 2, h};
}

void TextField::layoutSubviews() {
  const Rect b = bounds();
  if (leftView_) {
    leftView_->setHidden(!shows(leftViewMode_));
    leftView_->setFrame(leftViewRectForBounds(b));
  }
  if (rightView_) {
    rightView_->setHidden(!shows(rightViewMode_));
    rightView_->setFrame(rightViewRectForBounds(b));
  }
}

Rect TextField::textInkBounds() const {
  const bool placeholder = !hasText();
  const QString shown = placeholder ? placeholder_ : displayText();
  if (shown.isEmpty()) {
    return {};
  }
  const Rect b = bounds();
  const Rect r = placeholder ? placeholderRectForBounds(b) : editing_ ? editingRectForBounds(b) : textRectForBounds(b);
  // The line as drawPlaceholderInRect and drawTextInRect place it.
  const double h = TextMetrics::current().lineHeight(font_);
  const Rect line{r.minX(), r.minY() + (r.height() - h) / 2, r.width(), h};
  TextLayout::Options o;
  o.maxWidth = line.width();
  o.lineBreakMode = editing_ && !placeholder ? LineBreakMode::Clip : LineBreakMode::TruncatingTail;
  o.alignment = alignment_;
  return TextLayout(shown, font_, o).inkBounds(line);
}

void TextField::drawPlaceholderInRect(const Rect& rect) {
  const double h = TextMetrics::current().lineHeight(font_);
  StringDrawing::drawInRect(placeholder_, {rect.minX(), rect.minY() + (rect.height() - h) / 2, rect.width(), h}, font_,
                            placeholderColor_, LineBreakMode::TruncatingTail, alignment_);
}

void TextField::drawTextInRect(const Rect& rect) {
  const double h = TextMetrics::current().lineHeight(font_);
  StringDrawing::drawInRect(displayText(), {rect.minX(), rect.minY() + (rect.height() - h) / 2, rect.width(), h}, font_,
                            textColor_, editing_ ? LineBreakMode::Clip : LineBreakMode::TruncatingTail, alignment_);
}

void TextField::drawRect(const Rect&) {
  auto* ctx = DrawingContext::current();
  if (!ctx) {
    return;
  }
  const Rect b = bounds();
  const Rect border = borderRectForBounds(b);
  if (borderStyle_ == TextBorderStyle::RoundedRect) {
    ctx->setFillColor(Color::white());
    ctx->beginPath();
    ctx->addPath(BezierPath::bezierPathWithRoundedRect(border.insetBy(0.5, 0.5), 5));
    ctx->fillPath();
    ctx->setStrokeColor(Color::colorWithWhite(0.8));
    ctx->setLineWidth(1);
    ctx->beginPath();
    ctx->addPath(BezierPath::bezierPathWithRoundedRect(border.insetBy(0.5, 0.5), 5));
    ctx->strokePath();
  } else if (borderStyle_ == TextBorderStyle::Line || borderStyle_ == TextBorderStyle::Bezel) {
    ctx->setStrokeColor(Color::black());
    ctx->strokeRectWithWidth(border.insetBy(0.5, 0.5), 1);
  }
  const Rect textRect = editing_ ? editingRectForBounds(b) : textRectForBounds(b);
  if (!hasText()) {
    if (!placeholder_.isEmpty()) {
      drawPlaceholderInRect(placeholderRectForBounds(b));
    }
  } else {
    if (editing_ && buffer_.selectedRange().length > 0 && !secure_) {
      const auto& metrics = TextMetrics::current();
      const fnd::Range sel = buffer_.selectedRange();
      const double x0 = textRect.minX() + metrics.width(buffer_.text().left(sel.location), font_);
      const double x1 = textRect.minX() + metrics.width(buffer_.text().left(sel.end()), font_);
      ctx->setFillColor(Color::fromHex(0x007AFF, 0.25));
      ctx->fillRect({x0, textRect.minY(), x1 - x0, textRect.height()});
    }
    drawTextInRect(textRect);
  }
  if (isClearButtonShown()) {
    const Rect c = clearButtonRectForBounds(b);
    ctx->setFillColor(Color::colorWithWhite(0.7));
    ctx->fillEllipseInRect(c);
    ctx->setStrokeColor(Color::white());
    ctx->setLineWidth(1.5);
    ctx->strokeLineSegments({{c.minX() + 6, c.minY() + 6},
                             {c.maxX() - 6, c.maxY() - 6},
                             {c.maxX() - 6, c.minY() + 6},
                             {c.minX() + 6, c.maxY() - 6}});
  }
  // The caret is a layer over this drawing: its blinks leave the text as drawn.
  caret_.place();
}

bool TextField::becomeFirstResponder() {
  if (isFirstResponder()) {
    return true;
  }
  if (!canBecomeFirstResponder() || !window()) {
    return false;
  }
  auto d = delegate();
  if (d && !d->textFieldShouldBeginEditing(*this)) {
    return false;
  }
  auto self = std::static_pointer_cast<TextField>(sharedView());
  Keyboard::shared().willTakeFocus(self);
  if (!Control::becomeFirstResponder()) {
    Keyboard::shared().willTakeFocus(nullptr);
    return false;
  }
  editing_ = true;
  caret_.start(self, [this]() -> std::optional<Rect> {
    if (!isCaretVisible()) {
      return std::nullopt;
    }
    return caretRect();
  });
  if (clearsOnBeginEditing_) {
    buffer_.setText(QString());
  }
  setNeedsLayout();
  setNeedsDisplay();
  if (d) {
    d->textFieldDidBeginEditing(*this);
  }
  sendActionsForControlEvents(ControlEventEditingDidBegin);
  fnd::NotificationCenter::defaultCenter().postNotificationName(TextFieldTextDidBeginEditingNotification, self);
  Keyboard::shared().show(self, inputView_, accessoryView_, keyboardType_);
  Keyboard::shared().setReturnKeyEnabled(isReturnKeyEnabled());
  return true;
}

bool TextField::resignFirstResponder() {
  if (!isFirstResponder()) {
    return Control::resignFirstResponder();
  }
  auto d = delegate();
  if (d && !d->textFieldShouldEndEditing(*this)) {
    return false;
  }
  if (!Control::resignFirstResponder()) {
    return false;
  }
  editing_ = false;
  caret_.stop();
  buffer_.unmarkText();
  EditMenu::sharedMenuController().closeFor(this);
  setNeedsLayout();
  setNeedsDisplay();
  if (d) {
    d->textFieldDidEndEditing(*this);
  }
  sendActionsForControlEvents(ControlEventEditingDidEnd);
  fnd::NotificationCenter::defaultCenter().postNotificationName(TextFieldTextDidEndEditingNotification, sharedView());
  Keyboard::shared().resigned(this);
  return true;
}

void TextField::reloadInputViews() { Keyboard::shared().reloadInputViews(this, inputView_, accessoryView_); }

bool TextField::change(const fnd::Range& range, const QString& text) {
  const fnd::Range r = buffer_.snapped(range);
  if (auto d = delegate(); d && !d->shouldChangeCharactersInRange(*this, r, text)) {
    return false;
  }
  buffer_.replace(r, text);
  return true;
}

bool TextField::isCaretVisible() const { return editing_ && buffer_.selectedRange().length == 0 && caret_.isVisible(); }

void TextField::textChanged() {
  EditMenu::sharedMenuController().closeFor(this);
  caret_.restart();
  setNeedsLayout();
  setNeedsDisplay();
  if (isFirstResponder()) {
    Keyboard::shared().setReturnKeyEnabled(isReturnKeyEnabled());
  }
  sendActionsForControlEvents(ControlEventEditingChanged);
  fnd::NotificationCenter::defaultCenter().postNotificationName(TextFieldTextDidChangeNotification, sharedView());
}

void TextField::insertText(const QString& text) {
  const bool composing = buffer_.markedRange().has_value();
  if (change(buffer_.replacementRange(), text)) {
    if (composing) {
      buffer_.unmarkText();
    }
    textChanged();
  }
}

void TextField::deleteBackward() {
  const fnd::Range r = buffer_.deletionRange();
  if (r.length == 0) {
    return;
  }
  if (change(r, QString())) {
    textChanged();
  }
}

void TextField::setMarkedText(const QString& text) {
  if (auto d = delegate(); d && !d->shouldChangeCharactersInRange(*this, buffer_.replacementRange(), text)) {
    return;
  }
  buffer_.setMarkedText(text);
  textChanged();
}

void TextField::unmarkText() {
  buffer_.unmarkText();
  setNeedsDisplay();
}

void TextField::returnKeyPressed() {
  if (!isReturnKeyEnabled()) {
    return;
  }
  EditMenu::sharedMenuController().closeFor(this);
  buffer_.unmarkText();
  auto d = delegate();
  if (!d || d->textFieldShouldReturn(*this)) {
    sendActionsForControlEvents(ControlEventEditingDidEndOnExit);
  }
}

void TextField::moveCaret(int direction) {
  if (direction < 0) {
    buffer_.moveLeft();
  } else {
    buffer_.moveRight();
  }
  caret_.restart();
  setNeedsDisplay();
}

void TextField::tapClearButton() {
  if (!isClearButtonShown()) {
    return;
  }
  if (auto d = delegate(); d && !d->textFieldShouldClear(*this)) {
    return;
  }
  buffer_.setText(QString());
  textChanged();
}

bool TextField::canPerformAction(EditAction action, const EditMenu*) const {
  const fnd::Range selection = buffer_.selectedRange();
  switch (action) {
    case EditAction::Cut:
      return !secure_ && isEnabled() && selection.length > 0;
    case EditAction::Copy:
      return !secure_ && selection.length > 0;
    case EditAction::Paste:
      return isEnabled() && !fnd::Pasteboard::generalPasteboard()->string().isEmpty();
    case EditAction::Select:
      return false;  // one line: select all serves
    case EditAction::SelectAll:
      return hasText() && selection.length == 0;
  }
  return false;
}

void TextField::cut(const EditMenu* sender) {
  const fnd::Range selection = buffer_.selectedRange();
  if (!canPerformAction(EditAction::Cut, sender)) return;
  const QString taken = buffer_.text().mid(selection.location, selection.length);
  // Only what really leaves the text goes to the pasteboard.
  if (change(selection, QString())) {
    fnd::Pasteboard::generalPasteboard()->setString(taken);
    textChanged();
  }
}

void TextField::copy(const EditMenu* sender) {
  const fnd::Range selection = buffer_.selectedRange();
  if (canPerformAction(EditAction::Copy, sender)) {
    fnd::Pasteboard::generalPasteboard()->setString(buffer_.text().mid(selection.location, selection.length));
  }
}

void TextField::paste(const EditMenu*) {
  // One line: a pasted line break would end the field's text where a key cannot.
  QString text = fnd::Pasteboard::generalPasteboard()->string();
  text.replace(QLatin1String("\r\n"), QLatin1String(" ")).replace(u'\n', u' ').replace(u'\r', u' ');
  if (!text.isEmpty()) insertText(text);
}

void TextField::select(const EditMenu*) {}

void TextField::selectAll(const EditMenu*) {
  buffer_.setSelectedRange({0, buffer_.text().size()});
  setNeedsDisplay();
}

void TextField::touchesBegan(const TouchSet& touches, const Event* event) {
  Control::touchesBegan(touches, event);
  if (touches.empty() || !isEnabled()) return;
  const std::weak_ptr<View> weak = sharedView();
  press_.began(sharedView(), touches.front()->locationInView(this), touches.front()->timestamp(), [this, weak] {
    const auto keep = weak.lock();
    if (!isFirstResponder()) becomeFirstResponder();
    return editingRectForBounds(bounds());
  });
}

void TextField::touchesMoved(const TouchSet& touches, const Event* event) {
  if (!touches.empty()) press_.moved(touches.front()->locationInView(this), touches.front()->timestamp());
  Control::touchesMoved(touches, event);
}

void TextField::touchesEnded(const TouchSet& touches, const Event* event) {
  if (press_.ended(touches.empty() ? fnd::Clock::now() : touches.front()->timestamp())) {
    cancelTracking();
    return;
  }
  Control::touchesEnded(touches, event);
}

void TextField::touchesCancelled(const TouchSet& touches, const Event* event) {
  press_.cancel();
  Control::touchesCancelled(touches, event);
}

void TextField::didEndTracking(const Point& p, bool inside) {
  if (!inside || !isEnabled()) {
    return;
  }
  if (isClearButtonShown() && clearButtonRectForBounds(bounds()).contains(p)) {
    tapClearButton();
    return;
  }
  if (!isFirstResponder()) {
    becomeFirstResponder();
  }
}

}  // namespace ui
