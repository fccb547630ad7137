#pragma once

#include "Platform/UI/Geometry/Rect.h"

#include <functional>
#include <memory>
#include <optional>

namespace fnd {
class Timer;
}

namespace ui {

class Layer;
class View;

// The blinking caret of a text input on fnd::Clock: shown for half a second, hidden for half a second, and
// shown solid again from each keystroke on. It is a layer over the view's drawing, so a blink draws again only the
// caret's few pixels, not the view's text; a keystroke redraws the view.
class TextInputCaret final {
 public:
  static constexpr double kPhase = 0.5;

  TextInputCaret() = default;
  ~TextInputCaret();
  TextInputCaret(const TextInputCaret&) = delete;
  TextInputCaret& operator=(const TextInputCaret&) = delete;

  // `shownAt` answers where the caret stands in the view's coordinates, or nothing while the view shows none.
  void start(const std::shared_ptr<View>& view, std::function<std::optional<Rect>()> shownAt);
  // A keystroke: the blinking starts over from shown.
  void restart();
  void stop();
  [[nodiscard]] bool isVisible() const;
  // Puts the caret where the view now draws it (from its drawRect, which runs whenever its text or place change).
  void place();

 private:
  void schedule();
  void flip();

  std::weak_ptr<View> view_;
  std::function<std::optional<Rect>()> shownAt_;
  std::shared_ptr<Layer> layer_;
  std::shared_ptr<fnd::Timer> timer_;
  double since_ = 0;
  bool running_ = false;
};

}  // namespace ui
