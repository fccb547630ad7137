#pragma once

#include "Classes/layout/KRDrawItem.h"

// An invisible tap area; while touched it shows its highlight colour.
class KRDrawItemInteractionRect final : public KRDrawItem {
 public:
  KRDrawItemInteractionRect() { setHandleTouch(true); }

  [[nodiscard]] bool isHighlight() const { return isHighlight_; }
  void setIsHighlight(bool on) { isHighlight_ = on; }
  [[nodiscard]] int section() const { return section_; }
  void setSection(int section) { section_ = section; }
  [[nodiscard]] int row() const { return row_; }
  void setRow(int row) { row_ = row; }
  [[nodiscard]] int index() const { return index_; }
  void setIndex(int index) { index_ = index; }
  [[nodiscard]] const std::optional<ui::Color>& highlightColor() const { return highlightColor_; }
  void setHighlightColor(std::optional<ui::Color> color) { highlightColor_ = std::move(color); }

  void draw() const override;

 private:
  bool isHighlight_ = false;
  int section_ = 0;
  int row_ = 0;
  int index_ = 0;
  std::optional<ui::Color> highlightColor_;
};
