#pragma once

#include "Platform/UI/Views/Label.h"
#include "Platform/UI/Widgets/RadialProgressViewTheme.h"
#include "Platform/UI/Views/View.h"

namespace ui {

// A ring split into `total` slices of which `counter` are filled, clockwise from the top, with the counter in
// a label in the middle.
class RadialProgressView : public View {
 public:
  using Ptr = std::shared_ptr<RadialProgressView>;

  explicit RadialProgressView(const Rect& frame,
                              RadialProgressViewTheme theme = RadialProgressViewTheme::standardTheme());

  [[nodiscard]] const RadialProgressViewTheme& theme() const { return theme_; }
  void setTheme(const RadialProgressViewTheme& theme);
  [[nodiscard]] int total() const { return total_; }
  void setTotal(int total);
  [[nodiscard]] int counter() const { return counter_; }
  // Kept within 0 and the total.
  void setCounter(int counter);
  [[nodiscard]] double progress() const { return total_ > 0 ? static_cast<double>(counter_) / total_ : 0; }
  [[nodiscard]] const std::shared_ptr<Label>& label();

  void layoutSubviews() override;
  void drawRect(const Rect& rect) override;

 private:
  void updateLabel();

  RadialProgressViewTheme theme_;
  int total_ = 1;
  int counter_ = 0;
  std::shared_ptr<Label> label_;
};

}  // namespace ui
