#pragma once

#include "Platform/UI/Geometry/AffineTransform.h"
#include "Platform/UI/Geometry/AutoresizingMask.h"
#include "Platform/UI/Drawing/Color.h"
#include "Platform/UI/Geometry/ContentMode.h"
#include "Platform/UI/Drawing/Image.h"
#include "Platform/UI/Views/Layer.h"
#include "Platform/UI/Geometry/Rect.h"
#include "Platform/UI/Views/Responder.h"

#include <QImage>

#include <memory>
#include <optional>
#include <vector>

namespace ui {

class DrawingContext;
class Event;
class FrameDamage;
class FrameDamageTracker;
class GestureRecognizer;
class Window;

// How a view shows its tint: Dimmed greys it (behind a dimming overlay); Automatic follows the superview.
enum class TintAdjustmentMode { Automatic, Normal, Dimmed };

// Told around a view's layoutSubviews; a view controller watches its root view through this.
class ViewLayoutObserver {
 public:
  virtual ~ViewLayoutObserver() = default;
  virtual void viewWillLayoutSubviews(View& view) {}
  virtual void viewDidLayoutSubviews(View& view) {}
  // The view joins (true) or leaves (false) a window, and has done so.
  virtual void viewWillMoveToWindow(View& view, bool toWindow) {}
  virtual void viewDidMoveToWindow(View& view, bool inWindow) {}
};

// A rectangle of the screen in a tree: geometry in points (frame, bounds with origin, centre, transform),
// look (alpha, hidden, background, clipping and the layer's corners, border, shadow and mask), layout
// (autoresizing, layoutSubviews on demand), drawing (drawRect, cached until setNeedsDisplay), hit testing
// and coordinate conversion. Views live in shared pointers; a superview owns its subviews and each subview
// knows its superview weakly.
class View : public Responder {
 public:
  using Ptr = std::shared_ptr<View>;

  View();
  explicit View(const Rect& frame);
  ~View() override;

  [[nodiscard]] Ptr sharedView() { return std::static_pointer_cast<View>(shared_from_this()); }
  [[nodiscard]] std::shared_ptr<const View> sharedView() const {
    return std::static_pointer_cast<const View>(shared_from_this());
  }

  // Geometry.
  [[nodiscard]] Rect frame() const { return layer_->frame(); }
  void setFrame(const Rect& frame);
  [[nodiscard]] const Rect& bounds() const { return layer_->bounds(); }
  void setBounds(const Rect& bounds);
  [[nodiscard]] const Point& center() const { return layer_->position(); }
  void setCenter(const Point& center) { layer_->setPosition(center); }
  [[nodiscard]] const AffineTransform& transform() const { return layer_->affineTransform(); }
  void setTransform(const AffineTransform& t) { layer_->setAffineTransform(t); }

  // Look.
  [[nodiscard]] double alpha() const { return layer_->opacity(); }
  void setAlpha(double alpha) { layer_->setOpacity(alpha); }
  [[nodiscard]] bool isHidden() const { return layer_->isHidden(); }
  void setHidden(bool hidden) { layer_->setHidden(hidden); }
  [[nodiscard]] bool clipsToBounds() const { return layer_->masksToBounds(); }
  void setClipsToBounds(bool clips) { layer_->setMasksToBounds(clips); }
  [[nodiscard]] const std::optional<Color>& backgroundColor() const { return layer_->backgroundColor(); }
  virtual void setBackgroundColor(std::optional<Color> color);
  [[nodiscard]] bool isOpaque() const { return opaque_; }
  void setOpaque(bool opaque) { opaque_ = opaque; }
  [[nodiscard]] ContentMode contentMode() const { return contentMode_; }
  void setContentMode(ContentMode mode);
  [[nodiscard]] const Layer::Ptr& layer() const { return layer_; }
  // Shapes the view by a stretchable image's alpha and clips it to its bounds.
  void addMaskWithImage(const Image::Ptr& stretchable);

  // The accent colour: the view's own, else its superview's, else the platform's blue; grey while dimmed.
  [[nodiscard]] Color tintColor() const;
  void setTintColor(std::optional<Color> color);
  // The mode in effect: the first set one from this view up, Normal when none is.
  [[nodiscard]] TintAdjustmentMode tintAdjustmentMode() const;
  void setTintAdjustmentMode(TintAdjustmentMode mode);
  // Told to the view and every descendant when the tint they see may have changed.
  virtual void tintColorDidChange() {}
  [[nodiscard]] static Color defaultTintColor() { return Color::fromRGBA255(0, 122, 255); }

  [[nodiscard]] int tag() const { return tag_; }
  void setTag(int tag) { tag_ = tag; }
  // Depth first, the view itself first.
  [[nodiscard]] Ptr viewWithTag(int tag);
  [[nodiscard]] bool isUserInteractionEnabled() const { return userInteractionEnabled_; }
  void setUserInteractionEnabled(bool enabled) { userInteractionEnabled_ = enabled; }

  // The tree.
  [[nodiscard]] Ptr superview() const { return superview_.lock(); }
  [[nodiscard]] const std::vector<Ptr>& subviews() const { return subviews_; }
  [[nodiscard]] std::shared_ptr<Window> window() const;
  void addSubview(const Ptr& view);
  void insertSubview(const Ptr& view, std::size_t index);
  void insertSubviewAbove(const Ptr& view, const Ptr& sibling);
  void insertSubviewBelow(const Ptr& view, const Ptr& sibling);
  void bringSubviewToFront(const Ptr& view);
  void sendSubviewToBack(const Ptr& view);
  void exchangeSubviewAtIndex(std::size_t first, std::size_t second);
  void removeFromSuperview();
  [[nodiscard]] bool isDescendantOfView(const View* view) const;
  // The window's first responder, when it is this view or lies within it, gives up that status (one that
  // refuses loses it anyway), and its keyboard goes down: as when the view leaves the window.
  void endEditing();

  // Layout.
  [[nodiscard]] unsigned autoresizingMask() const { return autoresizingMask_; }
  void setAutoresizingMask(unsigned mask) { autoresizingMask_ = mask; }
  [[nodiscard]] bool autoresizesSubviews() const { return autoresizesSubviews_; }
  void setAutoresizesSubviews(bool on) { autoresizesSubviews_ = on; }
  // Marks the view for a layout pass, run once on the next turn of the main loop, before the next render,
  // or by layoutIfNeeded, however often it was marked.
  void setNeedsLayout();
  [[nodiscard]] bool needsLayout() const { return needsLayout_; }
  // Lays out now: from the highest marked ancestor down through every marked view below it.
  void layoutIfNeeded();
  virtual void layoutSubviews() {}
  [[nodiscard]] virtual Size sizeThatFits(const Size& size) const;
  // Keeps the frame's origin.
  void sizeToFit();
  void setLayoutObserver(std::weak_ptr<ViewLayoutObserver> observer) { layoutObserver_ = std::move(observer); }

  // Drawing.
  virtual void drawRect(const Rect& rect) {}
  // Called by the renderer just before this view is painted, for views whose look follows the clock
  // (frame animations, spinners): they pick their frame here.
  virtual void willDraw() {}
  void setNeedsDisplay();
  void setNeedsDisplayInRect(const Rect& rect) { setNeedsDisplay(); }
  // The subtree as an image of the bounds at `scale` (0: the screen's).
  [[nodiscard]] Image::Ptr snapshotImage(double scale = 0);
  // Draws the subtree in the context's current coordinates, bounds at the origin.
  void renderInContext(DrawingContext& ctx);

  // Conversion between this view and another in the same tree; null means the window (the root).
  [[nodiscard]] Point convertPointToView(const Point& p, const View* view) const;
  [[nodiscard]] Point convertPointFromView(const Point& p, const View* view) const;
  [[nodiscard]] Rect convertRectToView(const Rect& r, const View* view) const;
  [[nodiscard]] Rect convertRectFromView(const Rect& r, const View* view) const;
  // Maps this view's coordinates to its root's.
  [[nodiscard]] AffineTransform transformToRoot() const;

  // Hit testing, in this view's coordinates.
  [[nodiscard]] virtual Ptr hitTest(const Point& p, const Event* event);
  [[nodiscard]] virtual bool pointInside(const Point& p, const Event* event) const;

  // Gesture recognisers attached to this view.
  void addGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer);
  void removeGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer);
  [[nodiscard]] const std::vector<std::shared_ptr<GestureRecognizer>>& gestureRecognizers() const {
    return recognizers_;
  }

  // The responder after this view: its controller when one owns it, else its superview.
  [[nodiscard]] std::shared_ptr<Responder> nextResponder() const override;
  void setOwningController(std::weak_ptr<Responder> controller) { controller_ = std::move(controller); }
  [[nodiscard]] std::shared_ptr<Responder> owningController() const { return controller_.lock(); }

  // Tree notifications for subclasses.
  virtual void willMoveToSuperview(const Ptr& newSuperview) {}
  virtual void didMoveToSuperview() {}
  virtual void willMoveToWindow(const std::shared_ptr<Window>& newWindow) {}
  virtual void didMoveToWindow() {}
  virtual void didAddSubview(const Ptr& subview) {}
  virtual void willRemoveSubview(const Ptr& subview) {}

 protected:
  [[nodiscard]] std::shared_ptr<Window> firstResponderHost() const override { return window(); }
  // Windows mark themselves so the tree can find its root's kind without casts.
  void markAsWindow() { isWindow_ = true; }
  [[nodiscard]] bool isWindowView() const { return isWindow_; }

 private:
  friend class FrameDamage;
  friend class FrameDamageTracker;
  friend class ViewRenderer;
  friend class Window;

  void resizeSubviewsWithOldSize(const Size& oldSize);
  void autoresizeWithOldSuperviewSize(const Size& oldSize, const Size& newSize);
  void boundsSizeChanged(const Size& oldSize);
  void layoutBelow();
  void detachFromSuperview(bool notify);
  void moveToWindow(const std::shared_ptr<Window>& oldWindow, const std::shared_ptr<Window>& newWindow);
  void endEditingIn(const std::shared_ptr<Window>& window);
  void scheduleLayout();
  void notifyTintChange();
  [[nodiscard]] const View* rootView() const;

  Layer::Ptr layer_;
  std::weak_ptr<View> superview_;
  std::vector<Ptr> subviews_;
  std::vector<std::shared_ptr<GestureRecognizer>> recognizers_;
  std::weak_ptr<Responder> controller_;
  std::weak_ptr<ViewLayoutObserver> layoutObserver_;
  std::optional<Color> tint_;
  TintAdjustmentMode tintAdjustment_ = TintAdjustmentMode::Automatic;
  int tag_ = 0;
  unsigned autoresizingMask_ = AutoresizingNone;
  ContentMode contentMode_ = ContentMode::ScaleToFill;
  bool userInteractionEnabled_ = true;
  bool autoresizesSubviews_ = true;
  bool opaque_ = true;
  bool needsLayout_ = false;
  bool isWindow_ = false;

  // drawRect output, kept until setNeedsDisplay or a change of size or scale.
  QImage contentCache_;
  bool contentValid_ = false;
  double contentScale_ = 0;
  Size contentSize_;
  unsigned contentVersion_ = 0;
  // A rounded, clipped leaf (an avatar) drawn once with its corners cut, then copied.
  struct BodyKey {
    Image::Ptr contents;  // held, so a new image never passes for a freed one at the same address
    Size size;
    double scale = 0;
    double radius = 0;
    Color background;
    bool hasBackground = false;
    ContentMode mode = ContentMode::ScaleToFill;
    unsigned contentVersion = 0;
    bool operator==(const BodyKey&) const = default;
  };
  QImage bodyCache_;
  BodyKey bodyKey_;
};

}  // namespace ui
