#pragma once

#include "Platform/UI/Geometry/Point.h"
#include "Platform/UI/Gestures/Touch.h"
#include "Platform/UI/Views/View.h"

#include <functional>
#include <memory>

class KRMoodChoosingView;

// A clear layer over the whole window under the chooser: a touch outside the chooser closes it.
class KRMoodBlockView final : public ui::View {
 public:
  explicit KRMoodBlockView(const ui::Rect& frame) : ui::View(frame) {}
  void setToShow(std::weak_ptr<KRMoodChoosingView> chooser) { toShow_ = std::move(chooser); }
  void touchesBegan(const ui::TouchSet& touches, const ui::Event* event) override;

 private:
  std::weak_ptr<KRMoodChoosingView> toShow_;
};

// The bar of five mood faces that pops up over the composer's tool bar.
class KRMoodChoosingView final : public ui::View {
 public:
  using Ptr = std::shared_ptr<KRMoodChoosingView>;
  using CompletionHandler = std::function<void(int mood)>;
  static constexpr double kWidth = 190;
  static constexpr double kHeight = 50;

  // Shows the chooser at the point, in window coordinates, over the first window.
  void showPosition(const ui::Point& point, CompletionHandler handler);
  void moodClicked(int mood);
  void dismissWithAnimation(bool animated);
  [[nodiscard]] const std::shared_ptr<KRMoodBlockView>& blockView() const { return blockView_; }

 private:
  void addButtons();

  std::shared_ptr<KRMoodBlockView> blockView_;
  CompletionHandler handler_;
};
