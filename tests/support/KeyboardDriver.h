#pragma once

// Typing in tests: sends keys to whatever text input is the first responder of a window, the way the
// software keyboard and the desktop runner do.

#include "Platform/UI/Input/TextInput.h"
#include "Platform/UI/Views/Window.h"

#include <QString>

#include <memory>

namespace korrintest {

class KeyboardDriver final {
 public:
  explicit KeyboardDriver(std::shared_ptr<ui::Window> window) : window_(std::move(window)) {}

  // The first responder as a text input, or null.
  [[nodiscard]] ui::TextInput* focused() const;
  // Each grapheme cluster as one key press. Returns false when no text input has the focus.
  bool type(const QString& text);
  bool backspace(int times = 1);
  bool pressReturn();
  // An input method: the spelling appears as marked text letter by letter, then the chosen text replaces it.
  bool typeWithInputMethod(const QString& spelling, const QString& chosen);

 private:
  std::shared_ptr<ui::Window> window_;
};

}  // namespace korrintest
