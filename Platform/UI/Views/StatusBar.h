#pragma once

#include "Platform/UI/Controllers/ViewController.h"

namespace ui {

// The phone's status bar as the program sets it: style and visibility with the animation last asked for.
// Nothing is drawn; screens and tests read the state.
class StatusBar final {
 public:
  [[nodiscard]] static StatusBar& shared();

  [[nodiscard]] StatusBarStyle style() const { return style_; }
  void setStyle(StatusBarStyle style, bool animated = false);
  [[nodiscard]] bool isHidden() const { return hidden_; }
  void setHidden(bool hidden, StatusBarAnimation animation = StatusBarAnimation::None);
  [[nodiscard]] StatusBarAnimation lastAnimation() const { return lastAnimation_; }
  [[nodiscard]] static constexpr double height() { return 20; }
  void reset();

 private:
  StatusBar() = default;
  StatusBarStyle style_ = StatusBarStyle::Default;
  bool hidden_ = false;
  StatusBarAnimation lastAnimation_ = StatusBarAnimation::None;
};

}  // namespace ui
