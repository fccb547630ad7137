#include "Platform/UI/Views/Layer.h"

#include <algorithm>
#include <cmath>

namespace ui {

Rect Layer::frame() const {
  const Size s = bounds_.size;
  return transform_.apply(Rect{-s.width / 2, -s.height / 2, s.width, s.height}).offsetBy(position_.x, position_.y);
}

void Layer::setFrame(const Rect& f) {
  const Rect r = f.standardized();
  Size size = r.size;
  const AffineTransform& t = transform_;
  if (t.b == 0 && t.c == 0 && t.a != 0 && t.d != 0) {
    size = {r.width() / std::abs(t.a), r.height() / std::abs(t.d)};
  } else if (t.a == 0 && t.d == 0 && t.b != 0 && t.c != 0) {
    size = {r.height() / std::abs(t.b), r.width() / std::abs(t.c)};
  }
  willChange(LayerProperty::Bounds);
  willChange(LayerProperty::Position);
  assign(bounds_.size, size);
  assign(position_, r.center());
}

AffineTransform Layer::transformToSuperlayer() const {
  const double mx = bounds_.origin.x + bounds_.size.width / 2;
  const double my = bounds_.origin.y + bounds_.size.height / 2;
  return AffineTransform::makeTranslation(-mx, -my)
      .concat(transform_)
      .concat(AffineTransform::makeTranslation(position_.x, position_.y));
}

void Layer::setOpacity(double o) {
  willChange(LayerProperty::Opacity);
  assign(opacity_, std::clamp(o, 0.0, 1.0));
}

void Layer::setNeedsDisplayInRect(const Rect& rect) {
  if (rect.isEmpty()) {
    return;
  }
  changedPart_ = changedPart_.isEmpty() ? rect : changedPart_.united(rect);
  FrameScheduler::setNeedsFrame();
}

void Layer::addSublayer(const Ptr& layer) { insertSublayer(layer, sublayers_.size()); }

void Layer::insertSublayer(const Ptr& layer, std::size_t index) {
  if (!layer || layer.get() == this) {
    return;
  }
  if (auto old = layer->superlayer_.lock()) {
    if (old.get() == this) {
      auto it = std::find(sublayers_.begin(), sublayers_.end(), layer);
      const auto pos = std::size_t(it - sublayers_.begin());
      sublayers_.erase(it);
      if (pos < index) {
        --index;
      }
    } else {
      layer->removeFromSuperlayer();
    }
  }
  index = std::min(index, sublayers_.size());
  sublayers_.insert(sublayers_.begin() + std::ptrdiff_t(index), layer);
  layer->superlayer_ = weak_from_this();
  // Where it now lies among the others is new too.
  layer->setNeedsDisplay();
}

void Layer::insertSublayerBelow(const Ptr& layer, const Ptr& sibling) {
  auto it = std::find(sublayers_.begin(), sublayers_.end(), sibling);
  insertSublayer(layer, it == sublayers_.end() ? 0 : std::size_t(it - sublayers_.begin()));
}

void Layer::insertSublayerAbove(const Ptr& layer, const Ptr& sibling) {
  auto it = std::find(sublayers_.begin(), sublayers_.end(), sibling);
  insertSublayer(layer, it == sublayers_.end() ? sublayers_.size() : std::size_t(it - sublayers_.begin()) + 1);
}

void Layer::removeFromSuperlayer() {
  if (auto parent = superlayer_.lock()) {
    auto& list = parent->sublayers_;
    list.erase(std::remove(list.begin(), list.end(), shared_from_this()), list.end());
    FrameScheduler::setNeedsFrame();
  }
  superlayer_.reset();
}

void Layer::paintContents(QPainter& painter, const Rect& dest) const {
  if (!contents_) {
    return;
  }
  const Rect& cc = contentsCenter_;
  if (cc == Rect{0, 0, 1, 1}) {
    contents_->paint(painter, dest);
    return;
  }
  const Size s = contents_->size();
  const EdgeInsets caps{cc.origin.y * s.height, cc.origin.x * s.width, (1 - cc.origin.y - cc.size.height) * s.height,
                        (1 - cc.origin.x - cc.size.width) * s.width};
  contents_->resizableImageWithCapInsets(caps, ImageResizingMode::Stretch)->paint(painter, dest);
}

}  // namespace ui
