#pragma once

// Shared by the video screen tests: clips made in code, a host screen to present from, and colour probes.

#include "tests/Classes/AppEnvironmentForTests.h"
#include "tests/Platform/Media/VideoFixtures.h"
#include "tests/support/UIDriver.h"

#include "Classes/shell/widgets/KRBaseNavController.h"

#include "Platform/Foundation/Sandbox.h"
#include "Platform/UI/Controllers/NavigationController.h"
#include "Platform/UI/Controllers/ViewController.h"
#include "Platform/UI/Views/Screen.h"

#include <QColor>
#include <QDir>
#include <QImage>

namespace korrintest::videoscreens {

class VideoScreenTestCase : public UITestCase {
 protected:
  void SetUp() override {
    UITestCase::SetUp();
    host = std::make_shared<ui::ViewController>();
    window()->setRootViewController(host);
    advance(0.1);
  }

  // A quadrant clip in the sandbox's tmp/.
  QString clip(const QString& name, const video::ClipSpec& spec = {{240, 240}, 2.0, 12, 0, true}) {
    const QString path = QDir(fnd::Sandbox::temporaryPath()).filePath(name);
    video::writeClip(path, spec);
    return path;
  }

  // Presents a screen as the root of a navigation stack with the bar hidden, as the callers do.
  std::shared_ptr<ui::NavigationController> presentInNavigation(const ui::ViewController::Ptr& root) {
    auto nav = KRBaseNavController::withRootViewController(root);
    nav->setNavigationBarHidden(true);
    host->presentViewController(nav, false);
    advance(0.1);
    return nav;
  }

  // The colour at a point of a view in a screenshot of the window.
  static QColor at(const QImage& shot, const ui::View::Ptr& view, double x, double y) {
    const double s = shot.width() / ui::Screen::mainScreen().bounds().width();
    const auto p = view->convertPointToView(ui::Point(x, y), nullptr);
    return shot.pixelColor(int(p.x * s), int(p.y * s));
  }

  std::shared_ptr<ui::ViewController> host;
};

}  // namespace korrintest::videoscreens
