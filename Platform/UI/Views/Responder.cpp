#include "Platform/UI/Views/Responder.h"

#include "Platform/UI/Views/Window.h"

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
  if (auto host = firstResponderHost(); host && host->firstResponder().get() == this) {
    host->setFirstResponder({});
  }
  return true;
}

bool Responder::isFirstResponder() const {
  auto host = firstResponderHost();
  return host && host->firstResponder().get() == this;
}

void Responder::touchesBegan(const TouchSet& touches, const Event* event) {
  if (auto next = nextResponder()) {
    next->touchesBegan(touches, event);
  }
}

void Responder::touchesMoved(const TouchSet& touches, const Event* event) {
  if (auto next = nextResponder()) {
    next->touchesMoved(touches, event);
  }
}

void Responder::touchesEnded(const TouchSet& touches, const Event* event) {
  if (auto next = nextResponder()) {
    next->touchesEnded(touches, event);
  }
}

void Responder::touchesCancelled(const TouchSet& touches, const Event* event) {
  if (auto next = nextResponder()) {
    next->touchesCancelled(touches, event);
  }
}

void Responder::routerEventWithName(const QString& name, const QVariantMap& userInfo) {
  if (auto next = nextResponder()) {
    next->routerEventWithName(name, userInfo);
  }
}

}  // namespace ui
