#pragma once

#include "Platform/UI/Views/View.h"

namespace ui {

// A thin ring over a track, filled clockwise from the top to the progress (0 to 1).
class CircularProgressView : public View {
 public:
  using Ptr = std::shared_ptr<CircularProgressView>;

  explicit CircularProgressView(const Rect& frame);

  [[nodiscard]] double progress() const { return progress_; }
  void setProgress(double progress);
  [[nodiscard]] const Color& trackColor() const { return trackColor_; }
  void setTrackColor(const Color& color);
  [[nodiscard]] const Color& progressColor() const { return progressColor_; }
  void setProgressColor(const Color& color);
  [[nodiscard]] double lineWidth() const { return lineWidth_; }
  void setLineWidth(double width);

  void drawRect(const Rect& rect) override;

 private:
  double progress_ = 0;
  Color trackColor_ = Color::colorWithWhite(1, 0.3);
  Color progressColor_ = Color::white();
  double lineWidth_ = 3;
};

}  // namespace ui
