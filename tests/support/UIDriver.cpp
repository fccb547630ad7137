#include "tests/support/UIDriver.h"

#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/UI/Animator.h"
#include "Platform/UI/Screen.h"

#include <QDir>

namespace korrintest {

void resetUIState() {
  ui::Animator::shared().reset();
  ui::Screen::mainScreen().reset();
}

void UITestCase::SetUp() {
  TestCase::SetUp();
  resetUIState();
  window_ = std::make_shared<ui::Window>();
  window_->makeKeyAndVisible();
  driver_ = std::make_unique<UIDriver>(window_);
}

void UITestCase::TearDown() {
  driver_.reset();
  window_.reset();
  resetUIState();
  TestCase::TearDown();
}

QString UITestCase::tempPath(const QString& name) const { return QDir(sandboxRoot()).filePath(name); }

UIDriver::UIDriver(std::shared_ptr<ui::Window> window) : window_(std::move(window)) {}

QImage UIDriver::screenshot(const QString& pngPath) {
  QImage image = window_->renderImage();
  if (!pngPath.isEmpty()) {
    image.save(pngPath, "PNG");
  }
  return image;
}

bool UIDriver::runUntil(const std::function<bool()>& condition, double seconds, double step) {
  auto& loop = fnd::RunLoop::main();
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
    for (auto it = subs.rbegin(); it != subs.rend(); ++it) {
      stack.push_back(*it);
    }
  }
  return nullptr;
}

}  // namespace korrintest
