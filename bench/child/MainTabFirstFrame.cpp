// The child of the process-start benchmark: the program's own launch, linked as the application is and nothing
// more (no benchmark harness, no stand-ins), so the figure is the application's start and not the bench's.
// On the sandbox in KORRIN_BENCH_CHILD_SANDBOX it launches the delegate once, draws the window's first frame
// offscreen and prints whether that frame is the main tab bar, the time since its parent spawned it (nanoseconds
// of the steady clock in KORRIN_BENCH_CHILD_SPAWNED_NS), its resident size and the shared objects it has mapped;
// then it leaves without tearing down (the end of a process is not part of its start).

#include "bench/BenchEnvironment.h"
#include "bench/floor/ProcessFacts.h"

#include "Classes/shell/KRAppDelegate.h"
#include "Libraries/KRTabBarController/KRTabBarController.h"
#include "Platform/Foundation/Application.h"
#include "Platform/Foundation/Heap.h"
#include "Platform/Foundation/Sandbox.h"
#include "Platform/UI/Views/Screen.h"
#include "Platform/UI/Views/Window.h"

#include <QGuiApplication>
#include <QImage>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <unistd.h>

int main(int argc, char** argv) {
  const qint64 spawnedNs = bench_process::spawnedNanoseconds();
  // As the application's main() begins.
  fnd::heap::reserveOnLargePages();
  const char* sandbox = std::getenv(bench_process::kSandboxVariable);
  if (sandbox == nullptr) {
    std::fprintf(stderr, "%s names no sandbox\n", bench_process::kSandboxVariable);
    return 2;
  }
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QGuiApplication app(argc, argv);
  fnd::Sandbox::setRoot(QString::fromLocal8Bit(sandbox));
  const auto application = fnd::Application::sharedApplication();
  auto delegate = std::make_shared<KRAppDelegate>();
  auto window = std::make_shared<ui::Window>(ui::Screen::mainScreen().bounds());
  delegate->setWindow(window);
  application->launch(delegate);
  window->layoutIfNeeded();
  const QImage frame = window->renderImage();
  const bool tabBar = std::dynamic_pointer_cast<KRTabBarController>(window->rootViewController()) && !frame.isNull();
  bench_process::reportFrame(tabBar ? "frame" : "no-tab-bar", spawnedNs);
  ::_exit(0);
}
