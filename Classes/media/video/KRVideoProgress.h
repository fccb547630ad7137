#pragma once

#include "Platform/UI/Views/View.h"

#include <QList>

#include <memory>
#include <optional>

// The recorder's length bar: the filled part grows with the progress (0 to 1); a thin white mark at a fifth
// of the width shows the shortest video that may be finished.
class KRVideoProgress : public ui::View {
 public:
  using Ptr = std::shared_ptr<KRVideoProgress>;
  static constexpr double kMarkProgress = 0.2;
  static constexpr double kAnimationDuration = 0.1;

  [[nodiscard]] static Ptr create(const ui::Rect& frame);

  [[nodiscard]] float progress() const { return progress_; }
  void setProgress(float progress) { setProgress(progress, false); }
  void setProgress(float progress, bool animated);
  // Colours the filled part (white until set).
  void setTintColor(std::optional<ui::Color> color);
  void setSpotAtProgress(float) {}

  [[nodiscard]] const ui::View::Ptr& progressView() const { return progressView_; }
  [[nodiscard]] const ui::View::Ptr& markView() const { return markView_; }
  [[nodiscard]] QList<float>& spotsArray() { return spots_; }

 protected:
  explicit KRVideoProgress(const ui::Rect& frame);

 private:
  float progress_ = 0;
  ui::View::Ptr progressView_;
  ui::View::Ptr markView_;
  QList<float> spots_;
};
