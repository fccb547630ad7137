/*
 * Turns typing into calls on the window's first responder, which is looked up at the moment of use
 * and not remembered.
 */
#include "tests/support/KeyboardDriver.h"

#include "Platform/UI/Text/GraphemeClusters.h"

namespace korrintest {

// Null without a window, without a first responder, or when the responder is no text input.
ui::TextInput* KeyboardDriver::focused() const {
  return window_ ? dynamic_cast<ui::TextInput*>(window_->firstResponder().get()) : nullptr;
}

bool KeyboardDriver::type(const QString& text) {
  auto* input = focused();
  if (!input) {
    return false;
  }
  // Focus is looked up again for each cluster, since a key may move it: the rest of the text then
  // goes to the new input.
  ui::GraphemeClusters::forEach(text, [&](int start, int length) {
    if (auto* current = focused()) {
      current->insertText(text.mid(start, length));
    }
  });
  return true;
}

bool KeyboardDriver::backspace(int times) {
  // Focus lost midway returns false, with the earlier deletions already made.
  for (int i = 0; i < times; ++i) {
    auto* input = focused();
    if (!input) {
      return false;
    }
    input->deleteBackward();
  }
  return true;
}

bool KeyboardDriver::pressReturn() {
  auto* input = focused();
  if (!input) {
    return false;
  }
  input->returnKeyPressed();
  return true;
}

bool KeyboardDriver::typeWithInputMethod(const QString& spelling, const QString& chosen) {
  auto* input = focused();
  if (!input) {
    return false;
  }
  // "ni" marks "n", then "ni": each call passes the whole spelling so far.
  for (int i = 1; i <= spelling.size(); ++i) {
    input->setMarkedText(spelling.left(i));
  }
  input->insertText(chosen);
  return true;
}

}  // namespace korrintest
