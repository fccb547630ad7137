/*
 * Moves first-responder status between responders through the window that holds it; the current
 * holder must agree to resign before another takes over.
 */
#include "Platform/UI/Responder.h"

#include "Platform/UI/Window.h"

namespace ui {

bool Responder::becomeFirstResponder() {
  auto host = firstResponderHost();
  if (!host || !canBecomeFirstResponder()) {
    return false;
  }
  auto current = host->firstResponder();
  if (current.get() == this) {
    return true;
  }
  if (current && !current->resignFirstResponder()) {
    return false;
  }
  host->setFirstResponder(weak_from_this());
  return true;
}

bool Responder::resignFirstResponder() {
  if (!canResignFirstResponder()) {
    return false;
  }
  // A responder that does not hold the status still reports success, but the host keeps its
  // current holder.
  if (auto host = firstResponderHost(); host && host->firstResponder().get() == this) {
    host->setFirstResponder({});
  }
  return true;
}

bool Responder::isFirstResponder() const {
  auto host = firstResponderHost();
  return host && host->firstResponder().get() == this;
}

}  // namespace ui
