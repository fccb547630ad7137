#pragma once

#include "Platform/UI/Controls/Button.h"
#include "Platform/UI/Input/TextField.h"
#include "Platform/UI/Views/Label.h"

#include <memory>

// The title input of planting: a hairline under the typed title.
class OMTitleTextField final : public ui::TextField {
 public:
  using ui::TextField::TextField;
  void drawRect(const ui::Rect& rect) override;
};

// A bar button with a small count badge near its top right.
class OMControlBarButton final : public ui::Button {
 public:
  [[nodiscard]] static std::shared_ptr<OMControlBarButton> buttonWithType(ui::ButtonType type);
  explicit OMControlBarButton(ui::ButtonType type) : ui::Button(type) {}
  [[nodiscard]] const std::shared_ptr<ui::Label>& tipsLabel() const { return tipsLabel_; }
  // "0" clears the badge; any other text shows it.
  void setTip(const QString& text);
  void clear();
  // The badge follows the button's size.
  void layoutSubviews() override;

 private:
  std::shared_ptr<ui::Label> tipsLabel_;
};

// What the planting screen's bar asks of it.
class OMControlBarTarget {
 public:
  virtual ~OMControlBarTarget() = default;
  virtual void emotionPressed() = 0;
  virtual void picturePressed() = 0;
  virtual void hiddenKeyBoardPressed() = 0;
};

// The bar under the planting screen's text: emoticons, pictures and hiding the keyboard (indexes 0, 1, 2).
class OMControlBar final : public ui::View {
 public:
  static constexpr double kHeight = 44;
  [[nodiscard]] static std::shared_ptr<OMControlBar> initWithTarget(std::weak_ptr<OMControlBarTarget> target,
                                                                    double width);
  explicit OMControlBar(const ui::Rect& frame) : ui::View(frame) {}

  [[nodiscard]] const std::shared_ptr<OMControlBarButton>& emotionButton() const { return emotionButton_; }
  [[nodiscard]] const std::shared_ptr<OMControlBarButton>& picButton() const { return picButton_; }
  [[nodiscard]] const std::shared_ptr<OMControlBarButton>& selectGrove() const { return selectGrove_; }
  void setSelected(bool selected, int index);
  // Badges of the emoticon (0) and picture (1) buttons.
  void setNumber(int number, int index);

 private:
  [[nodiscard]] std::shared_ptr<OMControlBarButton> button(int index) const;
  std::shared_ptr<OMControlBarButton> emotionButton_;
  std::shared_ptr<OMControlBarButton> picButton_;
  std::shared_ptr<OMControlBarButton> selectGrove_;
};
