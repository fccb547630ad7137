/*
 * Both constructors switch touch handling on; a tap hands the item itself to the delegate, so it
 * must already be owned by a shared_ptr.
 */
#include "Classes/layout/KRDrawItemURL.h"

#include "Classes/layout/KRModelCellDelegate.h"

KRDrawItemURL::KRDrawItemURL() { setHandleTouch(true); }

KRDrawItemURL::KRDrawItemURL(const QString& text, const ui::Rect& rect, const ui::Font& font, const ui::Color& color)
    : KRDrawItemText(text, rect, font, color) {
  setHandleTouch(true);
}

bool KRDrawItemURL::sendTap(KRModelCellDelegate& delegate) {
  return delegate.didClickedItemURL(std::static_pointer_cast<KRDrawItemURL>(shared_from_this()));
}
