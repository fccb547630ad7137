#include "Platform/UI/Views/StatusBar.h"

namespace ui {

StatusBar& StatusBar::shared() {
  static StatusBar bar;
  return bar;
}

void StatusBar::setStyle(StatusBarStyle style, bool animated) {
  style_ = style;
  lastAnimation_ = animated ? StatusBarAnimation::Fade : StatusBarAnimation::None;
}

void StatusBar::setHidden(bool hidden, StatusBarAnimation animation) {
  hidden_ = hidden;
  lastAnimation_ = animation;
}

void StatusBar::reset() { *this = StatusBar(); }

}  // namespace ui
