#include "Platform/UI/Runners/DesktopRunner.h"

#include "Platform/Foundation/Application.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Pasteboard.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/Thread.h"
#include "Platform/UI/Animation/Animator.h"
#include "Platform/UI/Controllers/ViewController.h"
#include "Platform/UI/Gestures/TouchDelivery.h"
#include "Platform/UI/Gestures/WheelTarget.h"
#include "Platform/UI/Input/TextInput.h"
#include "Platform/UI/Views/FrameDamage.h"
#include "Platform/UI/Views/FrameScheduler.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QHideEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QShowEvent>
#include <QWheelEvent>
#include <QWidget>
#include <QWindowStateChangeEvent>

#include <algorithm>
#include <cstdint>
#ifdef __SSE2__
#include <emmintrin.h>
#endif
#include <limits>
#include <utility>

namespace ui {

namespace {

// The controller presented last over the window's root: what covers the screen.
const ViewController* cover(const std::shared_ptr<Window>& window) {
  auto top = window ? window->rootViewController() : nullptr;
  while (top && top->presentedViewController()) top = top->presentedViewController();
  return top.get();
}

// The desktop stamps its input events in milliseconds on its own clock. A stamp maps onto fnd::Clock by the
// smallest lag seen between an event's stamp and its arrival, so an event that waited in the queue keeps the
// time it was made. A stamp that runs backwards or far ahead (another clock, a wrap) starts the count again.
// Set while a window paints: Qt's loop must not turn inside a paint.
bool painting = false;

class EventClock final {
 public:
  double map(quint64 stampMs) {
    const double now = fnd::Clock::now();
    if (stampMs == 0) {
      return now;
    }
    const double stamp = double(stampMs) / 1000.0;
    const double lag = now - stamp;
    if (!known_ || lag < offset_ || lag - offset_ > kLongestWait) {
      offset_ = lag;
      known_ = true;
    }
    return stamp + offset_;
  }

 private:
  // Longer than any stall a program lives through with a finger down.
  static constexpr double kLongestWait = 30;
  double offset_ = 0;
  bool known_ = false;
};

// A frame at most every sixtieth of a second, as a phone's display.
constexpr double kFrameInterval = 1.0 / 60;

}  // namespace

class DesktopRunner::Surface final : public QWidget {
 public:
  Surface(std::weak_ptr<Window> window, double zoom) : window_(std::move(window)), zoom_(zoom > 0 ? zoom : 1) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    if (auto w = window_.lock()) {
      const Rect b = w->bounds();
      setFixedSize(int(b.width() * zoom_), int(b.height() * zoom_));
    }
    listener_ = FrameScheduler::addListener([this](double notBefore) { want(notBefore); });
  }
  ~Surface() override {
    FrameScheduler::removeListener(listener_);
    if (tick_ != 0) fnd::RunLoop::main().cancel(tick_);
  }

 protected:
  // The desktop is shown the picture kept of the last frame; a frame is drawn here only when none was yet, or when
  // one was asked for while another window painted.
  void paintEvent(QPaintEvent*) override {
    const bool outer = !std::exchange(painting, true);
    if (shown_.isNull() || frameWanted_) {
      (void)frame();
    }
    QPainter p(this);
    if (shown_.isNull()) {
      p.fillRect(rect(), Qt::black);
    } else {
      p.drawImage(0, 0, shown_);
    }
    if (outer) painting = false;
  }
  // Draws the window's next frame into the picture the desktop is shown; returns the part of the widget that changed.
  QRegion frame() {
    // Drawing is painting to the loop: it must not turn inside.
    const bool outer = !std::exchange(painting, true);
    frameWanted_ = false;
    // Keeps the display's beat while frames follow each other; a frame after a pause starts a new one.
    const double now = fnd::Clock::now();
    lastFrame_ = std::exchange(fromTick_, false) && now - tickAt_ < kFrameInterval ? tickAt_ : now;
    inFrame_ = true;
    timed_ = std::numeric_limits<double>::infinity();
    QRegion changed;
    if (const auto w = window_.lock()) {
      const QImage image = w->renderImage();
      if (!image.isNull()) {
        const bool whole = shown_.isNull() || FrameDamage::lastWasWhole() || image.size() != drawnSize_;
        drawnSize_ = image.size();
        changed = whole ? QRegion(rect()) : onWidget(FrameDamage::lastDrawn(), image.size());
        present(image, changed);
      }
    } else if (shown_.isNull()) {
      changed = rect();
    }
    inFrame_ = false;
    if (outer) painting = false;
    // What changed while this frame was drawn, and animations on the screen, want the next one; what moves by
    // itself asked for its next step.
    if (FrameScheduler::needsFrame() || Animator::shared().needsFrames()) {
      want(-std::numeric_limits<double>::infinity());
    } else if (timed_ < std::numeric_limits<double>::infinity()) {
      want(timed_);
    }
    return changed;
  }
  // Copies the changed part of a frame into the picture the desktop is shown, scaled to the widget's pixels: only
  // that part is filtered, and a part whose pixels are whole multiples of the widget's comes out as the whole
  // picture's filtering would.
  void present(const QImage& image, const QRegion& changed) {
    if (shown_.size() != size()) {
      shown_ = QImage(size(), QImage::Format_RGB32);
      shown_.fill(Qt::black);
    }
    if (image.size() == size() * 2 && halvable(image)) {
      for (const QRect& r : changed) halve(image, r.intersected(shown_.rect()));
      return;
    }
    QPainter p(&shown_);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    const bool same = image.size() == size();
    const double fx = double(image.width()) / width();
    const double fy = double(image.height()) / height();
    for (const QRect& r : changed) {
      if (same) {
        p.drawImage(r.topLeft(), image, r);
        continue;
      }
      const QRect source =
          QRectF(r.x() * fx, r.y() * fy, r.width() * fx, r.height() * fy).toAlignedRect().intersected(image.rect());
      if (source.isEmpty()) continue;
      p.drawImage(r.topLeft(),
                  image.copy(source).scaled(r.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    }
  }
  static bool halvable(const QImage& image) {
    return image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32_Premultiplied;
  }
  // A frame drawn at twice the widget's pixels (the phone's scale 2 in a window at zoom 1), halved: each shown pixel
  // the rounded mean of its four. Qt's general smooth scaling of each changed part cost a banner's slide more in
  // its set-up and its hand-over to pool threads, every frame, than in the pixels. Premultiplied colours average as
  // they are; the desktop's picture is opaque.
  void halve(const QImage& image, const QRect& r) {
    constexpr std::uint32_t kEven = 0x00ff00ffU;
    for (int y = r.top(); y <= r.bottom(); ++y) {
      const auto* top = reinterpret_cast<const std::uint32_t*>(image.constScanLine(2 * y));
      const auto* bottom = reinterpret_cast<const std::uint32_t*>(image.constScanLine(2 * y + 1));
      auto* out = reinterpret_cast<std::uint32_t*>(shown_.scanLine(y));
      int x = r.left();
#ifdef __SSE2__
      // Four shown pixels at a time: the rows' mean, then the columns'; rounding twice lands within a unit.
      const __m128i opaque = _mm_set1_epi32(int(0xff000000U));
      for (; x + 3 <= r.right(); x += 4) {
        const auto* t = reinterpret_cast<const __m128i*>(top + 2 * x);
        const auto* u = reinterpret_cast<const __m128i*>(bottom + 2 * x);
        const __m128 rows0 = _mm_castsi128_ps(_mm_avg_epu8(_mm_loadu_si128(t), _mm_loadu_si128(u)));
        const __m128 rows1 = _mm_castsi128_ps(_mm_avg_epu8(_mm_loadu_si128(t + 1), _mm_loadu_si128(u + 1)));
        const __m128i left = _mm_castps_si128(_mm_shuffle_ps(rows0, rows1, _MM_SHUFFLE(2, 0, 2, 0)));
        const __m128i right = _mm_castps_si128(_mm_shuffle_ps(rows0, rows1, _MM_SHUFFLE(3, 1, 3, 1)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_or_si128(_mm_avg_epu8(left, right), opaque));
      }
#endif
      for (; x <= r.right(); ++x) {
        const std::uint32_t a = top[2 * x], b = top[2 * x + 1], c = bottom[2 * x], d = bottom[2 * x + 1];
        // Two channels a word, ten bits each is room for four sums.
        const std::uint32_t even = (a & kEven) + (b & kEven) + (c & kEven) + (d & kEven) + 0x00020002U;
        const std::uint32_t odd =
            ((a >> 8) & kEven) + ((b >> 8) & kEven) + ((c >> 8) & kEven) + ((d >> 8) & kEven) + 0x00020002U;
        out[x] = ((even >> 2) & kEven) | (((odd >> 2) & kEven) << 8) | 0xff000000U;
      }
    }
  }
  bool event(QEvent* e) override {
    switch (e->type()) {
      case QEvent::WindowActivate:
        DesktopRunner::windowActivated();
        break;
      case QEvent::WindowDeactivate:
        DesktopRunner::windowDeactivated();
        break;
      default:
        break;
    }
    return QWidget::event(e);
  }
  void changeEvent(QEvent* e) override {
    if (e->type() == QEvent::WindowStateChange) {
      const bool was = static_cast<QWindowStateChangeEvent*>(e)->oldState() & Qt::WindowMinimized;
      const bool is = windowState() & Qt::WindowMinimized;
      if (is && !was) {
        DesktopRunner::windowHidden();
      } else if (was && !is) {
        DesktopRunner::windowRestored();
      }
    }
    QWidget::changeEvent(e);
  }
  // Only the system's hiding and showing (another desktop, a window manager's unmapping): the program's own
  // hide at the end is not a trip to the background.
  void hideEvent(QHideEvent* e) override {
    if (e->spontaneous()) {
      DesktopRunner::windowHidden();
    }
    QWidget::hideEvent(e);
  }
  void showEvent(QShowEvent* e) override {
    if (e->spontaneous() && !(windowState() & Qt::WindowMinimized)) {
      DesktopRunner::windowRestored();
    }
    QWidget::showEvent(e);
  }
  void mousePressEvent(QMouseEvent* e) override {
    // A click into the window brings the program to the front, as a tap on its icon would, even where no window
    // manager hands out the focus. The return is made before the click is read, not when the focus arrives
    // later: what it puts over the screen (the lock) must be there first, and then a click aimed at what is now
    // covered reaches nothing, up to its release. What stays above the new cover (an alert) still takes it.
    if (!isActiveWindow()) {
      activateWindow();
      const auto w = window_.lock();
      const ViewController* before = cover(w);
      const Point p{e->position().x() / zoom_, e->position().y() / zoom_};
      const View::Ptr aimed = w ? w->hitTest(p, nullptr) : nullptr;
      DesktopRunner::windowActivated();
      if (w && cover(w) != before && w->hitTest(p, nullptr) != aimed) {
        swallowing_ = true;
        return;
      }
    }
    swallowing_ = false;
    send(e, 0);
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    if (!swallowing_) send(e, 1);
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (std::exchange(swallowing_, false)) return;
    send(e, 2);
  }
  void wheelEvent(QWheelEvent* e) override {
    const Point p{e->position().x() / zoom_, e->position().y() / zoom_};
    const QPointF pixels = e->pixelDelta().isNull() ? QPointF() : QPointF(e->pixelDelta()) / zoom_;
    if (!DesktopRunner::sendWheel(window_.lock(), p, e->angleDelta(), pixels)) {
      e->ignore();
      return;
    }
  }
  void keyPressEvent(QKeyEvent* e) override {
    if (!DesktopRunner::sendKey(window_.lock(), e->key(), e->text(), e->modifiers())) {
      QWidget::keyPressEvent(e);
    }
  }

 private:
  void send(QMouseEvent* e, int phase) {
    auto w = window_.lock();
    if (!w || e->button() == Qt::RightButton) {
      return;
    }
    const Point p{e->position().x() / zoom_, e->position().y() / zoom_};
    const double time = clock_.map(e->timestamp());
    auto& delivery = TouchDelivery::forWindow(w);
    switch (phase) {
      case 0:
        delivery.touchBegan(0, p, time);
        break;
      case 1:
        delivery.touchMoved(0, p, time);
        break;
      default:
        delivery.touchEnded(0, p, time);
        break;
    }
  }

  // The next frame at the display's rate, and not before `notBefore`: one tick waits at a time, the earliest asked.
  void want(double notBefore) {
    if (inFrame_) {
      // A change before the drawing is in this frame, one after it still marks the screen (read at its end).
      if (notBefore > -std::numeric_limits<double>::infinity()) timed_ = std::min(timed_, notBefore);
      return;
    }
    const double due = std::max(notBefore, lastFrame_ + kFrameInterval);
    if (tick_ != 0) {
      if (tickAt_ <= due) return;
      fnd::RunLoop::main().cancel(tick_);
    }
    tickAt_ = due;
    tick_ = fnd::RunLoop::main().schedule(due, [this] {
      tick_ = 0;
      fromTick_ = true;
      // Never a frame inside a paint (a loop turned while drawing): that one is drawn by the paint it queues.
      if (painting) {
        frameWanted_ = true;
        update();
        return;
      }
      // Only what changed goes to the desktop.
      const QRegion changed = frame();
      if (!changed.isEmpty()) {
        repaint(changed);
      }
    });
  }

  // A part of a frame, in its pixels, as the widget's pixels that show it.
  [[nodiscard]] QRegion onWidget(const QRegion& part, const QSize& frame) const {
    const double fx = double(width()) / frame.width();
    const double fy = double(height()) / frame.height();
    QRegion out;
    for (const QRect& r : part) {
      out += QRectF(r.x() * fx, r.y() * fy, r.width() * fx, r.height() * fy).toAlignedRect().intersected(rect());
    }
    return out;
  }

  std::weak_ptr<Window> window_;
  double zoom_;
  EventClock clock_;
  int listener_ = 0;
  fnd::RunLoop::TaskId tick_ = 0;
  double tickAt_ = 0;
  double lastFrame_ = -std::numeric_limits<double>::infinity();
  bool fromTick_ = false;
  // While a frame is drawn, and the earliest step asked for meanwhile.
  bool inFrame_ = false;
  double timed_ = 0;
  // Between the press that brought the window back over a new cover and its release.
  bool swallowing_ = false;
  // What the desktop is shown, at the widget's size; the frame size it was drawn from.
  QImage shown_;
  QSize drawnSize_;
  bool frameWanted_ = false;
};

DesktopRunner::DesktopRunner(std::shared_ptr<Window> window, double zoom)
    : window_(std::move(window)), surface_(std::make_unique<Surface>(window_, zoom)) {
  // Copy and paste go through the desktop's clipboard, which only the main thread may touch.
  fnd::Pasteboard::generalPasteboard()->setSystemBoard(std::make_shared<const fnd::Pasteboard::SystemBoard>(
      fnd::Pasteboard::SystemBoard{[]() -> std::optional<QString> {
                                     if (!fnd::Thread::isMainThread() || QGuiApplication::instance() == nullptr) {
                                       return std::nullopt;
                                     }
                                     return QGuiApplication::clipboard()->text();
                                   },
                                   [](const QString& text) {
                                     if (fnd::Thread::isMainThread() && QGuiApplication::instance() != nullptr) {
                                       QGuiApplication::clipboard()->setText(text);
                                     }
                                   }}));
  // A wait on a finger that runs out while the desktop still holds its lift must see the lift first: Qt hands
  // over what the window system has queued when its loop turns.
  TouchDelivery::setPendingInputSource([] {
    if (fnd::Thread::isMainThread() && QCoreApplication::instance() != nullptr && !painting) {
      QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
  });
}

DesktopRunner::~DesktopRunner() {
  TouchDelivery::setPendingInputSource(nullptr);
  fnd::Pasteboard::generalPasteboard()->setSystemBoard(nullptr);
}

bool DesktopRunner::sendKey(const std::shared_ptr<Window>& window, int key, const QString& text,
                            Qt::KeyboardModifiers modifiers) {
  if (!window) {
    return false;
  }
  auto* input = dynamic_cast<TextInput*>(window->firstResponder().get());
  return input && input->handleKey(key, text, modifiers);
}

bool DesktopRunner::sendWheel(const std::shared_ptr<Window>& window, const Point& windowPoint,
                              const QPoint& angleDelta, const QPointF& pixelDelta) {
  if (!window) {
    return false;
  }
  const Point delta = pixelDelta.isNull()
                          ? Point{-angleDelta.x() / 120.0 * WheelTarget::kNotch, -angleDelta.y() / 120.0 * WheelTarget::kNotch}
                          : Point{-pixelDelta.x(), -pixelDelta.y()};
  return TouchDelivery::forWindow(window).scrollWheel(windowPoint, delta);
}

namespace {
// Set while another window has the focus and this one still shows.
bool awayInAnotherWindow = false;
}  // namespace

// The application stays active while another window has the focus: a phone never sits inactive for long, and
// what arrives meanwhile (a push, a message) is handled as on a phone in use, not as a notification tapped. Coming
// back is the trip out and in again, at once: the lock (when on) and the refreshes of a return run then.
void DesktopRunner::windowActivated() {
  const auto app = fnd::Application::sharedApplication();
  if (std::exchange(awayInAnotherWindow, false) && app->applicationState() == fnd::ApplicationState::Active) {
    app->resignActive();
  }
  app->becomeActive();
}

void DesktopRunner::windowDeactivated() {
  awayInAnotherWindow = fnd::Application::sharedApplication()->applicationState() == fnd::ApplicationState::Active;
}

void DesktopRunner::windowHidden() {
  awayInAnotherWindow = false;
  fnd::Application::sharedApplication()->enterBackground();
}

void DesktopRunner::windowRestored() {
  awayInAnotherWindow = false;
  fnd::Application::sharedApplication()->becomeActive();
}

bool DesktopRunner::displayAvailable() {
  const QString platform = QGuiApplication::platformName();
  return !platform.isEmpty() && platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

void DesktopRunner::show(const QString& title, const std::optional<QPoint>& position) {
  surface_->setWindowTitle(title);
  if (position) surface_->move(*position);
  surface_->show();
}

QWidget* DesktopRunner::widget() const { return surface_.get(); }

void OffscreenRunner::runFor(double seconds) {
  fnd::RunLoop::main().runUntil([] { return false; }, seconds);
}

bool OffscreenRunner::saveScreenshot(const QString& pngPath) const { return render().save(pngPath, "PNG"); }

}  // namespace ui
