#include "Platform/UI/Views/ViewRenderer.h"

#include "Platform/UI/Drawing/DrawingContext.h"
#include "Platform/UI/Drawing/ImageContext.h"
#include "Platform/UI/Drawing/PixelBlit.h"
#include "Platform/UI/Views/FrameDamage.h"
#include "Platform/UI/Views/View.h"

#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace ui {

namespace {

QPainterPath shapeOf(const Rect& b, double radius) {
  QPainterPath path;
  if (radius > 0) {
    const double r = std::min({radius, b.width() / 2, b.height() / 2});
    path.addRoundedRect(b.toQt(), r, r);
  } else {
    path.addRect(b.toQt());
  }
  return path;
}

void fillBackground(QPainter& p, const Layer& layer) {
  const auto& bg = layer.backgroundColor();
  if (!bg || bg->isInvisible()) {
    return;
  }
  const Rect& b = layer.bounds();
  QBrush brush = bg->brush();
  if (bg->isPattern()) {
    // Patterns start at the bounds' top-left corner.
    QTransform t = brush.transform();
    t *= QTransform::fromTranslate(b.origin.x, b.origin.y);
    brush.setTransform(t);
  }
  if (layer.cornerRadius() > 0) {
    p.fillPath(shapeOf(b, layer.cornerRadius()), brush);
  } else {
    p.fillRect(b.toQt(), brush);
  }
}

void strokeBorder(QPainter& p, const Layer& layer) {
  const double w = layer.borderWidth();
  if (w <= 0 || layer.borderColor().isInvisible()) {
    return;
  }
  // The border lies inside the bounds, above everything else of the layer.
  const Rect inner = layer.bounds().insetBy(w / 2, w / 2);
  QPen pen(layer.borderColor().brush(), w);
  pen.setJoinStyle(Qt::MiterJoin);
  p.setPen(pen);
  p.setBrush(Qt::NoBrush);
  p.drawPath(shapeOf(inner, std::max(0.0, layer.cornerRadius() - w / 2)));
  p.setPen(Qt::NoPen);
}

// Whether a view's picture is drawn at another size than its pixels: each drawing then filters it again, which a
// picture that moves (a banner's slide, a scroll) would pay every frame; a clipped leaf keeps the result instead.
bool picturesScaled(const View& view, double scale) {
  const auto& contents = view.layer()->contents();
  if (!contents) return false;
  const QImage& bitmap = contents->uprightBitmap();
  const Rect dest = rectForContentMode(view.contentMode(), contents->size(), view.layer()->bounds());
  return std::abs(dest.width() * scale - bitmap.width()) >= 1 || std::abs(dest.height() * scale - bitmap.height()) >= 1;
}

void clipToBounds(QPainter& p, const Layer& layer) {
  if (layer.cornerRadius() > 0) {
    p.setClipPath(shapeOf(layer.bounds(), layer.cornerRadius()), Qt::IntersectClip);
  } else {
    p.setClipRect(layer.bounds().toQt(), Qt::IntersectClip);
  }
}

// The part of a device a frame draws (ViewRenderer::Cull).
const QPaintDevice* cullDevice = nullptr;
QRectF cullArea;

}  // namespace

ViewRenderer::Cull::Cull(const QPaintDevice* device, const QRect& area) : device_(cullDevice), area_(cullArea) {
  cullDevice = device;
  cullArea = QRectF(area);
}

ViewRenderer::Cull::~Cull() {
  cullDevice = device_;
  cullArea = area_;
}

bool ViewRenderer::reaches(const QPainter& p, const QRectF& rect) {
  const QRectF onDevice = p.worldTransform().mapRect(rect);
  const QPaintDevice* device = p.device();
  if (!onDevice.intersects(QRectF(0, 0, device->width(), device->height()))) {
    return false;
  }
  // What is drawn whole and touches the part, its antialiased edges included, is drawn in the part too.
  return device != cullDevice || onDevice.adjusted(-2, -2, 2, 2).intersects(cullArea);
}

void ViewRenderer::drawTree(QPainter& p, View& view, double scale) {
  if (view.isHidden() || view.alpha() <= 0) {
    return;
  }
  p.save();
  const AffineTransform t = view.layer()->transformToSuperlayer();
  if (t.b == 0 && t.c == 0 && t.a == 1 && t.d == 1) {
    p.translate(t.tx, t.ty);
  } else {
    p.setWorldTransform(t.toQt(), true);
  }
  drawViewBody(p, view, scale);
  p.restore();
}

void ViewRenderer::drawViewBody(QPainter& p, View& view, double scale) {
  const Layer& layer = *view.layer();
  if (!layer.mask()) {
    drawBodyUnmasked(p, view, scale);
    return;
  }
  // A mask needs the layer's pixels first; only the mask's alpha survives.
  const Rect b = layer.bounds();
  if (!reaches(p, b.toQt())) {
    return;
  }
  QImage off = ImageContext::makeBitmap(int(std::ceil(b.width() * scale)), int(std::ceil(b.height() * scale)), false);
  if (off.isNull()) {
    return;
  }
  {
    QPainter op(&off);
    op.setRenderHints(p.renderHints());
    op.scale(scale, scale);
    op.translate(-b.origin.x, -b.origin.y);
    drawBodyUnmasked(op, view, scale);
    op.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    const Layer& mask = *layer.mask();
    op.setOpacity(mask.opacity());
    QPainterPath outside;
    outside.addRect(b.toQt());
    QPainterPath maskArea;
    maskArea.addRect(mask.frame().toQt());
    // Everything outside the mask's frame goes; inside, its contents decide.
    op.fillPath(outside.subtracted(maskArea), Qt::transparent);
    mask.paintContents(op, mask.frame());
  }
  p.save();
  p.setOpacity(p.opacity() * layer.opacity());
  PixelBlit::drawImage(p, b.toQt(), off);
  p.restore();
}

void ViewRenderer::prepare(View& view) {
  if (view.isHidden() || view.alpha() <= 0) {
    return;
  }
  view.willDraw();
  const auto subviews = view.subviews();
  for (const auto& sub : subviews) {
    prepare(*sub);
  }
}

void ViewRenderer::drawBodyUnmasked(QPainter& p, View& view, double scale) {
  Layer& layer = *view.layer();
  const double savedOpacity = p.opacity();
  if (!layer.mask()) {
    p.setOpacity(savedOpacity * layer.opacity());
  }
  // A view wholly outside the target (or the part of it a frame draws) draws nothing of its own; a clipping one
  // keeps its subviews in too.
  const bool visible = reaches(p, FrameDamage::drawnArea(layer, &view).toQt());
  const bool clips = layer.masksToBounds();
  if (!visible && clips) {
    p.setOpacity(savedOpacity);
    return;
  }
  if (visible) {
    // drawRect runs first: it may add subviews (a card places its avatar while drawing).
    updateContent(view, scale);
    drawShadow(p, layer, scale);
  }
  if (visible && clips && view.subviews().empty() && layer.sublayers().empty() &&
      (layer.cornerRadius() > 0 || picturesScaled(view, scale))) {
    drawRasterizedLeaf(p, view, scale);
    strokeBorder(p, layer);
    p.setOpacity(savedOpacity);
    return;
  }
  if (visible) {
    fillBackground(p, layer);
  }
  if (clips) {
    p.save();
    clipToBounds(p, layer);
  }
  if (visible && layer.contents()) {
    const Rect dest = rectForContentMode(view.contentMode(), layer.contents()->size(), layer.bounds());
    layer.paintContents(p, dest);
  }
  if (visible) {
    drawContent(p, view, scale);
  }
  for (const auto& sub : layer.sublayers()) {
    drawSublayer(p, *sub, scale);
  }
  const auto subviews = view.subviews();
  for (const auto& sub : subviews) {
    drawTree(p, *sub, scale);
  }
  if (clips) {
    p.restore();
  }
  if (visible) {
    strokeBorder(p, layer);
  }
  p.setOpacity(savedOpacity);
}

void ViewRenderer::drawRasterizedLeaf(QPainter& p, View& view, double scale) {
  updateContent(view, scale);
  const Layer& layer = *view.layer();
  const Rect b = view.bounds();
  View::BodyKey key;
  key.contents = layer.contents();
  key.size = b.size;
  key.scale = scale;
  key.radius = layer.cornerRadius();
  key.hasBackground = layer.backgroundColor().has_value();
  key.background = key.hasBackground ? *layer.backgroundColor() : Color();
  key.mode = view.contentMode();
  key.contentVersion = view.contentVersion_;
  if (!(key == view.bodyKey_) || view.bodyCache_.isNull()) {
    view.bodyKey_ = key;
    const QSize pixels(int(std::ceil(b.size.width * scale)), int(std::ceil(b.size.height * scale)));
    // A new picture in the same place (a banner's next page) is drawn over the old bitmap: a fresh one is a new
    // mapping whose every page faults in again.
    if (view.bodyCache_.size() == pixels && view.bodyCache_.isDetached()) {
      view.bodyCache_.fill(Qt::transparent);
    } else {
      view.bodyCache_ = ImageContext::makeBitmap(pixels.width(), pixels.height(), false);
    }
    if (!view.bodyCache_.isNull()) {
      QPainter bp(&view.bodyCache_);
      bp.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
      bp.scale(scale, scale);
      bp.translate(-b.origin.x, -b.origin.y);
      clipToBounds(bp, layer);
      fillBackground(bp, layer);
      if (layer.contents()) {
        layer.paintContents(bp, rectForContentMode(view.contentMode(), layer.contents()->size(), b));
      }
      if (!view.contentCache_.isNull()) {
        bp.drawImage(b.toQt(), view.contentCache_);
      }
    }
  }
  if (!view.bodyCache_.isNull()) {
    PixelBlit::drawImage(p, b.toQt(), view.bodyCache_);
  }
}

void ViewRenderer::drawContent(QPainter& p, View& view, double scale) {
  updateContent(view, scale);
  if (!view.contentCache_.isNull()) {
    PixelBlit::drawImage(p, view.bounds().toQt(), view.contentCache_);
  }
}

void ViewRenderer::updateContent(View& view, double scale) {
  const Rect b = view.bounds();
  const Size size = b.size;
  if (!view.contentValid_ || view.contentScale_ != scale || !(view.contentSize_ == size)) {
    view.contentCache_ = QImage();
    view.contentValid_ = true;
    view.contentScale_ = scale;
    view.contentSize_ = size;
    const int pw = int(std::ceil(size.width * scale));
    const int ph = int(std::ceil(size.height * scale));
    if (pw > 0 && ph > 0) {
      // The bitmap is made only when drawRect actually draws something.
      QImage& cache = view.contentCache_;
      std::unique_ptr<QPainter> cp;
      DrawingContext ctx(
          [&]() -> QPainter& {
            cache = ImageContext::makeBitmap(pw, ph, false);
            cp = std::make_unique<QPainter>(&cache);
            cp->setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform | QPainter::TextAntialiasing);
            cp->scale(scale, scale);
            cp->translate(-b.origin.x, -b.origin.y);
            return *cp;
          },
          scale);
      {
        DrawingContext::Scope scope(ctx);
        view.drawRect(b);
      }
      if (cp) {
        cp->end();
      }
    }
    ++view.contentVersion_;
  }
}

void ViewRenderer::drawSublayer(QPainter& p, Layer& layer, double scale) {
  if (layer.isHidden() || layer.opacity() <= 0) {
    return;
  }
  p.save();
  p.setWorldTransform(layer.transformToSuperlayer().toQt(), true);
  const bool visible = reaches(p, FrameDamage::drawnArea(layer, nullptr).toQt());
  if (!visible && layer.masksToBounds()) {
    p.restore();
    return;
  }
  p.setOpacity(p.opacity() * layer.opacity());
  if (visible) {
    drawShadow(p, layer, scale);
    fillBackground(p, layer);
  }
  // The border is drawn outside the layer's own clip, not outside the frame's (a frame drawn in part).
  if (layer.masksToBounds()) {
    p.save();
    clipToBounds(p, layer);
  }
  if (visible && layer.contents()) {
    layer.paintContents(p, layer.bounds());
  }
  if (visible) {
    DrawingContext ctx(p, scale);
    DrawingContext::Scope scope(ctx);
    layer.drawInContext(ctx);
  }
  for (const auto& sub : layer.sublayers()) {
    drawSublayer(p, *sub, scale);
  }
  if (layer.masksToBounds()) {
    p.restore();
  }
  if (visible) {
    strokeBorder(p, layer);
  }
  p.restore();
}

void ViewRenderer::drawShadow(QPainter& p, const Layer& layer, double scale) {
  if (layer.shadowOpacity() <= 0 || layer.shadowColor().isInvisible()) {
    return;
  }
  const bool hasShape =
      layer.shadowPath().has_value() || (layer.backgroundColor() && !layer.backgroundColor()->isInvisible());
  if (!hasShape) {
    return;
  }
  const QPainterPath shape =
      layer.shadowPath() ? layer.shadowPath()->qtPath() : shapeOf(layer.bounds(), layer.cornerRadius());
  const QColor color =
      layer.shadowColor().withAlphaComponent(layer.shadowColor().alpha() * layer.shadowOpacity()).toQColor();
  const QPointF offset(layer.shadowOffset().width, layer.shadowOffset().height);
  const double radius = layer.shadowRadius();
  if (radius <= 0) {
    p.fillPath(shape.translated(offset), color);
    return;
  }
  // A soft edge: the shape drawn small and scaled up smoothly spreads over about the radius.
  const QRectF area = shape.boundingRect().adjusted(-2 * radius, -2 * radius, 2 * radius, 2 * radius);
  const double down = std::max(1.0, radius * scale / 2);
  const int w = std::max(1, int(std::ceil(area.width() * scale / down)));
  const int h = std::max(1, int(std::ceil(area.height() * scale / down)));
  QImage small(w, h, QImage::Format_ARGB32_Premultiplied);
  small.fill(Qt::transparent);
  {
    QPainter sp(&small);
    sp.setRenderHint(QPainter::Antialiasing);
    sp.scale(w / area.width(), h / area.height());
    sp.translate(-area.topLeft());
    sp.fillPath(shape, color);
  }
  p.save();
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.drawImage(area.translated(offset), small);
  p.restore();
}

}  // namespace ui
