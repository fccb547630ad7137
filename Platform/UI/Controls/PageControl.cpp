/*
 * Draws a centred row of page dots and steps through the pages on touch. The setters keep the
 * current page within the page count and ask for a redraw without sending an event; only a
 * finished touch that changes the page sends value-changed. Drawing and touch handling share
 * rectForDot, so both agree on where the dots are.
 */
#include "Platform/UI/Controls/PageControl.h"

#include "Platform/UI/Drawing/DrawingContext.h"
#include "Platform/UI/Views/ChangeValue.h"

#include <algorithm>

namespace ui {

PageControl::PageControl() : PageControl(Rect{}) {}

PageControl::PageControl(const Rect& frame) : Control(frame) { setOpaque(false); }

void PageControl::setNumberOfPages(int pages) {
  if (!changeValue(pages_, std::max(0, pages))) {
    return;
  }
  // Fewer pages can leave the current one out of range: going from 5 pages to 2 moves page 4 to 1.
  // With no pages it becomes 0.
  current_ = std::clamp(current_, 0, std::max(0, pages_ - 1));
  setNeedsDisplay();
}

void PageControl::setCurrentPage(int page) {
  if (!changeValue(current_, std::clamp(page, 0, std::max(0, pages_ - 1)))) {
    return;
  }
  setNeedsDisplay();
}

void PageControl::setHidesForSinglePage(bool on) {
  if (!changeValue(hidesForSinglePage_, on)) {
    return;
  }
  setNeedsDisplay();
}

void PageControl::setPageIndicatorTintColor(const Color& c) {
  if (!changeValue(dotColor_, c)) {
    return;
  }
  setNeedsDisplay();
}

void PageControl::setCurrentPageIndicatorTintColor(const Color& c) {
  if (!changeValue(currentDotColor_, c)) {
    return;
  }
  setNeedsDisplay();
}

Size PageControl::sizeForNumberOfPages(int pages) {
  if (pages <= 0) {
    return {0, 37};
  }
  // There is one gap fewer than dots: 3 pages give 3 * 7 + 2 * 9 = 39.
  return {pages * kDotDiameter + (pages - 1) * kDotSpacing, 37};
}

Rect PageControl::rectForDot(int page) const {
  const Rect& b = bounds();
  const double total = sizeForNumberOfPages(pages_).width;
  const double x0 = b.origin.x + (b.size.width - total) / 2;
  // In a control 100 wide, 3 dots start at (100 - 39) / 2 = 30.5 and the second lies 16 further,
  // at 46.5.
  return {x0 + page * (kDotDiameter + kDotSpacing), b.midY() - kDotDiameter / 2, kDotDiameter, kDotDiameter};
}

void PageControl::didEndTracking(const Point& p, bool inside) {
  if (!inside || pages_ <= 1) {
    return;
  }
  const double currentMid = rectForDot(current_).midX();
  // At the first or last page the clamp returns the current one, so nothing is redrawn or sent.
  const int next = std::clamp(p.x > currentMid ? current_ + 1 : current_ - 1, 0, pages_ - 1);
  if (next != current_) {
    // Stored before the event goes out, so actions read the new page.
    current_ = next;
    setNeedsDisplay();
    sendActionsForControlEvents(ControlEventValueChanged);
  }
}

void PageControl::drawRect(const Rect&) {
  if (pages_ == 0 || (hidesForSinglePage_ && pages_ == 1)) {
    return;
  }
  DrawingContext* ctx = DrawingContext::current();
  for (int i = 0; i < pages_; ++i) {
    ctx->setFillColor(i == current_ ? currentDotColor_ : dotColor_);
    ctx->fillEllipseInRect(rectForDot(i));
  }
}

}  // namespace ui
