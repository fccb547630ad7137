/*
 * Carries a card through its layout: builders append items, move a vertical cursor down past each
 * block and set the size at the end. The size does not follow the cursor by itself, so a builder
 * that adds a block later has to set it again.
 */
#pragma once

#include "Classes/Model/KRModel.h"
#include "Classes/layout/KRDrawItem.h"
#include "Platform/UI/Text/Font.h"

#include <vector>

using KRDrawItemList = std::vector<KRDrawItem::Ptr>;

// One laid-out card: the record it shows, its items in drawing order (absolute rectangles in the card's own
// coordinates) and its size. Built once per row and width, then only read.
class KRLayoutInfo final {
 public:
  KRLayoutInfo();

  [[nodiscard]] const std::shared_ptr<KRModel>& model() const { return model_; }
  void setModel(std::shared_ptr<KRModel> model) { model_ = std::move(model); }
  [[nodiscard]] const KRDrawItemList& items() const { return items_; }
  [[nodiscard]] double curY() const { return curY_; }
  void setCurY(double y) { curY_ = y; }
  void advance(double dy) { curY_ += dy; }
  [[nodiscard]] int section() const { return section_; }
  void setSection(int section) { section_ = section; }
  [[nodiscard]] int row() const { return row_; }
  void setRow(int row) { row_ = row; }
  [[nodiscard]] unsigned index() const { return index_; }
  void setIndex(unsigned index) { index_ = index; }
  [[nodiscard]] unsigned textLines() const { return textLines_; }
  void setTextLines(unsigned lines) { textLines_ = lines; }
  [[nodiscard]] const ui::Color& textColor() const { return textColor_; }
  void setTextColor(const ui::Color& color) { textColor_ = color; }
  [[nodiscard]] const ui::Font& textFont() const { return textFont_; }
  void setTextFont(const ui::Font& font) { textFont_ = font; }
  [[nodiscard]] const ui::Size& size() const { return size_; }
  void setSize(const ui::Size& size) { size_ = size; }

  // The texts its items draw, in drawing order.
  [[nodiscard]] std::vector<ui::DrawnText> drawnTexts() const;

  // A null item is dropped here, whereas the two list overloads append what they are given
  // unchecked.
  void addItem(KRDrawItem::Ptr item);
  void addItems(const KRDrawItemList& items);
  // Takes the whole vector over if the card is still empty and the incoming capacity is at least
  // its own, and otherwise moves the pointers one by one.
  void addItems(KRDrawItemList&& items);
  // Cursor, size, section, row and text settings keep their values.
  void clear();
  void increaseHeight(double dy) { size_.height += dy; }
  void decreaseHeight(double dy) { size_.height -= dy; }

 private:
  std::shared_ptr<KRModel> model_;
  KRDrawItemList items_;
  double curY_ = 0;
  int section_ = 0;
  int row_ = 0;
  unsigned index_ = 0;
  unsigned textLines_ = 0;
  ui::Color textColor_;
  ui::Font textFont_;
  ui::Size size_;
};
