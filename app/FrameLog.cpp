#include "app/FrameLog.h"

#include <QEvent>
#include <QMouseEvent>
#include <QObject>
#include <QPaintEvent>
#include <QWidget>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace frame_log {

namespace {

long long steadyNanoseconds() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

class Watcher final : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        std::printf("%s %lld %.1f %.1f\n", event->type() == QEvent::MouseButtonPress ? "press" : "release",
                    steadyNanoseconds(), mouse->position().x(), mouse->position().y());
        std::fflush(stdout);
        break;
      }
      case QEvent::Paint: {
        // The frame was drawn before; this hands its pixels to the desktop.
        const QRect r = static_cast<QPaintEvent*>(event)->rect();
        std::printf("frame %lld %d %d %d %d\n", steadyNanoseconds(), r.x(), r.y(), r.width(), r.height());
        std::fflush(stdout);
        break;
      }
      default:
        break;
    }
    return QObject::eventFilter(watched, event);
  }
};

}  // namespace

void watchIfAsked(QWidget* surface) {
  if (surface == nullptr || std::getenv(kVariable) == nullptr) return;
  surface->installEventFilter(new Watcher(surface));
}

}  // namespace frame_log
