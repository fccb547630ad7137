#pragma once

#include "Platform/UI/Geometry/AffineTransform.h"
#include "Platform/UI/Drawing/BezierPath.h"
#include "Platform/UI/Drawing/Color.h"
#include "Platform/UI/Drawing/Image.h"
#include "Platform/UI/Geometry/Rect.h"
#include "Platform/UI/Views/FrameScheduler.h"

#include <QRect>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace ui {

class DrawingContext;
class FrameDamage;
class FrameDamageTracker;
class LayerAnimation;
class View;

// The layer properties that view animations and keyed layer animations can move.
enum class LayerProperty { Bounds, Position, Transform, Opacity, BackgroundColor };

// The drawn surface of a view, or a free sublayer: geometry (bounds, position = centre, transform),
// opacity, background, corner radius, border, shadow, image contents, a stretchable mask and sublayers.
// A view keeps its geometry, alpha and visibility here, as the phone's views do.
class Layer : public std::enable_shared_from_this<Layer> {
 public:
  using Ptr = std::shared_ptr<Layer>;

  Layer() = default;
  virtual ~Layer() = default;
  Layer(const Layer&) = delete;
  Layer& operator=(const Layer&) = delete;

  [[nodiscard]] static Ptr layer() { return std::make_shared<Layer>(); }

  [[nodiscard]] const Rect& bounds() const { return bounds_; }
  void setBounds(const Rect& b) {
    willChange(LayerProperty::Bounds);
    assign(bounds_, b);
  }
  [[nodiscard]] const Point& position() const { return position_; }
  void setPosition(const Point& p) {
    willChange(LayerProperty::Position);
    assign(position_, p);
  }
  [[nodiscard]] const AffineTransform& affineTransform() const { return transform_; }
  void setAffineTransform(const AffineTransform& t) {
    willChange(LayerProperty::Transform);
    assign(transform_, t);
  }
  // The bounding box of the transformed bounds in the superlayer.
  [[nodiscard]] Rect frame() const;
  // Under a scale or quarter-turn transform the bounds size is chosen so the frame comes out as given.
  void setFrame(const Rect& f);
  // Maps this layer's coordinates to its superlayer's (or its view's superview's).
  [[nodiscard]] AffineTransform transformToSuperlayer() const;

  [[nodiscard]] double opacity() const { return opacity_; }
  void setOpacity(double o);
  [[nodiscard]] bool isHidden() const { return hidden_; }
  void setHidden(bool h) { assign(hidden_, h); }
  [[nodiscard]] bool masksToBounds() const { return masksToBounds_; }
  void setMasksToBounds(bool m) { assign(masksToBounds_, m); }
  [[nodiscard]] const std::optional<Color>& backgroundColor() const { return background_; }
  void setBackgroundColor(std::optional<Color> c) {
    willChange(LayerProperty::BackgroundColor);
    assign(background_, c);
  }
  [[nodiscard]] double cornerRadius() const { return cornerRadius_; }
  void setCornerRadius(double r) { assign(cornerRadius_, r); }
  [[nodiscard]] double borderWidth() const { return borderWidth_; }
  void setBorderWidth(double w) { assign(borderWidth_, w); }
  [[nodiscard]] const Color& borderColor() const { return borderColor_; }
  void setBorderColor(const Color& c) { assign(borderColor_, c); }

  [[nodiscard]] const Color& shadowColor() const { return shadowColor_; }
  void setShadowColor(const Color& c) { assign(shadowColor_, c); }
  [[nodiscard]] const Size& shadowOffset() const { return shadowOffset_; }
  void setShadowOffset(const Size& s) { assign(shadowOffset_, s); }
  [[nodiscard]] double shadowRadius() const { return shadowRadius_; }
  void setShadowRadius(double r) { assign(shadowRadius_, r); }
  [[nodiscard]] double shadowOpacity() const { return shadowOpacity_; }
  void setShadowOpacity(double o) { assign(shadowOpacity_, o); }
  [[nodiscard]] const std::optional<BezierPath>& shadowPath() const { return shadowPath_; }
  void setShadowPath(std::optional<BezierPath> p) {
    shadowPath_ = std::move(p);
    setNeedsDisplay();
  }

  // An image shown over the background, stretched to the bounds (a view places it by its content mode).
  [[nodiscard]] const Image::Ptr& contents() const { return contents_; }
  void setContents(Image::Ptr image) { assign(contents_, image); }
  // The stretchable middle of the contents in unit coordinates; (0, 0, 1, 1) stretches all of it.
  [[nodiscard]] const Rect& contentsCenter() const { return contentsCenter_; }
  void setContentsCenter(const Rect& r) { assign(contentsCenter_, r); }
  [[nodiscard]] double contentsScale() const { return contentsScale_; }
  void setContentsScale(double s) { assign(contentsScale_, s); }

  // Only the alpha of the mask's contents counts; its frame is in this layer's coordinates.
  [[nodiscard]] const Ptr& mask() const { return mask_; }
  void setMask(Ptr mask) { assign(mask_, mask); }

  [[nodiscard]] const std::vector<Ptr>& sublayers() const { return sublayers_; }
  void addSublayer(const Ptr& layer);
  void insertSublayer(const Ptr& layer, std::size_t index);
  void insertSublayerBelow(const Ptr& layer, const Ptr& sibling);
  void insertSublayerAbove(const Ptr& layer, const Ptr& sibling);
  void removeFromSuperlayer();
  [[nodiscard]] Ptr superlayer() const { return superlayer_.lock(); }

  // The view whose surface this is; empty for free layers.
  [[nodiscard]] std::shared_ptr<View> delegateView() const { return view_.lock(); }
  void setDelegateView(const std::weak_ptr<View>& view) { view_ = view; }

  // Custom layer drawing in the layer's own coordinates, within its bounds (gradient layers fill them here).
  virtual void drawInContext(DrawingContext& ctx) {}
  // The layer looks different: the next frame draws again where it was and where it is. Every setter of what a
  // layer shows calls this; a subclass whose drawing reads state of its own calls it when that state changes.
  void setNeedsDisplay() {
    ++version_;
    FrameScheduler::setNeedsFrame();
  }
  // Only `rect` (the layer's coordinates) of what it draws changed: the next frame draws that part again.
  void setNeedsDisplayInRect(const Rect& rect);

  // The contents drawn into `dest` honouring contentsCenter.
  void paintContents(QPainter& painter, const Rect& dest) const;

  // Keyed animations of the presentation (the model values stay); defined with the animator.
  void addAnimation(const std::shared_ptr<LayerAnimation>& animation, const QString& key);
  void removeAnimationForKey(const QString& key);
  void removeAllAnimations();
  [[nodiscard]] std::shared_ptr<LayerAnimation> animationForKey(const QString& key) const;

  // The animator watches model changes made inside animation blocks through this hook.
  using ChangeHook = void (*)(Layer& layer, LayerProperty property);
  static void setChangeHook(ChangeHook hook) { changeHook_ = hook; }
  [[nodiscard]] static ChangeHook changeHookForScope() { return changeHook_; }

 protected:
  // Sets a field that shows on the screen; a new value asks for a frame.
  template <class T>
  void assign(T& field, const T& value) {
    if (!(field == value)) {
      field = value;
      setNeedsDisplay();
    }
  }

 private:
  friend class FrameDamage;
  friend class FrameDamageTracker;

  void willChange(LayerProperty property) {
    if (changeHook_ != nullptr) {
      changeHook_(*this, property);
    }
  }
  static inline ChangeHook changeHook_ = nullptr;

  Rect bounds_;
  Point position_;
  AffineTransform transform_;
  double opacity_ = 1;
  bool hidden_ = false;
  bool masksToBounds_ = false;
  std::optional<Color> background_;
  double cornerRadius_ = 0;
  double borderWidth_ = 0;
  Color borderColor_ = Color::black();
  Color shadowColor_ = Color::black();
  Size shadowOffset_{0, -3};
  double shadowRadius_ = 3;
  double shadowOpacity_ = 0;
  std::optional<BezierPath> shadowPath_;
  Image::Ptr contents_;
  Rect contentsCenter_{0, 0, 1, 1};
  double contentsScale_ = 1;
  Ptr mask_;
  std::vector<Ptr> sublayers_;
  std::weak_ptr<Layer> superlayer_;
  std::weak_ptr<View> view_;

  // What a frame needs to tell whether this layer shows differently from the last one (FrameDamage).
  std::uint64_t version_ = 0;
  Rect changedPart_;
  struct Shown {
    const void* frames = nullptr;  // whose frames: a window's damage record
    std::uint64_t serial = 0;
    AffineTransform toWindow;
    double opacity = 0;
    std::uint64_t version = 0;
    std::uint64_t maskVersion = 0;
    unsigned content = 0;
    QRect pixels;
  } shown_;
};

}  // namespace ui
