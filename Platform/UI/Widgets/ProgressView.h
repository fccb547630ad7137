/*
 * Holds a progress, an optional fill colour and a track colour, and turns them into a thin bar in
 * the drawing override. An unset fill colour is looked up in the view's tint at each read, so a
 * tint change needs only a redraw.
 */
#pragma once

#include "Platform/UI/Views/View.h"

namespace ui {

enum class ProgressViewStyle : int { Default = 0, Bar = 1 };

// A thin bar filled from the left by the progress (0–1).
class ProgressView : public View {
 public:
  explicit ProgressView(ProgressViewStyle style = ProgressViewStyle::Default);

  [[nodiscard]] ProgressViewStyle progressViewStyle() const { return style_; }
  [[nodiscard]] double progress() const { return progress_; }
  void setProgress(double progress, bool animated = false);
  // Unset: the view's tint colour.
  [[nodiscard]] Color progressTintColor() const { return tint_ ? *tint_ : tintColor(); }
  void setProgressTintColor(std::optional<Color> c);
  [[nodiscard]] const Color& trackTintColor() const { return track_; }
  void setTrackTintColor(const Color& c);

  [[nodiscard]] Size sizeThatFits(const Size& size) const override;
  void drawRect(const Rect& rect) override;
  void tintColorDidChange() override { setNeedsDisplay(); }

 private:
  ProgressViewStyle style_;
  // Kept within 0 and 1 by setProgress, which lets drawRect multiply a width by it unchecked.
  double progress_ = 0;
  std::optional<Color> tint_;
  // Holds for the default style; the constructor replaces it with clear for Bar.
  Color track_ = Color::colorWithWhite(0.72);
};

}  // namespace ui
