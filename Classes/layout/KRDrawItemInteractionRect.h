/*
 * Joins a drawn rectangle with the tap side, so hit testing reaches it through tappable() and a
 * tap leaves through sendTap().
 */
#pragma once

#include "Classes/layout/KRDrawItem.h"
#include "Classes/layout/KRDrawItemTappable.h"

// An invisible tap area; while touched it shows its highlight colour.
class KRDrawItemInteractionRect final : public KRDrawItem, public KRDrawItemTappable {
 public:
  KRDrawItemInteractionRect() { setHandleTouch(true); }

  [[nodiscard]] const std::optional<ui::Color>& highlightColor() const { return highlightColor_; }
  void setHighlightColor(std::optional<ui::Color> color) { highlightColor_ = std::move(color); }

  void draw() const override;
  KRDrawItemTappable* tappable() override { return this; }
  bool sendTap(KRModelCellDelegate& delegate) override;

 private:
  // While empty, a touch changes nothing in what is drawn.
  std::optional<ui::Color> highlightColor_;
};
