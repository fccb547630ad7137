#pragma once

#include "Platform/UI/Views/View.h"

#include <cstdint>

namespace ui {

// A 2-point bar under a navigation bar that follows a page's load estimate and fades away once the load is
// done.
class WebProgressBar : public View {
 public:
  using Ptr = std::shared_ptr<WebProgressBar>;

  static constexpr double Height = 2;
  static constexpr double FadeDelay = 0.1;
  static constexpr double FadeDuration = 0.27;

  explicit WebProgressBar(const Rect& frame);

  [[nodiscard]] double progress() const { return progress_; }
  void setProgress(double progress) { setProgress(progress, false); }
  void setProgress(double progress, bool animated);
  [[nodiscard]] const View::Ptr& barView();

  void layoutSubviews() override;

 private:
  View::Ptr bar_;
  double progress_ = 0;
  std::uint64_t generation_ = 0;
};

}  // namespace ui
