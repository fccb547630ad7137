#pragma once

#include "Platform/UI/Views/View.h"

// White lines dividing the view into equal columns and rows (the thirds grid over the camera's preview).
class KRCameraGridView final : public ui::View {
 public:
  explicit KRCameraGridView(const ui::Rect& frame);

  [[nodiscard]] double lineWidth() const { return lineWidth_; }
  void setLineWidth(double width);
  [[nodiscard]] unsigned numberOfColumns() const { return columns_; }
  void setNumberOfColumns(unsigned columns);
  [[nodiscard]] unsigned numberOfRows() const { return rows_; }
  void setNumberOfRows(unsigned rows);

  void drawRect(const ui::Rect& rect) override;

 private:
  double lineWidth_ = 1.0;
  unsigned columns_ = 0;
  unsigned rows_ = 0;
};
