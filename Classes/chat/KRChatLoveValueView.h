#pragma once

#include "Platform/UI/Views/ImageView.h"
#include "Platform/UI/Views/Label.h"
#include "Platform/UI/Views/View.h"

#include <memory>

// A banner of both partners side by side, head image and name each, with a value between them. It slides down
// from above a view's top edge to just under its bar and back up when switched off. Nothing fills it or shows
// it yet; the component stands ready.
class KRChatLoveValueView : public ui::View {
 public:
  using Ptr = std::shared_ptr<KRChatLoveValueView>;
  static constexpr double kHeight = 120;
  static constexpr double kShownY = 64;
  static constexpr double kSlide = 0.25;

  [[nodiscard]] static const Ptr& shareInstance();
  // Dismisses the shared banner when it is in a view, else shows it in this one.
  static void switchInView(const ui::View::Ptr& view);

  void showInView(const ui::View::Ptr& view);
  void dismiss();

  [[nodiscard]] const std::shared_ptr<ui::ImageView>& leftHead() const { return leftHead_; }
  [[nodiscard]] const std::shared_ptr<ui::Label>& leftName() const { return leftName_; }
  [[nodiscard]] const std::shared_ptr<ui::Label>& valueLabel() const { return valueLabel_; }
  [[nodiscard]] const std::shared_ptr<ui::ImageView>& rightHead() const { return rightHead_; }
  [[nodiscard]] const std::shared_ptr<ui::Label>& rightName() const { return rightName_; }
  void layoutSubviews() override;

 private:
  KRChatLoveValueView() = default;
  void build();

  std::shared_ptr<ui::ImageView> leftHead_;
  std::shared_ptr<ui::Label> leftName_;
  std::shared_ptr<ui::Label> valueLabel_;
  std::shared_ptr<ui::ImageView> rightHead_;
  std::shared_ptr<ui::Label> rightName_;
  unsigned showing_ = 0;
};
