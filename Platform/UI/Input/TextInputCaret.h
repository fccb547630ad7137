#pragma once

#include <memory>

namespace fnd {
class Timer;
}

namespace ui {

class View;

// The blinking caret of a text input on fnd::Clock: shown for half a second, hidden for half a second, and
// shown solid again from each keystroke on. While it runs, the view is redrawn at every flip.
class TextInputCaret final {
 public:
  static constexpr double kPhase = 0.5;

  TextInputCaret() = default;
  ~TextInputCaret();
  TextInputCaret(const TextInputCaret&) = delete;
  TextInputCaret& operator=(const TextInputCaret&) = delete;

  void start(const std::shared_ptr<View>& view);
  // A keystroke: the blinking starts over from shown.
  void restart();
  void stop();
  [[nodiscard]] bool isVisible() const;

 private:
  void schedule();

  std::weak_ptr<View> view_;
  std::shared_ptr<fnd::Timer> timer_;
  double since_ = 0;
  bool running_ = false;
};

}  // namespace ui
