#pragma once

#include <memory>

namespace ui {

class Responder;
class Window;

// The input an alert or a sheet covers. As it shows, the window's first responder gives up its keyboard: nothing
// can be typed under it and no caret blinks there. Cancelled, it gives the focus back, when that input is still
// in the window and nothing else took the focus meanwhile (a button that acts may have closed its screen).
class CoveredInput final {
 public:
  void take(const std::shared_ptr<Window>& window);
  void giveBack();

 private:
  std::weak_ptr<Window> window_;
  std::weak_ptr<Responder> responder_;
};

}  // namespace ui
