#pragma once

#include "Platform/UI/Controls/Button.h"
#include "Platform/UI/Views/Label.h"

#include <QString>

#include <memory>

// A button with a badge: a small label near its top-right corner showing a count or a dot. The owner gives
// the badge its colour through tipsLabel().
class KRTipsButton : public ui::Button {
 public:
  // Badge geometry: a pill 14 high and 3 per character plus 11 wide, a 10 by 10 dot, its centre this far
  // right of and above the button's centre.
  static constexpr double kPillHeight = 14;
  static constexpr double kPillRadius = 7;
  static constexpr double kWidthPerCharacter = 3;
  static constexpr double kPillPadding = 11;
  static constexpr double kDotSide = 10;
  static constexpr double kDotRadius = 5;
  static constexpr double kOffsetRight = 8;
  static constexpr double kOffsetUp = 10;

  [[nodiscard]] static std::shared_ptr<KRTipsButton> buttonWithType(ui::ButtonType type);
  // Puts the badge into the view tree above the button's own parts; a button made without buttonWithType (a
  // subclass) calls this once a shared pointer owns it, or its badge never shows.
  static void attachBadge(const std::shared_ptr<KRTipsButton>& button);
  explicit KRTipsButton(ui::ButtonType type = ui::ButtonType::Custom);

  [[nodiscard]] const std::shared_ptr<ui::Label>& tipsLabel() const { return tipsLabel_; }

  // "0", empty or null text clears the badge; a text whose integer value is negative shows the dot; any
  // other text shows in the pill.
  void setTip(const QString& text);
  void setDot();
  void clear();

  void layoutSubviews() override;

 private:
  void showBadge(double width, double height, double radius, const QString& text);

  std::shared_ptr<ui::Label> tipsLabel_;
};
