/*
 * Remembers a window's focused input in take() and restores it at most once in giveBack().
 */
#include "Platform/UI/Controllers/CoveredInput.h"

#include "Platform/UI/Views/Window.h"

#include <utility>

namespace ui {

void CoveredInput::take(const std::shared_ptr<Window>& window) {
  if (!window) {
    return;
  }
  window_ = window;
  // Read before endEditing(), which makes the responder give up the focus.
  responder_ = window->firstResponder();
  window->endEditing();
}

void CoveredInput::giveBack() {
  // Both references are cleared first, so a second call does nothing.
  const auto window = std::exchange(window_, {}).lock();
  const auto responder = std::exchange(responder_, {}).lock();
  if (!window || !responder || window->firstResponder()) {
    return;
  }
  if (const auto view = std::dynamic_pointer_cast<View>(responder); view && view->window() != window) {
    return;
  }
  responder->becomeFirstResponder();
}

}  // namespace ui
