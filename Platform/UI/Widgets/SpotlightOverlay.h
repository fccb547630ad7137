#pragma once

#include "Platform/UI/Views/View.h"

#include <functional>

namespace ui {

// A first-use guide: dims the whole window except a lit hole around one view, and goes away at the next
// touch anywhere, telling its owner.
class SpotlightOverlay : public View {
 public:
  using Ptr = std::shared_ptr<SpotlightOverlay>;

  // Covers the target's window; the hole is the target's frame grown by the padding, as an ellipse or a
  // rounded rectangle.
  static Ptr showForView(const View::Ptr& target, double padding = 6, bool oval = true,
                         std::function<void()> onDismiss = {});

  [[nodiscard]] const Rect& spotRect() const { return spot_; }
  [[nodiscard]] const Color& dimColor() const { return dim_; }
  void setDimColor(const Color& color);
  // A touch: the overlay leaves and takes the touch with it.
  [[nodiscard]] View::Ptr hitTest(const Point& p, const Event* event) override;
  void dismiss();

  void drawRect(const Rect& rect) override;

 private:
  SpotlightOverlay(const Rect& frame, const Rect& spot, bool oval, std::function<void()> onDismiss);

  Rect spot_;
  bool oval_ = true;
  Color dim_ = Color::colorWithWhite(0, 0.7);
  std::function<void()> onDismiss_;
};

}  // namespace ui
