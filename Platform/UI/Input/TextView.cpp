#include "Platform/UI/Input/TextView.h"

#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/Pasteboard.h"
#include "Platform/UI/Drawing/DrawingContext.h"
#include "Platform/UI/Drawing/ImageContext.h"
#include "Platform/UI/Drawing/PixelBlit.h"
#include "Platform/UI/Input/EditMenu.h"
#include "Platform/UI/Text/TextMetrics.h"
#include "Platform/UI/Views/ChangeValue.h"

#include <QTextBoundaryFinder>

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace ui {

TextView::TextView() : TextView(Rect()) {}

TextView::TextView(const Rect& frame) : ScrollView(frame) {
  setBackgroundColor(Color::white());
  setAlwaysBounceVertical(false);
}

void TextView::setDelegate(std::weak_ptr<TextViewDelegate> delegate) {
  delegate_ = delegate;
  ScrollView::setDelegate(std::weak_ptr<ScrollViewDelegate>(delegate.lock()));
}

void TextView::setText(const QString& text) {
  EditMenu::sharedMenuController().closeFor(this);
  attributed_.reset();
  styleChanged();
  buffer_.setText(text);
  relayout();
}

void TextView::setAttributedText(const AttributedString& text) {
  EditMenu::sharedMenuController().closeFor(this);
  attributed_ = text;
  styleChanged();
  buffer_.setText(text.string());
  relayout();
}

void TextView::setFont(const Font& font) {
  font_ = font;
  styleChanged();
  relayout();
}

void TextView::setTextColor(const Color& color) {
  if (!changeValue(textColor_, color)) {
    return;
  }
  styleChanged();
  setNeedsDisplay();
}

void TextView::setTextAlignment(TextAlignment alignment) {
  if (!changeValue(alignment_, alignment)) {
    return;
  }
  styleChanged();
  setNeedsDisplay();
}

void TextView::setTextContainerInset(const EdgeInsets& insets) {
  if (!changeValue(containerInset_, insets)) {
    return;
  }
  relayout();
}

void TextView::setEditable(bool on) {
  editable_ = on;
  if (!on && isFirstResponder()) {
    resignFirstResponder();
  }
}

void TextView::setCaretHidden(bool hidden) {
  if (!changeValue(caretHidden_, hidden)) {
    return;
  }
  setNeedsDisplay();
}

void TextView::setPlaceholder(const QString& text) {
  if (!changeValue(placeholder_, text)) {
    return;
  }
  setNeedsDisplay();
}

void TextView::setPlaceholderColor(const Color& color) {
  if (!changeValue(placeholderColor_, color)) {
    return;
  }
  setNeedsDisplay();
}

void TextView::setEnablesReturnKeyAutomatically(bool on) {
  returnAuto_ = on;
  if (isFirstResponder()) {
    Keyboard::shared().setReturnKeyEnabled(isReturnKeyEnabled());
  }
}

void TextView::reloadInputViews() { Keyboard::shared().reloadInputViews(this, inputView_, accessoryView_); }

double TextView::textWidth(double boundsWidth) const {
  return std::max(0.0, boundsWidth - containerInset_.left - containerInset_.right - 2 * LineFragmentPadding);
}

TextLayout TextView::makeLayout(double width, const TextLayout* previous) const {
  TextLayout::Options options;
  options.maxWidth = textWidth(width);
  options.alignment = alignment_;
  options.defaultFont = font_;
  options.defaultColor = textColor_;
  options.lineBreakMode = LineBreakMode::WordWrap;
  AttributedString text =
      attributed_ && attributed_->string() == buffer_.text() ? *attributed_ : AttributedString(buffer_.text());
  if (previous) {
    return {std::move(text), std::move(options), *previous};
  }
  return {std::move(text), std::move(options)};
}

std::shared_ptr<const TextLayout> TextView::layoutFor(double width) const {
  const double maxWidth = textWidth(width);
  const TextMetrics* metrics = &TextMetrics::current();
  LayoutCache& c = layoutCache_;
  const bool sameSetting =
      c.layout && c.maxWidth == maxWidth && c.metrics == metrics && c.styleRevision == styleRevision_;
  if (!sameSetting || c.text != buffer_.text()) {
    // After an edit only the paragraphs it touched are laid out again.
    c.layout = std::make_shared<const TextLayout>(makeLayout(width, sameSetting ? c.layout.get() : nullptr));
    c.text = buffer_.text();
    c.maxWidth = maxWidth;
    c.metrics = metrics;
    c.styleRevision = styleRevision_;
  }
  return c.layout;
}

Size TextView::sizeThatFits(const Size& size) const {
  const double width = size.width > 0 ? size.width : bounds().width();
  const auto layout = layoutFor(width);
  double h = layout->size().height;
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

void TextView::layoutSubviews() {
  if (contentSize().width != bounds().width()) {
    relayout();
  }
}

std::vector<TextView::LineSpan> TextView::lineSpans(const TextLayout& layout) const {
  // Lines are laid end to end: a wrapped line starts where the one before it stopped, a line after a line
  // break starts past it, and an empty line (two breaks in a row) has no pieces of its own.
  std::vector<LineSpan> spans;
  const QString& text = buffer_.text();
  int pos = 0;
  for (const auto& line : layout.lines()) {
    LineSpan span{&line, pos, pos};
    if (!line.pieces.empty()) {
      span.start = line.pieces.front().start;
      span.end = line.pieces.back().start + line.pieces.back().length;
    }
    spans.push_back(span);
    pos = span.end;
    if (QStringView(text).mid(pos, 2) == u"\r\n") {
      pos += 2;
    } else if (pos < text.size() &&
               (text[pos] == u'\n' || text[pos] == u'\r' || text[pos] == QChar(0x2028) || text[pos] == QChar(0x2029))) {
      pos += 1;
    }
  }
  return spans;
}

double TextView::xInLine(const TextLayout& layout, const LineSpan& span, int index) const {
  const auto& metrics = TextMetrics::current();
  const AttributedString& text = layout.text();
  const QString& s = text.string();
  index = std::clamp(index, span.start, span.end);
  double x = 0;
  // Measured run by run, as the layout draws them.
  for (int pos = span.start; pos < index;) {
    int segmentEnd = index;
    for (const auto& run : text.runs()) {
      if (pos >= run.start && pos < run.start + run.length) {
        segmentEnd = std::min(index, run.start + run.length);
        break;
      }
    }
    const auto& attributes = text.attributesAtIndex(pos);
    const Font font = attributes.font ? *attributes.font : layout.options().defaultFont;
    x += metrics.width(QStringView(s).mid(pos, segmentEnd - pos), font);
    pos = segmentEnd;
  }
  const auto& paragraph = text.attributesAtIndex(0);
  const TextAlignment align = paragraph.alignment ? *paragraph.alignment : layout.options().alignment;
  const double room = layout.options().maxWidth - span.line->width;
  if (align == TextAlignment::Center) {
    x += room / 2;
  } else if (align == TextAlignment::Right) {
    x += room;
  }
  return containerInset_.left + LineFragmentPadding + x;
}

Rect TextView::caretRect() {
  const auto kept = layoutFor(bounds().width());
  const TextLayout& layout = *kept;
  const qsizetype caret = buffer_.selectedRange().end();
  const auto spans = lineSpans(layout);
  for (std::size_t i = 0; i < spans.size(); ++i) {
    const LineSpan& span = spans[i];
    // At a wrap the caret starts the next line; before a line break it ends this one.
    const bool endsLine = i + 1 == spans.size() || spans[i + 1].start != span.end;
    if (caret >= span.start && (caret < span.end || (caret == span.end && endsLine))) {
      return {xInLine(layout, span, int(caret)), containerInset_.top + span.line->top, 2, span.line->height};
    }
  }
  // Empty, or after a final line break: the start of a new line.
  const double y =
      spans.empty() ? containerInset_.top : containerInset_.top + spans.back().line->top + spans.back().line->height;
  return {containerInset_.left + LineFragmentPadding, y, 2, TextMetrics::current().lineHeight(font_)};
}

std::vector<Rect> TextView::selectionRectsForRange(const fnd::Range& range) const {
  std::vector<Rect> rects;
  const qsizetype length = buffer_.text().size();
  const qsizetype s = std::clamp<qsizetype>(range.location, 0, length);
  const qsizetype e = std::clamp<qsizetype>(range.end(), s, length);
  if (e <= s) {
    return rects;
  }
  const auto kept = layoutFor(bounds().width());
  const TextLayout& layout = *kept;
  const double left = containerInset_.left + LineFragmentPadding;
  const double right = left + textWidth(bounds().width());
  for (const LineSpan& span : lineSpans(layout)) {
    // The line holds part of the range, or the range runs on through its line break.
    if (e <= span.start || (s >= span.end && e <= span.end)) {
      continue;
    }
    const double x0 = s < span.start ? left : xInLine(layout, span, int(s));
    const double x1 = e > span.end ? right : xInLine(layout, span, int(e));
    rects.push_back({x0, containerInset_.top + span.line->top, std::max(0.0, x1 - x0), span.line->height});
  }
  return rects;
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
    // The selection goes behind the glyphs, and only while editing.
    if (editing_ && buffer_.selectedRange().length > 0) {
      ctx->setFillColor(selectionHighlightColor());
      for (const Rect& r : selectionRectsForRange(buffer_.selectedRange())) {
        ctx->fillRect(r);
      }
    }
    if (editing_ && buffer_.selectedRange().length > 0) {
      // Only what the bounds show reaches the view's bitmap.
      layoutFor(b.width())->draw(*ctx, area, area.intersection(b));
    } else {
      drawText(*ctx, area);
    }
  }
  // The caret is a layer over this drawing: its blinks leave the text as drawn.
  caret_.place();
}

void TextView::contentOffsetDidChange() { setNeedsDisplay(); }

void TextView::drawText(DrawingContext& ctx, const Rect& area) {
  const Rect b = bounds();
  const auto layout = layoutFor(b.width());
  const double scale = ctx.deviceScale();
  const int pw = int(std::ceil(b.width() * scale));
  const int ph = int(std::ceil(b.height() * scale));
  // The lines that put glyphs in the bounds, with a line's height of slack for glyphs past their box.
  std::vector<DrawnLine> lines;
  const auto& all = layout->lines();
  for (std::size_t i = 0; i < all.size(); ++i) {
    const TextLayout::Line& line = all[i];
    const double top = area.origin.y + line.top;
    if (line.top >= area.height() || top - line.height > b.maxY()) {
      break;
    }
    if (top + 2 * line.height >= b.origin.y) {
      lines.push_back({top, line.height, line.baseline, line.width, layout->lineText(i)});
    }
  }
  // The area's height only stops lines past the content, which the lines compared already show.
  const Rect place{area.origin.x, area.origin.y, area.width(), 0};
  DrawnText& d = drawn_;
  const bool kept = !d.image.isNull() && d.image.width() == pw && d.image.height() == ph && d.bounds == b &&
                    d.area == place && d.scale == scale && d.metrics == &TextMetrics::current() &&
                    d.styleRevision == styleRevision_ && !attributed_;
  double damageTop = b.origin.y;
  double damageBottom = b.maxY();
  if (kept) {
    // A line drawn where it was with the same text, box and width is already there; anything else, drawn or
    // gone, damages its box and the slack around it.
    damageTop = std::numeric_limits<double>::infinity();
    damageBottom = -damageTop;
    const auto damage = [&](const DrawnLine& line) {
      damageTop = std::min(damageTop, line.top - line.height);
      damageBottom = std::max(damageBottom, line.top + 2 * line.height);
    };
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < lines.size() || j < d.lines.size()) {
      if (j == d.lines.size() || (i < lines.size() && lines[i].top < d.lines[j].top)) {
        damage(lines[i++]);
      } else if (i == lines.size() || d.lines[j].top < lines[i].top) {
        damage(d.lines[j++]);
      } else {
        if (!(lines[i] == d.lines[j])) {
          damage(lines[i]);
          damage(d.lines[j]);
        }
        ++i;
        ++j;
      }
    }
  } else {
    d.image = ImageContext::makeBitmap(pw, ph, false);
    d.bounds = b;
    d.area = place;
    d.scale = scale;
    d.metrics = &TextMetrics::current();
    d.styleRevision = styleRevision_;
  }
  d.lines = std::move(lines);
  // Whole device rows: the band is cleared and every line reaching into it is drawn again, clipped to it.
  const double bandTop = std::clamp((damageTop - b.origin.y) * scale, 0.0, double(ph));
  const double bandBottom = std::clamp((damageBottom - b.origin.y) * scale, 0.0, double(ph));
  const int r0 = int(std::floor(bandTop));
  const int r1 = int(std::ceil(bandBottom));
  if (damageBottom > damageTop && r1 > r0 && !d.image.isNull()) {
    for (int r = r0; r < r1; ++r) {
      std::memset(d.image.scanLine(r), 0, std::size_t(d.image.bytesPerLine()));
    }
    QPainter painter(&d.image);
    painter.setClipRect(QRect(0, r0, pw, r1 - r0));
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform | QPainter::TextAntialiasing);
    painter.scale(scale, scale);
    painter.translate(-b.origin.x, -b.origin.y);
    DrawingContext bitmap(painter, scale);
    layout->draw(bitmap, area, area.intersection(b));
  }
  if (!d.image.isNull()) {
    PixelBlit::drawImage(ctx.painter(), b.toQt(), d.image);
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
  Keyboard::shared().willTakeFocus(self);
  if (!ScrollView::becomeFirstResponder()) {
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
  setNeedsDisplay();
  if (d) {
    d->textViewDidBeginEditing(*this);
  }
  fnd::NotificationCenter::defaultCenter().postNotificationName(TextViewTextDidBeginEditingNotification, self);
  Keyboard::shared().show(self, inputView_, accessoryView_, keyboardType_);
  Keyboard::shared().setReturnKeyEnabled(isReturnKeyEnabled());
  return true;
}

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
  EditMenu::sharedMenuController().closeFor(this);
  setNeedsDisplay();
  if (d) {
    d->textViewDidEndEditing(*this);
  }
  fnd::NotificationCenter::defaultCenter().postNotificationName(TextViewTextDidEndEditingNotification, sharedView());
  Keyboard::shared().resigned(this);
  return true;
}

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
  EditMenu::sharedMenuController().closeFor(this);
  caret_.restart();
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
  if (before != buffer_.selectedRange()) {
    selectionChanged();
  }
}

void TextView::insertText(const QString& text) {
  if (!editable_) {
    return;
  }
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
  // Return sends the text where the delegate takes it so, and then the menu has nothing left to act on.
  EditMenu::sharedMenuController().closeFor(this);
  if (buffer_.markedRange()) {
    // Return commits a composition first, as the input method does.
    buffer_.unmarkText();
    return;
  }
  insertText(QStringLiteral("\n"));
}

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

bool TextView::canPerformAction(EditAction action, const EditMenu*) const {
  const fnd::Range selection = buffer_.selectedRange();
  switch (action) {
    case EditAction::Cut:
      return editable_ && selection.length > 0;
    case EditAction::Copy:
      return selection.length > 0;
    case EditAction::Paste:
      return editable_ && !fnd::Pasteboard::generalPasteboard()->string().isEmpty();
    case EditAction::Select:
    case EditAction::SelectAll:
      return hasText() && selection.length == 0;
  }
  return false;
}

void TextView::cut(const EditMenu*) {
  const fnd::Range selection = buffer_.selectedRange();
  const QString taken = buffer_.text().mid(selection.location, selection.length);
  // Only what really leaves the text goes to the pasteboard.
  if (selection.length > 0 && editable_ && change(selection, QString())) {
    fnd::Pasteboard::generalPasteboard()->setString(taken);
    textChanged();
  }
}

void TextView::copy(const EditMenu*) {
  const fnd::Range selection = buffer_.selectedRange();
  if (selection.length > 0) {
    fnd::Pasteboard::generalPasteboard()->setString(buffer_.text().mid(selection.location, selection.length));
  }
}

void TextView::paste(const EditMenu*) {
  const QString text = fnd::Pasteboard::generalPasteboard()->string();
  if (!text.isEmpty()) {
    insertText(text);
  }
}

void TextView::select(const EditMenu*) {
  const QString& text = buffer_.text();
  if (text.isEmpty()) {
    return;
  }
  const qsizetype caret = buffer_.selectedRange().location;
  QTextBoundaryFinder finder(QTextBoundaryFinder::Word, text);
  // The word that holds the caret, else the nearest one before it, else the first one after it.
  qsizetype bestStart = -1;
  qsizetype bestEnd = -1;
  finder.toStart();
  for (qsizetype start = 0; start < text.size();) {
    finder.setPosition(start);
    qsizetype end = finder.toNextBoundary();
    if (end < 0) {
      end = text.size();
    }
    const QStringView piece = QStringView(text).mid(start, end - start);
    const bool isWord = std::any_of(piece.begin(), piece.end(), [](QChar c) { return c.isLetterOrNumber(); });
    if (isWord) {
      if (start <= caret || bestStart < 0) {
        bestStart = start;
        bestEnd = end;
      }
      if (caret <= end) {
        break;
      }
    }
    start = end;
  }
  if (bestStart < 0) {
    // Nothing but spaces and marks: the cluster before the caret.
    const fnd::Range r = buffer_.deletionRange();
    bestStart = r.length > 0 ? r.location : 0;
    bestEnd = r.length > 0 ? r.end() : std::min<qsizetype>(text.size(), 1);
  }
  setSelectedRange({bestStart, bestEnd - bestStart});
}

void TextView::selectAll(const EditMenu*) { setSelectedRange({0, buffer_.text().size()}); }

qsizetype TextView::closestPositionToPoint(const Point& point) const {
  const auto kept = layoutFor(bounds().width());
  const TextLayout& layout = *kept;
  const auto spans = lineSpans(layout);
  const QString& text = buffer_.text();
  if (spans.empty()) {
    return 0;
  }
  // Below the last line of a text that ends with a line break: the empty line after it.
  const LineSpan& lastSpan = spans.back();
  const double bottom = containerInset_.top + lastSpan.line->top + lastSpan.line->height;
  if (point.y >= bottom && lastSpan.end < text.size()) {
    return text.size();
  }
  const LineSpan* span = &spans.front();
  for (const LineSpan& candidate : spans) {
    if (point.y >= containerInset_.top + candidate.line->top) {
      span = &candidate;
    }
  }
  qsizetype best = span->start;
  double bestDistance = std::abs(point.x - xInLine(layout, *span, span->start));
  for (const int index : buffer_.boundaries()) {
    if (index < span->start || index > span->end) {
      continue;
    }
    const double distance = std::abs(point.x - xInLine(layout, *span, index));
    if (distance < bestDistance) {
      best = index;
      bestDistance = distance;
    }
  }
  return best;
}

void TextView::touchesBegan(const TouchSet& touches, const Event* event) {
  if (!editable_) {
    ScrollView::touchesBegan(touches, event);
    return;
  }
  if (touches.empty()) return;
  // Held still: editing starts with the caret under the finger (a selection stays, for copy and cut), and the
  // edit menu comes up there.
  const std::weak_ptr<View> weak = sharedView();
  const Point at = touches.front()->locationInView(this);
  press_.began(sharedView(), at, touches.front()->timestamp(), [this, weak, at] {
    const auto keep = weak.lock();
    if (!isFirstResponder()) becomeFirstResponder();
    if (selectedRange().length == 0) setSelectedRange({closestPositionToPoint(at), 0});
    return caretRect();
  });
}

void TextView::touchesMoved(const TouchSet& touches, const Event* event) {
  if (!editable_) {
    ScrollView::touchesMoved(touches, event);
    return;
  }
  if (!touches.empty()) press_.moved(touches.front()->locationInView(this), touches.front()->timestamp());
}

void TextView::touchesEnded(const TouchSet& touches, const Event* event) {
  if (!editable_) {
    ScrollView::touchesEnded(touches, event);
    return;
  }
  if (press_.ended(touches.empty() ? fnd::Clock::now() : touches.front()->timestamp())) return;
  if (touches.empty() || (!isFirstResponder() && !becomeFirstResponder())) {
    return;
  }
  setSelectedRange({closestPositionToPoint(touches.front()->locationInView(this)), 0});
}

void TextView::touchesCancelled(const TouchSet& touches, const Event* event) {
  press_.cancel();
  if (!editable_) {
    ScrollView::touchesCancelled(touches, event);
  }
}

}  // namespace ui
