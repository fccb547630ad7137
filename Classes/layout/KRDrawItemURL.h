#pragma once

#include "Classes/layout/KRDrawItemText.h"

// A tappable run of a link; every line of a wrapped link is one item with the same address.
class KRDrawItemURL final : public KRDrawItemText {
 public:
  KRDrawItemURL();
  KRDrawItemURL(const QString& text, const ui::Rect& rect, const ui::Font& font, const ui::Color& color);

  [[nodiscard]] bool isHighlight() const { return isHighlight_; }
  void setIsHighlight(bool on) { isHighlight_ = on; }
  [[nodiscard]] int section() const { return section_; }
  void setSection(int section) { section_ = section; }
  [[nodiscard]] int row() const { return row_; }
  void setRow(int row) { row_ = row; }
  [[nodiscard]] int index() const { return index_; }
  void setIndex(int index) { index_ = index; }
  [[nodiscard]] const QString& url() const { return url_; }
  void setUrl(const QString& url) { url_ = url; }

 private:
  bool isHighlight_ = false;
  int section_ = 0;
  int row_ = 0;
  int index_ = 0;
  QString url_;
};
