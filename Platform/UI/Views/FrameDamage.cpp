#include "Platform/UI/Views/FrameDamage.h"

#include "Platform/UI/Geometry/ContentMode.h"
#include "Platform/UI/Views/FrameScheduler.h"
#include "Platform/UI/Views/View.h"
#include "Platform/UI/Views/ViewRenderer.h"

#include <QTextStream>

#include <cstdlib>
#include <typeinfo>
#include <limits>
#include <utility>

namespace ui {

namespace {
// Marked since the last frame: the whole window, and parts in window points.
bool wholeMarked = true;
Rect partMarked;
QRegion lastRegion;
bool lastWhole = true;

bool& checkingFlag() {
  static bool on = [] {
    const char* value = std::getenv("KORRIN_CHECK_PARTIAL_FRAMES");
    return value != nullptr && *value != '\0' && *value != '0';
  }();
  return on;
}
QString mismatch;
int checked = 0;

// Antialiased edges, a bitmap put on the nearest pixel and a soft shadow's filtering reach this far past the exact
// rectangle.
constexpr int kEdgePixels = 2;
// Beyond this share of the window a frame is drawn whole; beyond this many rectangles their bounding box is drawn.
constexpr double kWholeShare = 0.5;
constexpr int kMostRects = 8;

bool drawsShadow(const Layer& layer) {
  return layer.shadowOpacity() > 0 && !layer.shadowColor().isInvisible() &&
         (layer.shadowPath().has_value() || (layer.backgroundColor() && !layer.backgroundColor()->isInvisible()));
}

// Whether the layer puts pixels of its own on the screen, besides what lies within it: a transparent container's
// changes (a fade of a whole-window overlay) cost only what it holds.
bool drawsItself(const Layer& layer, const View* view, const QImage* drawing, bool redrawn) {
  if ((layer.backgroundColor() && !layer.backgroundColor()->isInvisible()) || layer.contents() || drawsShadow(layer) ||
      (layer.borderWidth() > 0 && !layer.borderColor().isInvisible())) {
    return true;
  }
  if (view == nullptr) {
    // A free layer of a kind of its own draws in drawInContext.
    return typeid(layer) != typeid(Layer);
  }
  return redrawn || !drawing->isNull();
}

std::int64_t area(const QRegion& region) {
  std::int64_t total = 0;
  for (const QRect& r : region) total += std::int64_t(r.width()) * r.height();
  return total;
}
}  // namespace

void FrameDamage::markWhole() {
  wholeMarked = true;
  FrameScheduler::setNeedsFrame();
}

void FrameDamage::markPart(const Rect& windowRect) {
  if (windowRect.isEmpty()) {
    return;
  }
  partMarked = partMarked.isEmpty() ? windowRect : partMarked.united(windowRect);
  FrameScheduler::setNeedsFrameAt(-std::numeric_limits<double>::infinity());
}

const QRegion& FrameDamage::lastDrawn() { return lastRegion; }

bool FrameDamage::lastWasWhole() { return lastWhole; }

void FrameDamage::setLastDrawn(const QRegion& region, bool whole) {
  lastRegion = region;
  lastWhole = whole;
}

bool FrameDamage::checking() { return checkingFlag(); }

void FrameDamage::setChecking(bool on) { checkingFlag() = on; }

const QString& FrameDamage::firstMismatch() { return mismatch; }

int FrameDamage::checkedFrames() { return checked; }

void FrameDamage::resetCheck() {
  mismatch.clear();
  checked = 0;
}

void FrameDamage::reportMismatch(const QString& what) {
  ++checked;
  if (what.isEmpty() || !mismatch.isEmpty()) {
    return;
  }
  mismatch = what;
  QTextStream(stderr) << "PARTIAL FRAME CHECK FAILED: " << what << "\n";
}

Rect FrameDamage::drawnArea(const Layer& layer, const View* view) {
  const Rect& b = layer.bounds();
  Rect area = b;
  if (view != nullptr && layer.contents() && !layer.masksToBounds() && !layer.mask()) {
    const Rect dest = rectForContentMode(view->contentMode(), layer.contents()->size(), b);
    if (!dest.isEmpty()) area = area.isEmpty() ? dest : area.united(dest);
  }
  if (drawsShadow(layer) && !layer.mask()) {
    // As the renderer spreads it: the shape grown by twice the radius, moved by the offset.
    Rect shape = layer.shadowPath() ? Rect::fromQt(layer.shadowPath()->qtPath().boundingRect()) : b;
    const double spread = layer.shadowRadius() > 0 ? 2 * layer.shadowRadius() : 0;
    shape = shape.insetBy(-spread, -spread).offsetBy(layer.shadowOffset().width, layer.shadowOffset().height);
    area = area.isEmpty() ? shape : area.united(shape);
  }
  return area;
}

QRect FrameDamageTracker::toPixels(const Rect& windowRect, const QRectF& clip) const {
  if (windowRect.isEmpty()) {
    return {};
  }
  const QRectF r = windowRect.toQt().intersected(clip);
  if (r.isEmpty()) {
    return {};
  }
  const QRectF px(r.x() * scale_, r.y() * scale_, r.width() * scale_, r.height() * scale_);
  return px.toAlignedRect().adjusted(-kEdgePixels, -kEdgePixels, kEdgePixels, kEdgePixels).intersected(frame_);
}

QRegion FrameDamageTracker::collect(View& root, double scale, const QRect& frame, bool continues) {
  const bool whole = wholeMarked || !continues || scale != scale_ || frame != frame_;
  // Counted across windows, so a layer's record from another window's frame never passes for the last one's.
  static std::uint64_t frames = 0;
  previousSerial_ = std::exchange(serial_, ++frames);
  scale_ = scale;
  frame_ = frame;
  damage_ = QRegion();
  previous_.swap(shown_);
  shown_.clear();
  const Rect b = root.bounds();
  Context top;
  top.toWindow = AffineTransform::makeTranslation(-b.origin.x, -b.origin.y);
  top.clip = QRectF(0, 0, frame.width() / scale, frame.height() / scale);
  // The window itself is drawn whatever its own visibility.
  visitLayer(*root.layer(), &root, top, root.layer()->mask() != nullptr);
  // What the last frame showed and this one does not: a view removed, hidden, faded out or gone off the window.
  for (const Visit& visit : previous_) {
    const auto layer = visit.layer.lock();
    if (!layer || layer->shown_.frames != this || layer->shown_.serial != serial_) damage_ += visit.pixels;
  }
  previous_.clear();
  if (!partMarked.isEmpty()) {
    damage_ += toPixels(partMarked.offsetBy(-b.origin.x, -b.origin.y), top.clip);
  }
  wholeMarked = false;
  partMarked = Rect();
  if (whole || area(damage_) > kWholeShare * double(frame.width()) * frame.height()) {
    return QRegion(frame);
  }
  if (damage_.rectCount() > kMostRects) {
    return QRegion(damage_.boundingRect());
  }
  return damage_;
}

void FrameDamageTracker::visitView(View& view, const Context& above) {
  if (view.isHidden() || view.alpha() <= 0) {
    return;
  }
  Context context = above;
  context.toWindow = view.layer()->transformToSuperlayer().concat(above.toWindow);
  visitLayer(*view.layer(), &view, context, view.layer()->mask() != nullptr);
}

// `context` places the layer itself; its opacity is not yet in it.
void FrameDamageTracker::visitLayer(Layer& layer, View* view, const Context& placed, bool masked) {
  Context context = placed;
  context.opacity *= layer.opacity();
  Layer::Shown now;
  now.frames = this;
  now.serial = serial_;
  now.toWindow = context.toWindow;
  now.opacity = context.opacity;
  now.version = layer.version_;
  now.maskVersion = layer.mask() ? layer.mask()->version_ + 1 : 0;
  const Rect area = masked ? layer.bounds() : FrameDamage::drawnArea(layer, view);
  const QRect place = toPixels(context.toWindow.apply(area), context.clip);
  // A view marked for display that shows draws now, before its place is judged: whether it draws anything at all
  // decides that, and what its drawing adds (a card placing its avatar) is in this frame.
  const bool redrawn = view != nullptr && !view->contentValid_;
  if (redrawn && !place.isEmpty()) {
    ViewRenderer::updateContent(*view, scale_);
  }
  now.content = view != nullptr ? view->contentVersion_ : 0;
  if (masked || drawsItself(layer, view, view != nullptr ? &view->contentCache_ : nullptr,
                            view != nullptr && !view->contentValid_)) {
    now.pixels = place;
  }
  const Layer::Shown& before = layer.shown_;
  const bool shownBefore = before.frames == this && before.serial == previousSerial_;
  const bool same = shownBefore && before.toWindow == now.toWindow && before.opacity == now.opacity &&
                    before.version == now.version && before.maskVersion == now.maskVersion &&
                    before.content == now.content && !redrawn && before.pixels == now.pixels;
  if (!same) {
    if (shownBefore) damage_ += before.pixels;
    damage_ += now.pixels;
  } else if (!layer.changedPart_.isEmpty()) {
    damage_ += toPixels(context.toWindow.apply(layer.changedPart_.intersection(area)), context.clip);
  }
  layer.changedPart_ = Rect();
  layer.shown_ = now;
  if (!now.pixels.isEmpty()) {
    shown_.push_back({layer.weak_from_this(), now.pixels});
  }
  // What lies within: clipped to the bounds when the layer clips or is masked (drawn through a picture of its bounds).
  if (masked || layer.masksToBounds()) {
    context.clip = context.clip.intersected(context.toWindow.apply(layer.bounds()).toQt());
    if (context.clip.isEmpty()) return;
  }
  for (const auto& sub : layer.sublayers()) {
    visitSublayer(*sub, context);
  }
  if (view != nullptr) {
    // A drawing run on the way may add or remove views.
    const auto subviews = view->subviews();
    for (const auto& sub : subviews) {
      visitView(*sub, context);
    }
  }
}

void FrameDamageTracker::visitSublayer(Layer& layer, const Context& above) {
  if (layer.isHidden() || layer.opacity() <= 0) {
    return;
  }
  Context context = above;
  context.toWindow = layer.transformToSuperlayer().concat(above.toWindow);
  visitLayer(layer, nullptr, context, false);
}

}  // namespace ui
