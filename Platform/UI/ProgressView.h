#pragma once

#include "Platform/UI/View.h"

namespace ui {

enum class ProgressViewStyle : int { Default = 0, Bar = 1 };

// A thin bar filled from the left by the progress (0–1).
class ProgressView : public View {
 public:
  explicit ProgressView(ProgressViewStyle style = ProgressViewStyle::Default);

  [[nodiscard]] ProgressViewStyle progressViewStyle() const { return style_; }
  [[nodiscard]] double progress() const { return progress_; }
  void setProgress(double progress, bool animated = false);
  [[nodiscard]] const Color& progressTintColor() const { return tint_; }
  void setProgressTintColor(const Color& c);
  [[nodiscard]] const Color& trackTintColor() const { return track_; }
  void setTrackTintColor(const Color& c);

  [[nodiscard]] Size sizeThatFits(const Size& size) const override;
  void drawRect(const Rect& rect) override;

 private:
  ProgressViewStyle style_;
  double progress_ = 0;
  Color tint_ = Color::fromRGBA255(0, 122, 255);
  Color track_ = Color::colorWithWhite(0.72);
};

}  // namespace ui
