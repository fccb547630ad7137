#include "tests/support/UIDriver.h"

#include "Platform/Foundation/Application.h"
#include "Platform/Foundation/ApplicationDelegate.h"
#include "Platform/UI/Controllers/ViewController.h"
#include "Platform/UI/Controls/Button.h"
#include "Platform/UI/Runners/DesktopRunner.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QMouseEvent>
#include <QStringList>
#include <QWidget>

#include <functional>

// The desktop window is a widget: this program runs with a widget application.
std::unique_ptr<QGuiApplication> korrintest::makeApplication(int& argc, char** argv) {
  return std::make_unique<QApplication>(argc, argv);
}

namespace {

using fnd::ApplicationState;
using korrintest::UITestCase;

class LoggingDelegate final : public fnd::ApplicationDelegate {
 public:
  void applicationWillResignActive(fnd::Application&) override {
    calls << QStringLiteral("resign");
    if (onResign) onResign();
  }
  void applicationDidEnterBackground(fnd::Application&) override { calls << QStringLiteral("background"); }
  void applicationWillEnterForeground(fnd::Application&) override { calls << QStringLiteral("foreground"); }
  void applicationDidBecomeActive(fnd::Application&) override { calls << QStringLiteral("active"); }
  QStringList calls;
  std::function<void()> onResign;
};

class DesktopRunnerLifeTest : public UITestCase {
 protected:
  void SetUp() override {
    UITestCase::SetUp();
    ASSERT_TRUE(app()->launch(delegate_));
    delegate_->calls.clear();
  }
  static std::shared_ptr<fnd::Application> app() { return fnd::Application::sharedApplication(); }
  std::shared_ptr<LoggingDelegate> delegate_ = std::make_shared<LoggingDelegate>();
};

// Each step as Qt delivers it to the desktop window, then the application's state and the delegate's calls it
// made. Another window taking the focus leaves the application active; coming back resigns and activates it
// again. Changes that do not apply (a deactivation in the background, an activation with no absence) change
// nothing.
TEST_F(DesktopRunnerLifeTest, TheWindowsActivationAndMinimisingDriveTheApplicationAsAPhonesScreenWould) {
  ui::DesktopRunner runner(window());
  QWidget* surface = runner.widget();
  const auto send = [surface](QEvent::Type type) {
    QEvent e(type);
    QCoreApplication::sendEvent(surface, &e);
  };
  struct Step {
    const char* what;
    std::function<void()> act;
    ApplicationState state;
    QStringList calls;
  };
  const std::vector<Step> steps = {
      {"another window takes the focus", [&] { send(QEvent::WindowDeactivate); }, ApplicationState::Active, {}},
      {"the window gets it back", [&] { send(QEvent::WindowActivate); }, ApplicationState::Active,
       {"resign", "active"}},
      {"activated again", [&] { send(QEvent::WindowActivate); }, ApplicationState::Active, {}},
      {"minimised", [&] { surface->setWindowState(Qt::WindowMinimized); }, ApplicationState::Background,
       {"resign", "background"}},
      {"loses the focus while minimised", [&] { send(QEvent::WindowDeactivate); }, ApplicationState::Background, {}},
      {"restored", [&] { surface->setWindowState(Qt::WindowNoState); }, ApplicationState::Active,
       {"foreground", "active"}},
      {"focus after the restore", [&] { send(QEvent::WindowActivate); }, ApplicationState::Active, {}},
      {"resigned, then minimised", [&] {
         send(QEvent::WindowDeactivate);
         surface->setWindowState(Qt::WindowMinimized);
       },
       ApplicationState::Background, {"resign", "background"}},
      {"restored and focused", [&] {
         surface->setWindowState(Qt::WindowNoState);
         send(QEvent::WindowActivate);
       },
       ApplicationState::Active, {"foreground", "active"}},
      // The program hiding its own window at the end is no trip to the background.
      {"hidden by the program", [&] { surface->hide(); }, ApplicationState::Active, {}},
  };
  for (const auto& step : steps) {
    delegate_->calls.clear();
    step.act();
    EXPECT_EQ(app()->applicationState(), step.state) << step.what;
    EXPECT_EQ(delegate_->calls, step.calls) << step.what;
  }
}

}  // namespace

namespace {

// A controller whose whole screen is one button counting its taps.
std::shared_ptr<ui::ViewController> screenWithButton(int* taps) {
  auto controller = std::make_shared<ui::ViewController>();
  auto button = std::make_shared<ui::Button>(controller->view()->bounds());
  button->addTarget([taps](ui::Control&) { ++*taps; }, ui::ControlEventTouchUpInside);
  controller->view()->addSubview(button);
  return controller;
}

void click(QWidget* surface, const QPointF& at) {
  for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseMove, QEvent::MouseButtonRelease}) {
    QMouseEvent e(type, at, surface->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                  type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(surface, &e);
  }
}

// Back from another window, a click into the window is read after the return. When the return puts something
// over the screen (as a lock does when the application resigns), that click, up to its release, reaches nothing:
// neither what is now covered nor the cover. Without a new cover it is an ordinary tap.
TEST_F(DesktopRunnerLifeTest, AClickThatBringsTheWindowBackOverANewCoverReachesNothing) {
  struct Case {
    const char* what;
    bool coverOnReturn;
    int screenTaps;
  };
  for (const Case& c : {Case{"a cover goes up on the return", true, 0}, Case{"nothing new on the return", false, 1}}) {
    int screenTaps = 0;
    int coverTaps = 0;
    const auto root = screenWithButton(&screenTaps);
    window()->setRootViewController(root);
    const auto cover = screenWithButton(&coverTaps);
    delegate_->onResign = [&] {
      if (c.coverOnReturn && !root->presentedViewController()) root->presentViewController(cover, false);
    };
    {
      ui::DesktopRunner runner(window());
      QWidget* surface = runner.widget();
      QEvent away(QEvent::WindowDeactivate);
      QCoreApplication::sendEvent(surface, &away);
      click(surface, QPointF(100, 200));
      EXPECT_EQ(screenTaps, c.screenTaps) << c.what;
      EXPECT_EQ(coverTaps, 0) << c.what;
      EXPECT_EQ(root->presentedViewController() == cover, c.coverOnReturn) << c.what;
      // The next click is an ordinary tap on whatever is on top.
      click(surface, QPointF(100, 200));
      EXPECT_EQ(coverTaps, c.coverOnReturn ? 1 : 0) << c.what;
      EXPECT_EQ(screenTaps, c.screenTaps + (c.coverOnReturn ? 0 : 1)) << c.what;
    }
    delegate_->onResign = nullptr;
    if (root->presentedViewController()) root->dismissViewControllerAnimated(false);
    window()->setRootViewController(nullptr);
  }
}

}  // namespace
