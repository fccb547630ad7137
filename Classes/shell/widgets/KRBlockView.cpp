#include "Classes/shell/widgets/KRBlockView.h"

#include "Classes/shell/widgets/KRDropDown.h"

#include "Platform/UI/Gestures/Touch.h"

void KRBlockView::touchesBegan(const ui::TouchSet& touches, const ui::Event* /*event*/) {
  const auto menu = toShow_.lock();
  if (!menu) {
    // Its menu is gone: nothing is left for it to guard.
    removeFromSuperview();
    return;
  }
  if (touches.empty() || !touches.front()) {
    return;
  }
  const ui::Point location = touches.front()->locationInView(nullptr);
  const ui::Rect menuRect = menu->convertRectToView(menu->bounds(), nullptr);
  if (!menuRect.contains(location)) {
    menu->dismissWithAnimation(true);
  }
}
