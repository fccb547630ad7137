/*
 * Picks the button's image from its state, fits it inside the insets and moves the title when its
 * text changes.
 */
#include "Classes/layout/KRDrawItemButton.h"

#include "Classes/layout/KRModelCellDelegate.h"
#include "Platform/UI/Drawing/DrawingContext.h"

KRDrawItemButton::KRDrawItemButton() { setHandleTouch(true); }

ui::Rect KRDrawItemButton::innerRect() const {
  const ui::Rect& r = rect();
  return {r.origin.x + inset_.left, r.origin.y + inset_.top, r.size.width - inset_.left - inset_.right,
          r.size.height - inset_.top - inset_.bottom};
}

ui::Image::Ptr KRDrawItemButton::currentImage() const {
  // Highlight wins over selection, and each missing image falls back to the next; a disabled
  // button shows the plain one.
  if (isHighlight() && enabled_) {
    if (highlightImage_) return highlightImage_;
    if (isSelected_ && selectedImage_) return selectedImage_;
    return originImage();
  }
  if (isSelected_ && enabled_ && selectedImage_) return selectedImage_;
  return originImage();
}

void KRDrawItemButton::setTitle(const QString& title) {
  const auto item = textItem();
  if (!item) return;
  const ui::Size oldSize = item->textSize();
  item->setText(title);
  const ui::Size newSize = item->textSize();
  const double d = newSize.width - oldSize.width;
  const ui::Rect inner = innerRect();
  // With the image ending at 120 and a title growing from 25 to 35, the title moves from 125 to
  // 115. The frame then starts 10 further left and the right inset grows by 10, so the image ends
  // at 110, still 5 before the title.
  item->setRect({inner.origin.x + inner.size.width - newSize.width + oldSize.width + 5, inner.origin.y, newSize.width,
                 newSize.height});
  const ui::Rect r = rect();
  setRect({r.origin.x - d, r.origin.y, r.size.width + d, r.size.height});
  inset_.right += d;
}

QString KRDrawItemButton::title() const {
  const auto item = textItem();
  return item ? item->text() : QString();
}

void KRDrawItemButton::drawImageWithContext() const {
  auto* ctx = ui::DrawingContext::current();
  const auto image = currentImage();
  if (ctx != nullptr && image) ctx->drawImage(innerRect(), *image);
}

bool KRDrawItemButton::sendTap(KRModelCellDelegate& delegate) {
  // shared_from_this() needs the button to be owned by a shared_ptr.
  return delegate.didClickedItemButton(std::static_pointer_cast<KRDrawItemButton>(shared_from_this()));
}
