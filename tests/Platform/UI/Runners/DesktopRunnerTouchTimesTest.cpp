#include "tests/support/UIDriver.h"

#include "Platform/Foundation/Application.h"
#include "Platform/Foundation/ApplicationDelegate.h"
#include "Platform/Foundation/Pasteboard.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/UI/Gestures/LongPressGestureRecognizer.h"
#include "Platform/UI/Gestures/TapGestureRecognizer.h"
#include "Platform/UI/Input/EditMenu.h"
#include "Platform/UI/Input/TextView.h"
#include "Platform/UI/Runners/DesktopRunner.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QWidget>

// The desktop stamps each mouse event with the time it was made; on a busy machine the program reaches the event
// later. A press is judged by the stamps: a short one that waited in the queue while a hold's half second ran out
// is still a tap.

namespace {

using korrintest::UITestCase;

constexpr quint64 kStart = 5'000'000;  // the desktop's clock, milliseconds

class QuietDelegate final : public fnd::ApplicationDelegate {};

class DesktopRunnerTouchTimesTest : public UITestCase {
 protected:
  void SetUp() override {
    UITestCase::SetUp();
    ASSERT_TRUE(fnd::Application::sharedApplication()->launch(delegate_));
  }
  std::shared_ptr<QuietDelegate> delegate_ = std::make_shared<QuietDelegate>();

  static QMouseEvent* mouse(QWidget* surface, QEvent::Type type, const QPointF& at, quint64 stamp) {
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    auto* e = new QMouseEvent(type, at, surface->mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
    e->setTimestamp(stamp);
    return e;
  }

  // A press at `at` stamped kStart, reached at once; its release made `held` seconds later is queued then, and
  // the loop comes back to it `late` seconds after that (timers that fall due meanwhile run first).
  static void press(QWidget* surface, const QPointF& at, double held, double late) {
    std::unique_ptr<QMouseEvent> down(mouse(surface, QEvent::MouseButtonPress, at, kStart));
    QCoreApplication::sendEvent(surface, down.get());
    fnd::RunLoop::main().advance(held);
    QCoreApplication::postEvent(surface,
                                mouse(surface, QEvent::MouseButtonRelease, at, kStart + quint64(held * 1000)));
    fnd::RunLoop::main().advance(late);
    QCoreApplication::processEvents();
    fnd::RunLoop::main().drain();
  }

  struct Case {
    const char* what;
    double held;
    double late;
    bool longPress;
  };
  static constexpr Case kCases[] = {
      {"a 0.1 s press reached on time", 0.1, 0.0, false},
      {"a 0.1 s press whose lift waits 0.6 s", 0.1, 0.6, false},
      {"an 80 ms press whose lift waits 1 s", 0.08, 1.0, false},
      {"a 0.7 s hold", 0.7, 0.0, true},
      {"a 0.7 s hold whose lift waits 0.5 s", 0.7, 0.5, true},
  };
};

// A message bubble's pair: a tap plays, a long press opens the menu.
TEST_F(DesktopRunnerTouchTimesTest, AShortPressIsATapHoweverLateItsLiftIsReached) {
  for (const Case& c : kCases) {
    auto bubble = std::make_shared<ui::View>(ui::Rect(50, 100, 200, 60));
    window()->addSubview(bubble);
    int taps = 0;
    int longPresses = 0;
    bubble->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>([&](ui::GestureRecognizer&) { ++taps; }));
    bubble->addGestureRecognizer(std::make_shared<ui::LongPressGestureRecognizer>([&](ui::GestureRecognizer& r) {
      if (r.state() == ui::GestureRecognizerState::Began) ++longPresses;
    }));
    {
      ui::DesktopRunner runner(window());
      press(runner.widget(), QPointF(150, 130), c.held, c.late);
    }
    EXPECT_EQ(longPresses, c.longPress ? 1 : 0) << c.what;
    EXPECT_EQ(taps, c.longPress ? 0 : 1) << c.what;
    bubble->removeFromSuperview();
    fnd::RunLoop::main().advance(1);
  }
}

// A text box's own hold: a short press reached late puts the caret and brings no menu.
TEST_F(DesktopRunnerTouchTimesTest, AShortPressOnATextBoxBringsNoMenuHoweverLateItsLiftIsReached) {
  fnd::Pasteboard::generalPasteboard()->setString(QStringLiteral("贴上"));
  for (const Case& c : kCases) {
    auto box = std::make_shared<ui::TextView>(ui::Rect(20, 100, 280, 80));
    box->setText(QStringLiteral("我们"));
    window()->addSubview(box);
    {
      ui::DesktopRunner runner(window());
      press(runner.widget(), QPointF(150, 130), c.held, c.late);
      EXPECT_EQ(ui::EditMenu::sharedMenuController().isMenuVisible(), c.longPress) << c.what;
      EXPECT_TRUE(box->isFirstResponder()) << c.what;
    }
    ui::EditMenu::sharedMenuController().setMenuVisible(false);
    box->resignFirstResponder();
    box->removeFromSuperview();
    fnd::RunLoop::main().advance(1);
  }
}

}  // namespace
