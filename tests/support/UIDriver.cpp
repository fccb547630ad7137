/*
 * Plays a user's fingers on a window: each gesture becomes touch events sent through the window's
 * touch delivery, with virtual time advanced between them so that recognizers and timers see
 * realistic gaps. The fixture makes a fresh window and a driver for each test, and resets the
 * animator, touch delivery and screen around it. Searches walk the view tree, and screenshots also
 * look for text that is cut off.
 */
#include "tests/support/UIDriver.h"

#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/UI/Controllers/ActionSheet.h"
#include "Platform/UI/Controllers/AlertView.h"
#include "Platform/UI/Animation/Animator.h"
#include "Platform/UI/Controls/Button.h"
#include "Platform/UI/Views/Screen.h"
#include "Platform/UI/Views/TextFit.h"
#include "Platform/UI/Gestures/TouchDelivery.h"

#include <cmath>

#include <QDir>

namespace korrintest {

void resetUIState() {
  ui::Animator::shared().reset();
  ui::TouchDelivery::resetAll();
  ui::Screen::mainScreen().reset();
}

void UITestCase::SetUp() {
  // The platform reset comes first, as it sets the virtual clock and empties the run loop before a
  // window exists.
  TestCase::SetUp();
  resetUIState();
  window_ = std::make_shared<ui::Window>();
  window_->makeKeyAndVisible();
  driver_ = std::make_unique<UIDriver>(window_);
}

void UITestCase::TearDown() {
  // Checked while the window and driver still exist. It is left out when the test allows cut text,
  // or when the metrics it named are no longer the current ones.
  if (!cutTextAllowed_ && (metricsInUse_ == nullptr || metricsInUse_ == &ui::TextMetrics::current())) {
    driver_->expectNoCutText();
  }
  driver_.reset();
  window_.reset();
  // Interface state goes after the window and before the base class discards queued work and the
  // sandbox.
  resetUIState();
  TestCase::TearDown();
}

QString UITestCase::tempPath(const QString& name) const { return QDir(sandboxRoot()).filePath(name); }

UIDriver::UIDriver(std::shared_ptr<ui::Window> window) : window_(std::move(window)) {}

void UIDriver::touchDown(const ui::Point& p, int finger) {
  ui::TouchDelivery::forWindow(window_).touchBegan(finger, p);
}

void UIDriver::touchMove(const ui::Point& p, int finger) {
  ui::TouchDelivery::forWindow(window_).touchMoved(finger, p);
}

void UIDriver::touchUp(const ui::Point& p, int finger) { ui::TouchDelivery::forWindow(window_).touchEnded(finger, p); }

void UIDriver::touchCancel(int finger) { ui::TouchDelivery::forWindow(window_).touchCancelled(finger); }

void UIDriver::tapAt(const ui::Point& p) {
  touchDown(p);
  // The finger stays down for 0.05 s of virtual time, and whatever falls due in it runs before the
  // finger lifts.
  fnd::RunLoop::main().advance(0.05);
  touchUp(p);
  fnd::RunLoop::main().drain();
}

void UIDriver::tap(const ui::View::Ptr& view) {
  const ui::Rect b = view->bounds();
  // The centre is in the view's own coordinates, while touches are sent in the window's. The touch
  // goes to that point, so a view lying on top may receive it instead.
  tapAt(view->convertPointToView(b.center(), nullptr));
}

void UIDriver::doubleTapAt(const ui::Point& p) {
  tapAt(p);
  // The second touch begins 0.05 s after the first ends, 0.1 s after it began.
  fnd::RunLoop::main().advance(0.05);
  tapAt(p);
}

void UIDriver::longPressAt(const ui::Point& p, double seconds) {
  touchDown(p);
  fnd::RunLoop::main().advance(seconds);
  touchUp(p);
  fnd::RunLoop::main().drain();
}

void UIDriver::pan(const ui::Point& from, const ui::Point& to, double seconds, int steps, bool release) {
  // At least one step, as the time and the distance are divided by it.
  steps = std::max(1, steps);
  touchDown(from);
  for (int i = 1; i <= steps; ++i) {
    fnd::RunLoop::main().advance(seconds / steps);
    // From x 0 to 100 in 4 steps the finger moves to 25, 50, 75 and 100, so the last move already
    // lies on the end point. Without a release the finger stays down there, for the test to move
    // on or lift.
    const double f = double(i) / steps;
    touchMove({from.x + (to.x - from.x) * f, from.y + (to.y - from.y) * f});
  }
  if (release) {
    touchUp(to);
  }
  fnd::RunLoop::main().drain();
}

void UIDriver::pinch(const ui::Point& c, double startDistance, double scale, double seconds, int steps) {
  steps = std::max(1, steps);
  // The fingers lie on a level line, each half the distance from the centre. With a start of 100
  // and a scale of 2 in 4 steps, the distance goes 125, 150, 175, 200, and each finger ends 100
  // from the centre.
  const auto at = [&](double d, int finger) { return ui::Point{c.x + (finger == 0 ? -d / 2 : d / 2), c.y}; };
  touchDown(at(startDistance, 0), 0);
  touchDown(at(startDistance, 1), 1);
  // Kept outside the loop, so the fingers lift where they last moved to.
  double d = startDistance;
  for (int i = 1; i <= steps; ++i) {
    fnd::RunLoop::main().advance(seconds / steps);
    d = startDistance * (1 + (scale - 1) * double(i) / steps);
    touchMove(at(d, 0), 0);
    touchMove(at(d, 1), 1);
  }
  touchUp(at(d, 0), 0);
  touchUp(at(d, 1), 1);
  fnd::RunLoop::main().drain();
}

namespace {
// The newest alert or sheet in the window: the last one added.
ui::View::Ptr newestAlert(const std::shared_ptr<ui::Window>& window) {
  const auto& subs = window->subviews();
  // Later subviews are newer, so the search runs from the back. Only the window's direct subviews
  // are looked at.
  for (auto it = subs.rbegin(); it != subs.rend(); ++it) {
    if (std::dynamic_pointer_cast<ui::AlertView>(*it) || std::dynamic_pointer_cast<ui::ActionSheet>(*it)) {
      return *it;
    }
  }
  return nullptr;
}
}  // namespace

// Dismisses the alert directly, without a touch; tapAlertButton goes through the button itself.
// False when neither an alert nor a sheet is up.
bool UIDriver::pressAlertButton(int index) {
  auto view = newestAlert(window_);
  if (auto alert = std::dynamic_pointer_cast<ui::AlertView>(view)) {
    alert->dismissWithClickedButtonIndex(index, false);
    return true;
  }
  if (auto sheet = std::dynamic_pointer_cast<ui::ActionSheet>(view)) {
    sheet->dismissWithClickedButtonIndex(index, false);
    return true;
  }
  return false;
}

bool UIDriver::tapAlertButton(const QString& title) {
  auto alert = newestAlert(window_);
  if (!alert) {
    return false;
  }
  // Button frames must be settled first, since the tap is aimed at a frame's centre.
  window_->layoutIfNeeded();
  std::vector<ui::View::Ptr> stack{alert};
  while (!stack.empty()) {
    auto v = stack.back();
    stack.pop_back();
    if (auto button = std::dynamic_pointer_cast<ui::Button>(v); button && button->titleForState(0) == title) {
      tap(button);
      return true;
    }
    for (const auto& s : v->subviews()) {
      stack.push_back(s);
    }
  }
  return false;
}

QImage UIDriver::screenshot(const QString& pngPath) {
  QImage image = window_->renderImage();
  if (!pngPath.isEmpty()) {
    image.save(pngPath, "PNG");
  }
  // Comes after the save, so the picture is written even when cut text fails the test.
  expectNoCutText();
  return image;
}

void UIDriver::expectNoCutText() {
  for (const auto& cut : ui::TextFit::check(*window_)) {
    const QString named = ui::TextFit::describe(cut);
    // Each cut is reported once per driver, however many screenshots show it.
    if (cutsNamed_.insert(named).second) {
      ADD_FAILURE() << "text cut on screen: " << named.toStdString();
    }
  }
}

bool UIDriver::runUntil(const std::function<bool()>& condition, double seconds, double step) {
  auto& loop = fnd::RunLoop::main();
  // Time here is virtual. With 1 s and a step of 0.25 the condition is asked at 0, 0.25, 0.5, 0.75
  // and 1, the last time with the time already spent. The step must be above zero, or the time
  // never runs out.
  for (double spent = 0;; spent += step) {
    loop.drain();
    if (condition()) {
      return true;
    }
    if (spent >= seconds) {
      return false;
    }
    loop.advance(step);
  }
}

ui::View::Ptr UIDriver::findView(const std::function<bool(const ui::View&)>& predicate) const {
  std::vector<ui::View::Ptr> stack{window_};
  while (!stack.empty()) {
    auto v = stack.back();
    stack.pop_back();
    if (predicate(*v)) {
      return v;
    }
    const auto& subs = v->subviews();
    // Pushed in reverse so that the first subview is popped first: a parent comes before its
    // children, and siblings follow in their own order. The window itself can match too.
    for (auto it = subs.rbegin(); it != subs.rend(); ++it) {
      stack.push_back(*it);
    }
  }
  return nullptr;
}

}  // namespace korrintest
