#pragma once

#include "Platform/UI/Views/View.h"

namespace ui {

enum class ActivityIndicatorViewStyle : int { WhiteLarge = 0, White = 1, Gray = 2 };

// A spinner of twelve spokes that turns by the clock while animating; hidden when stopped unless told not
// to hide.
class ActivityIndicatorView : public View {
 public:
  explicit ActivityIndicatorView(ActivityIndicatorViewStyle style = ActivityIndicatorViewStyle::White);

  [[nodiscard]] ActivityIndicatorViewStyle activityIndicatorViewStyle() const { return style_; }
  void setActivityIndicatorViewStyle(ActivityIndicatorViewStyle style);
  [[nodiscard]] const Color& color() const { return color_; }
  void setColor(const Color& c);
  [[nodiscard]] bool hidesWhenStopped() const { return hidesWhenStopped_; }
  void setHidesWhenStopped(bool on);
  void startAnimating();
  void stopAnimating();
  [[nodiscard]] bool isAnimating() const { return animating_; }
  // The brightest spoke now: twelve steps a second.
  [[nodiscard]] int currentStep() const;

  [[nodiscard]] Size sizeThatFits(const Size& size) const override;
  void willDraw() override;
  void drawRect(const Rect& rect) override;

 private:
  ActivityIndicatorViewStyle style_;
  Color color_;
  bool hidesWhenStopped_ = true;
  bool animating_ = false;
  double start_ = 0;
  int drawnStep_ = -1;
};

}  // namespace ui
