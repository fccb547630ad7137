/*
 * A scrolling text editor that keeps its text and selection in a buffer and lays the text out
 * afresh whenever it needs a size, a drawing or a caret position. Sizing, drawing and caret
 * placement all go through makeLayout(), so they agree on line breaks. Typed edits ask the
 * delegate first, change the buffer, and then run textChanged(), which updates layout, scrolling,
 * keyboard, delegate and observers in that order. Focus changes drive the caret and the shared
 * keyboard, and the delegate can refuse them.
 */
#include "Platform/UI/TextView.h"

#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/UI/DrawingContext.h"
#include "Platform/UI/TextMetrics.h"

#include <algorithm>
#include <cmath>

namespace ui {

TextView::TextView() : TextView(Rect()) {}

TextView::TextView(const Rect& frame) : ScrollView(frame) {
  setBackgroundColor(Color::white());
  setAlwaysBounceVertical(false);
}

// The same object also serves as the scroll view's delegate. An expired pointer locks to null,
// which leaves the base class without one.
void TextView::setDelegate(std::weak_ptr<TextViewDelegate> delegate) {
  delegate_ = delegate;
  ScrollView::setDelegate(std::weak_ptr<ScrollViewDelegate>(delegate.lock()));
}

void TextView::setText(const QString& text) {
  // Replacing the text outright drops the attributes, which belonged to the old string.
  attributed_.reset();
  buffer_.setText(text);
  relayout();
}

void TextView::setAttributedText(const AttributedString& text) {
  attributed_ = text;
  buffer_.setText(text.string());
  relayout();
}

void TextView::setFont(const Font& font) {
  font_ = font;
  relayout();
}

// Colour and alignment alter neither line breaks nor height, so a redraw is enough; font and
// insets need relayout().
void TextView::setTextColor(const Color& color) {
  textColor_ = color;
  setNeedsDisplay();
}

void TextView::setTextAlignment(TextAlignment alignment) {
  alignment_ = alignment;
  setNeedsDisplay();
}

void TextView::setTextContainerInset(const EdgeInsets& insets) {
  containerInset_ = insets;
  relayout();
}

// The flag is cleared before focus is given up, so input is refused even if the delegate declines
// to end editing.
void TextView::setEditable(bool on) {
  editable_ = on;
  if (!on && isFirstResponder()) {
    resignFirstResponder();
  }
}

void TextView::setCaretHidden(bool hidden) {
  caretHidden_ = hidden;
  setNeedsDisplay();
}

void TextView::setPlaceholder(const QString& text) {
  placeholder_ = text;
  setNeedsDisplay();
}

void TextView::setPlaceholderColor(const Color& color) {
  placeholderColor_ = color;
  setNeedsDisplay();
}

void TextView::setEnablesReturnKeyAutomatically(bool on) {
  returnAuto_ = on;
  // The keyboard is shared, so its return key is touched only while this view has the focus.
  if (isFirstResponder()) {
    Keyboard::shared().setReturnKeyEnabled(isReturnKeyEnabled());
  }
}

void TextView::reloadInputViews() { Keyboard::shared().reloadInputViews(this, inputView_, accessoryView_); }

// Insets of 8 on each side turn a width of 100 into 84, less the padding at both ends. The result
// is clamped at 0, which TextLayout takes as no wrapping.
double TextView::textWidth(double boundsWidth) const {
  return std::max(0.0, boundsWidth - containerInset_.left - containerInset_.right - 2 * LineFragmentPadding);
}

TextLayout TextView::makeLayout(double width) const {
  TextLayout::Options options;
  options.maxWidth = textWidth(width);
  options.alignment = alignment_;
  options.defaultFont = font_;
  options.defaultColor = textColor_;
  options.lineBreakMode = LineBreakMode::WordWrap;
  // The attributes index into their own string, so they are used only while it equals the buffer's
  // text; otherwise the plain text is laid out in the view's font.
  if (attributed_ && attributed_->string() == buffer_.text()) {
    return {*attributed_, options};
  }
  return {buffer_.text(), font_, options};
}

// A width of 0 or less means the current bounds' width. The height is rounded up so a fractional
// last line still fits.
Size TextView::sizeThatFits(const Size& size) const {
  const double width = size.width > 0 ? size.width : bounds().width();
  const TextLayout layout = makeLayout(width);
  double h = layout.size().height;
  if (buffer_.text().isEmpty() || buffer_.text().endsWith(QChar('\n'))) {
    // The caret's empty last line takes room too.
    h += TextMetrics::current().lineHeight(font_);
  }
  return {width, std::ceil(h + containerInset_.top + containerInset_.bottom)};
}

void TextView::relayout() {
  const double w = bounds().width();
  setContentSize({w, sizeThatFits({w, 0}).height});
  setNeedsDisplay();
}

// relayout() stores the bounds' width as the content width, so this comparison triggers a new
// layout only after the width has changed, not on every pass.
void TextView::layoutSubviews() {
  if (contentSize().width != bounds().width()) {
    relayout();
  }
}

Rect TextView::caretRect() {
  const double w = bounds().width();
  const TextLayout layout = makeLayout(w);
  const auto& metrics = TextMetrics::current();
  const double lineHeight = metrics.lineHeight(font_);
  const qsizetype caret = buffer_.selectedRange().end();
  const double left = containerInset_.left + LineFragmentPadding;
  const QString& text = buffer_.text();
  // These defaults place the caret at the top left, one line of the view's font high, and stand
  // when the layout has no lines.
  double x = left;
  double y = containerInset_.top;
  double h = lineHeight;
  const auto& lines = layout.lines();
  bool found = false;
  for (std::size_t i = 0; i < lines.size() && !found; ++i) {
    const auto& line = lines[i];
    // front() and back() below need at least one piece.
    if (line.pieces.empty()) {
      continue;
    }
    const int start = line.pieces.front().start;
    const int end = line.pieces.back().start + line.pieces.back().length;
    const bool last = i + 1 == lines.size();
    if (caret >= start && (caret < end || (caret == end && (last || text.mid(end, 1) != QStringLiteral("\n"))))) {
      x = left + metrics.width(QStringView(text).mid(start, caret - start), font_);
      y = containerInset_.top + line.top;
      h = line.height;
      found = true;
    }
  }
  if (!found && !lines.empty()) {
    // After a final newline: the start of a new line.
    const auto& line = lines.back();
    y = containerInset_.top + line.top + line.height;
  }
  return {x, y, 2, h};
}

void TextView::scrollRangeToVisible(const fnd::Range& range) {
  if (!isScrollEnabled()) {
    return;
  }
  buffer_.setSelectedRange({range.location, range.length});
  scrollRectToVisible(caretRect(), false);
}

void TextView::drawRect(const Rect&) {
  auto* ctx = DrawingContext::current();
  if (!ctx) {
    return;
  }
  // Drawn in content coordinates: the renderer has already moved by the offset.
  const Rect b = bounds();
  // The layout clips to this area, so it takes the larger height: content of 500 in bounds of 200
  // gives 500, and text further down can still be drawn.
  const Rect area{containerInset_.left + LineFragmentPadding, containerInset_.top, textWidth(b.width()),
                  std::max(contentSize().height, b.height())};
  if (!hasText()) {
    if (!placeholder_.isEmpty()) {
      TextLayout::Options options;
      options.maxWidth = area.width();
      options.defaultFont = font_;
      options.defaultColor = placeholderColor_;
      TextLayout(placeholder_, font_, options).draw(*ctx, area);
    }
  } else {
    makeLayout(b.width()).draw(*ctx, area);
  }
  // Painted after the text so that the caret lies on top.
  if (isCaretVisible()) {
    ctx->setFillColor(Color::fromHex(0x007AFF));
    ctx->fillRect(caretRect());
  }
}

bool TextView::becomeFirstResponder() {
  if (isFirstResponder()) {
    return true;
  }
  if (!canBecomeFirstResponder() || !window()) {
    return false;
  }
  auto d = textViewDelegate();
  if (d && !d->textViewShouldBeginEditing(*this)) {
    return false;
  }
  auto self = std::static_pointer_cast<TextView>(sharedView());
  // The keyboard hears of the coming focus before the base class moves it; a failed move is
  // withdrawn with null below.
  Keyboard::shared().willTakeFocus(self);
  if (!ScrollView::becomeFirstResponder()) {
    Keyboard::shared().willTakeFocus(nullptr);
    return false;
  }
  // isCaretVisible() depends on this flag, so it is set before the caret starts and the redraw is
  // requested.
  editing_ = true;
  caret_.start(self);
  setNeedsDisplay();
  if (d) {
    d->textViewDidBeginEditing(*this);
  }
  fnd::NotificationCenter::defaultCenter().postNotificationName(TextViewTextDidBeginEditingNotification, self);
  Keyboard::shared().show(self, inputView_, accessoryView_, keyboardType_);
  Keyboard::shared().setReturnKeyEnabled(isReturnKeyEnabled());
  return true;
}

// Without the focus there is no editing to end, so the base class answers alone. Otherwise nothing
// is torn down until both the delegate and the base class have agreed.
bool TextView::resignFirstResponder() {
  if (!isFirstResponder()) {
    return ScrollView::resignFirstResponder();
  }
  auto d = textViewDelegate();
  if (d && !d->textViewShouldEndEditing(*this)) {
    return false;
  }
  if (!ScrollView::resignFirstResponder()) {
    return false;
  }
  editing_ = false;
  caret_.stop();
  buffer_.unmarkText();
  setNeedsDisplay();
  if (d) {
    d->textViewDidEndEditing(*this);
  }
  fnd::NotificationCenter::defaultCenter().postNotificationName(TextViewTextDidEndEditingNotification, sharedView());
  Keyboard::shared().resigned(this);
  return true;
}

// The range is snapped before the delegate is asked, so it judges exactly the range that will be
// replaced. A refusal leaves text and attributes untouched; on true, the caller must run
// textChanged().
bool TextView::change(const fnd::Range& range, const QString& text) {
  const fnd::Range r = buffer_.snapped(range);
  if (auto d = textViewDelegate(); d && !d->shouldChangeTextInRange(*this, r, text)) {
    return false;
  }
  attributed_.reset();
  buffer_.replace(r, text);
  return true;
}

bool TextView::isCaretVisible() const {
  return editing_ && !caretHidden_ && buffer_.selectedRange().length == 0 && caret_.isVisible();
}

void TextView::textChanged() {
  caret_.restart();
  // The layout comes before scrolling because the scroll needs the new content size, and the
  // delegate is told last, when the view is already up to date.
  relayout();
  if (isScrollEnabled()) {
    scrollRectToVisible(caretRect().insetBy(0, -containerInset_.bottom / 2), false);
  }
  if (isFirstResponder()) {
    Keyboard::shared().setReturnKeyEnabled(isReturnKeyEnabled());
  }
  if (auto d = textViewDelegate()) {
    d->textViewDidChange(*this);
  }
  fnd::NotificationCenter::defaultCenter().postNotificationName(TextViewTextDidChangeNotification, sharedView());
}

void TextView::selectionChanged() {
  caret_.restart();
  setNeedsDisplay();
  if (auto d = textViewDelegate()) {
    d->textViewDidChangeSelection(*this);
  }
}

void TextView::setSelectedRange(const fnd::Range& range) {
  const fnd::Range before = buffer_.selectedRange();
  buffer_.setSelectedRange(range);
  // Compared after the buffer has stored the range, so setting an equal selection neither restarts
  // the caret nor calls the delegate.
  if (before != buffer_.selectedRange()) {
    selectionChanged();
  }
}

void TextView::insertText(const QString& text) {
  if (!editable_) {
    return;
  }
  // Read before the edit, which may itself alter the marked range. The composition ends before
  // textChanged(), so the delegate and observers see finished text.
  const bool composing = buffer_.markedRange().has_value();
  if (change(buffer_.replacementRange(), text)) {
    if (composing) {
      buffer_.unmarkText();
    }
    textChanged();
  }
}

void TextView::deleteBackward() {
  if (!editable_) {
    return;
  }
  const fnd::Range r = buffer_.deletionRange();
  // With nothing to delete, the delegate isn't asked and no change is announced.
  if (r.length == 0) {
    return;
  }
  if (change(r, QString())) {
    textChanged();
  }
}

void TextView::setMarkedText(const QString& text) {
  if (!editable_) {
    return;
  }
  // Composition text bypasses change() because the buffer must mark it, so the delegate is asked
  // here instead.
  if (auto d = textViewDelegate(); d && !d->shouldChangeTextInRange(*this, buffer_.replacementRange(), text)) {
    return;
  }
  attributed_.reset();
  buffer_.setMarkedText(text);
  textChanged();
}

void TextView::unmarkText() {
  buffer_.unmarkText();
  setNeedsDisplay();
}

void TextView::returnKeyPressed() {
  if (!isReturnKeyEnabled()) {
    return;
  }
  if (buffer_.markedRange()) {
    // Return commits a composition first, as the input method does.
    buffer_.unmarkText();
    return;
  }
  // Goes through insertText(), so a newline needs an editable view and the delegate's consent like
  // any other text.
  insertText(QStringLiteral("\n"));
}

// Negative moves left, anything else right. A move that leaves the selection as it was reports
// nothing.
void TextView::moveCaret(int direction) {
  const fnd::Range before = buffer_.selectedRange();
  if (direction < 0) {
    buffer_.moveLeft();
  } else {
    buffer_.moveRight();
  }
  if (before != buffer_.selectedRange()) {
    selectionChanged();
  }
}

}  // namespace ui
