#pragma once

// Driving the UI layer from tests: a fixture that gives each test a fresh key window on the default screen
// with animations reset, and a driver that taps, long-presses, pans, swipes and pinches at window points
// through the window's touch delivery (timed on the virtual clock), runs the loop until a condition holds,
// and saves screenshots.

#include "tests/support/TestCase.h"

#include "Platform/UI/Geometry/Point.h"
#include "Platform/UI/Text/TextMetrics.h"
#include "Platform/UI/Views/View.h"
#include "Platform/UI/Views/Window.h"

#include <QImage>
#include <QString>

#include <functional>
#include <memory>
#include <set>
#include <vector>

namespace korrintest {

class UIDriver final {
 public:
  explicit UIDriver(std::shared_ptr<ui::Window> window);

  [[nodiscard]] const std::shared_ptr<ui::Window>& window() const { return window_; }

  // A touch down and up at a window point, 0.05 s apart.
  void tapAt(const ui::Point& windowPoint);
  // At the centre of the view.
  void tap(const ui::View::Ptr& view);
  // Two taps 0.1 s apart: the second has a tap count of 2.
  void doubleTapAt(const ui::Point& windowPoint);
  // Holds a finger still for `seconds` of the virtual clock, then lifts it.
  void longPressAt(const ui::Point& windowPoint, double seconds = 1.0);
  // Moves a finger from one point to another in `steps` moves over `seconds`, then lifts it (or keeps it
  // down with release false).
  void pan(const ui::Point& from, const ui::Point& to, double seconds = 0.3, int steps = 10, bool release = true);
  // A quick flick: the speed is the distance over the time, in points per second.
  void swipe(const ui::Point& from, const ui::Point& to, double seconds = 0.1) { pan(from, to, seconds, 4); }
  // Two fingers moving apart (scale > 1) or together around a centre.
  void pinch(const ui::Point& center, double startDistance, double scale, double seconds = 0.3, int steps = 10);

  // Single touch phases by hand.
  void touchDown(const ui::Point& windowPoint, int finger = 0);
  void touchMove(const ui::Point& windowPoint, int finger = 0);
  void touchUp(const ui::Point& windowPoint, int finger = 0);
  void touchCancel(int finger = 0);

  // Presses a button of the newest alert or action sheet on screen by its index; false when none is shown.
  bool pressAlertButton(int index);
  // Taps the button of the newest alert or sheet whose title is `title` through touches.
  bool tapAlertButton(const QString& title);

  // Renders the window (presentation values included) and writes it as PNG; returns the image. Text the window
  // shows cut (ui::TextFit) fails the test, each cut named once.
  QImage screenshot(const QString& pngPath = {});
  // The same check without a picture: a failure per cut not named before.
  void expectNoCutText();

  // Turns the main loop (and the virtual clock by `step`) until the condition holds; false after `seconds`
  // of virtual time.
  static bool runUntil(const std::function<bool()>& condition, double seconds = 5.0, double step = 0.05);

  // Finds the first view (depth first) that satisfies the predicate.
  [[nodiscard]] ui::View::Ptr findView(const std::function<bool(const ui::View&)>& predicate) const;

 private:
  std::shared_ptr<ui::Window> window_;
  std::set<QString> cutsNamed_;
};

// A test of the UI layer: the platform fixture plus a fresh screen, a key window and a driver. What the window
// still shows when the test ends is checked for cut text, as at each screenshot, unless the text metrics changed
// since the test last reached for the window or the driver (a fixture put its own back first); a test whose
// fixture cuts text on purpose calls allowCutText().
class UITestCase : public TestCase {
 protected:
  void SetUp() override;
  void TearDown() override;

  [[nodiscard]] const std::shared_ptr<ui::Window>& window() const {
    metricsInUse_ = &ui::TextMetrics::current();
    return window_;
  }
  [[nodiscard]] UIDriver& driver() {
    metricsInUse_ = &ui::TextMetrics::current();
    return *driver_;
  }
  // A path in the test's temporary folder.
  [[nodiscard]] QString tempPath(const QString& name) const;
  void allowCutText() { cutTextAllowed_ = true; }

 private:
  bool cutTextAllowed_ = false;
  // The text metrics in force when the test last reached for the window or the driver: the screen was laid out
  // in them.
  mutable const ui::TextMetrics* metricsInUse_ = nullptr;
  std::shared_ptr<ui::Window> window_;
  std::unique_ptr<UIDriver> driver_;
};

// Puts the UI layer's process-wide state back: animations, screen.
void resetUIState();

}  // namespace korrintest
