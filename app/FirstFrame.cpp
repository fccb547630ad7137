#include "app/FirstFrame.h"

#include "Libraries/KRTabBarController/KRTabBarController.h"
#include "Platform/UI/Views/Window.h"

#include <QImage>

#include <unistd.h>

namespace first_frame {

void drawReportAndExit(const std::shared_ptr<ui::Window>& window, qint64 spawnedNs) {
  bool main = false;
  if (window) {
    window->layoutIfNeeded();
    const QImage frame = window->renderImage();
    main = !frame.isNull() && std::dynamic_pointer_cast<KRTabBarController>(window->rootViewController()) != nullptr;
  }
  report(main ? "frame" : "not-main-interface", spawnedNs);
  ::_exit(main ? 0 : 1);
}

}  // namespace first_frame
