#include "Platform/UI/Views/Screen.h"

namespace ui {

Screen& Screen::mainScreen() {
  static Screen screen;
  return screen;
}

Rect Screen::applicationFrame() const { return {0, statusBarHeight(), size_.width, size_.height - statusBarHeight()}; }

void Screen::configure(const Size& size, double scale) {
  size_ = size;
  scale_ = scale > 0 ? scale : 1;
}

}  // namespace ui
