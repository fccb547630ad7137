#include "Platform/UI/Views/Window.h"

#include "Platform/Foundation/Application.h"
#include "Platform/Foundation/Heap.h"
#include "Platform/Foundation/MemoryPressure.h"
#include "Platform/Foundation/Once.h"
#include "Platform/UI/Animation/Animator.h"
#include "Platform/UI/Controllers/ViewController.h"
#include "Platform/UI/Drawing/ImageContext.h"
#include "Platform/UI/Text/Font.h"
#include "Platform/UI/Views/FrameDamage.h"
#include "Platform/UI/Views/FrameScheduler.h"
#include "Platform/UI/Views/Screen.h"
#include "Platform/UI/Views/ViewRenderer.h"

#include <QCoreApplication>
#include <QPainter>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace ui {

namespace {
std::vector<std::weak_ptr<Window>>& visibleWindows() {
  static std::vector<std::weak_ptr<Window>> list;
  return list;
}

std::weak_ptr<Window>& keyWindowRef() {
  static std::weak_ptr<Window> key;
  return key;
}
}  // namespace

Window::Window() : Window(Screen::mainScreen().bounds()) {}

Window::Window(const Rect& frame) : View(frame), damage_(std::make_unique<FrameDamageTracker>()) {
  markAsWindow();
  // A window's first frame is mostly text.
  Font::prepareDatabase();
}

Window::~Window() = default;

std::shared_ptr<Window> Window::keyWindow() { return keyWindowRef().lock(); }

std::vector<std::shared_ptr<Window>> Window::windows() {
  std::vector<std::shared_ptr<Window>> out;
  auto& list = visibleWindows();
  list.erase(std::remove_if(list.begin(), list.end(), [](const auto& w) { return w.expired(); }), list.end());
  for (const auto& w : list) {
    out.push_back(w.lock());
  }
  return out;
}

void Window::makeKeyAndVisible() {
  setHidden(false);
  makeKeyWindow();
}

void Window::makeKeyWindow() {
  // The screens hear of a memory warning through the windows that show them, each with what it presents.
  static fnd::Once warnings;
  warnings.call([] {
    fnd::MemoryPressure::addReliever([] {
      for (const auto& window : windows()) {
        if (const auto& root = window->rootViewController()) root->simulateMemoryWarning();
      }
    });
  });
  auto self = std::static_pointer_cast<Window>(sharedView());
  layer()->setDelegateView(self);
  auto& list = visibleWindows();
  const bool known = std::any_of(list.begin(), list.end(), [&](const auto& w) { return w.lock() == self; });
  if (!known) {
    list.push_back(self);
  }
  keyWindowRef() = self;
}

bool Window::isKeyWindow() const { return keyWindowRef().lock().get() == this; }

void Window::setRootView(const View::Ptr& view) {
  if (auto old = rootView_.lock(); old && old != view) {
    old->removeFromSuperview();
  }
  rootView_ = view;
  if (view) {
    view->setFrame(bounds());
    insertSubview(view, 0);
  }
}

void Window::setRootViewController(const std::shared_ptr<ViewController>& controller) {
  if (controller == rootController_) {
    return;
  }
  const auto old = rootController_;
  rootController_ = controller;
  setRootView(controller ? controller->view() : nullptr);
  if (!controller) {
    if (auto v = rootView_.lock()) {
      v->removeFromSuperview();
    }
    rootView_.reset();
  }
}

QImage Window::renderImage() { return renderImage(Screen::mainScreen().scale()); }

QImage Window::renderImage(double scale) {
  // Qt's raster engine hands large fills, blends and image conversions to its global thread pool; for view-sized
  // drawing the hand-offs cost more than they save (a feed frame took twice the CPU time), so frames are drawn on
  // the calling thread. Nothing of ours runs on that pool.
  static const bool drawnInline = [] {
    QThreadPool::globalInstance()->setMaxThreadCount(1);
    return true;
  }();
  (void)drawnInline;
  layoutIfNeeded();
  // The screen shows animations in flight; the model keeps their end values.
  const Animator::PresentationScope presentation;
  const Rect b = bounds();
  const QSize pixels(int(std::ceil(b.width() * scale)), int(std::ceil(b.height() * scale)));
  const bool reusable = frameBuffer_.size() == pixels && frameBuffer_.isDetached();
  if (!reusable) {
    frameBuffer_ = ImageContext::makeBitmap(pixels.width(), pixels.height(), true);
  }
  if (frameBuffer_.isNull()) {
    return frameBuffer_;
  }
  ViewRenderer::prepare(*this);
  // Only the last frame's own pixels can be drawn over in part: another window's frame took the marks since.
  static const Window* lastWindow = nullptr;
  const bool continues = reusable && lastWindow == this;
  lastWindow = this;
  const QRegion part = damage_->collect(*this, scale, frameBuffer_.rect(), continues);
  const bool whole = part == QRegion(frameBuffer_.rect());
  FrameDamage::setLastDrawn(part, whole);
  // What changed up to here (a layout pass, a view's last look before drawing) is in this frame; from here on a
  // change asks for the next one.
  FrameScheduler::frameStarted();
  if (!part.isEmpty()) {
    draw(frameBuffer_, part, whole, scale);
    if (!whole && FrameDamage::checking()) {
      check(part, scale);
    }
  }
  // Frames that drew much of the window come with screens, lists and pictures that come and go; a caret's blink
  // or a spinner does not.
  const QRect drawn = part.boundingRect();
  if (whole || std::int64_t(drawn.width()) * drawn.height() * 4 >= std::int64_t(pixels.width()) * pixels.height()) {
    fnd::heap::giveBackOnceSettled();
  }
  // What the launch left until the screen showed something can start now.
  if (isKeyWindow()) {
    fnd::Application::sharedApplication()->frameShown();
  }
  return frameBuffer_;
}

void Window::draw(QImage& target, const QRegion& part, bool whole, double scale) {
  const Rect b = bounds();
  const auto paint = [&](QImage& device, const QRect& area) {
    QPainter p(&device);
    p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform | QPainter::TextAntialiasing);
    p.scale(scale, scale);
    p.translate(-b.origin.x, -b.origin.y);
    const ViewRenderer::Cull cull(&device, area);
    ViewRenderer::drawViewBody(p, *this, scale);
  };
  if (whole) {
    target.fill(Qt::black);
    paint(target, target.rect());
    return;
  }
  // The part is drawn unclipped, into a picture of the frame's size, and only its rectangles are copied into the
  // frame: what a view draws must not depend on where the part ends. Under a clip (or on a smaller picture) Qt's
  // raster engine puts the fractional edge of a rounded clipping view (a card), and what it holds there, otherwise
  // than it does over the whole frame.
  if (partBuffer_.size() != target.size() || partBuffer_.format() != target.format()) {
    partBuffer_ = QImage(target.size(), target.format());
    if (partBuffer_.isNull()) return;
  }
  {
    QPainter clear(&partBuffer_);
    clear.setCompositionMode(QPainter::CompositionMode_Source);
    for (const QRect& r : part) clear.fillRect(r, Qt::black);
  }
  paint(partBuffer_, part.boundingRect());
  QPainter out(&target);
  out.setCompositionMode(QPainter::CompositionMode_Source);
  for (const QRect& r : part) out.drawImage(r.topLeft(), partBuffer_, r);
}

namespace {
// Qt's raster engine steps through a scaled picture or a gradient from where the part cuts it, so such a pixel may
// land a unit of a channel away from the same pixel drawn whole; a change the part missed shows as more.
bool withinRounding(QRgb a, QRgb b) {
  return std::abs(qRed(a) - qRed(b)) <= 1 && std::abs(qGreen(a) - qGreen(b)) <= 1 &&
         std::abs(qBlue(a) - qBlue(b)) <= 1 && std::abs(qAlpha(a) - qAlpha(b)) <= 1;
}
}  // namespace

// The same frame drawn whole must show the same pixels; when it does not, the part missed a change, and the whole
// frame is shown instead so later frames are judged on their own.
void Window::check(const QRegion& part, double scale) {
  static std::uint64_t frame = 0;
  ++frame;
  QImage whole = ImageContext::makeBitmap(frameBuffer_.width(), frameBuffer_.height(), true);
  if (whole.isNull()) {
    return;
  }
  draw(whole, QRegion(whole.rect()), true, scale);
  QString what;
  for (int y = 0; y < whole.height() && what.isEmpty(); ++y) {
    const auto* a = reinterpret_cast<const QRgb*>(frameBuffer_.constScanLine(y));
    const auto* e = reinterpret_cast<const QRgb*>(whole.constScanLine(y));
    for (int x = 0; x < whole.width(); ++x) {
      if (a[x] != e[x] && !withinRounding(a[x], e[x])) {
        const QRect box = part.boundingRect();
        what = QStringLiteral("frame %1 drawn in part (%2 rectangles within %3,%4 %5x%6 px) differs from the whole "
                              "frame at pixel %7,%8: %9 instead of %10")
                   .arg(frame)
                   .arg(part.rectCount())
                   .arg(box.x())
                   .arg(box.y())
                   .arg(box.width())
                   .arg(box.height())
                   .arg(x)
                   .arg(y)
                   .arg(a[x], 8, 16, QLatin1Char('0'))
                   .arg(e[x], 8, 16, QLatin1Char('0'));
        break;
      }
    }
  }
  FrameDamage::reportMismatch(what);
  if (!what.isEmpty()) {
    frameBuffer_ = whole;
  }
}

void Window::scheduleLayoutPass() {
  if (layoutScheduled_ || QCoreApplication::instance() == nullptr || weak_from_this().expired()) {
    return;
  }
  layoutScheduled_ = true;
  const std::weak_ptr<View> weak = sharedView();
  QTimer::singleShot(0, QCoreApplication::instance(), [weak] {
    if (auto self = std::static_pointer_cast<Window>(weak.lock())) {
      self->layoutScheduled_ = false;
      self->layoutIfNeeded();
    }
  });
}

}  // namespace ui
