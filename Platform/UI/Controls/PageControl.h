#pragma once

#include "Platform/UI/Controls/Control.h"

namespace ui {

// A row of dots, one per page, the current one highlighted. A touch that ends right of the current dot
// moves one page on, left of it one page back, sending value-changed.
class PageControl : public Control {
 public:
  PageControl();
  explicit PageControl(const Rect& frame);

  [[nodiscard]] int numberOfPages() const { return pages_; }
  void setNumberOfPages(int pages);
  [[nodiscard]] int currentPage() const { return current_; }
  // Kept within 0 … numberOfPages − 1.
  void setCurrentPage(int page);
  [[nodiscard]] bool hidesForSinglePage() const { return hidesForSinglePage_; }
  void setHidesForSinglePage(bool on);
  [[nodiscard]] const Color& pageIndicatorTintColor() const { return dotColor_; }
  void setPageIndicatorTintColor(const Color& c);
  [[nodiscard]] const Color& currentPageIndicatorTintColor() const { return currentDotColor_; }
  void setCurrentPageIndicatorTintColor(const Color& c);

  static constexpr double kDotDiameter = 7;
  static constexpr double kDotSpacing = 9;
  [[nodiscard]] static Size sizeForNumberOfPages(int pages);
  [[nodiscard]] Size sizeThatFits(const Size& size) const override { return sizeForNumberOfPages(pages_); }
  // Where the dot of a page is drawn.
  [[nodiscard]] Rect rectForDot(int page) const;
  void drawRect(const Rect& rect) override;

 protected:
  void didEndTracking(const Point& p, bool inside) override;

 private:
  int pages_ = 0;
  int current_ = 0;
  bool hidesForSinglePage_ = false;
  Color dotColor_ = Color(1, 1, 1, 0.35);
  Color currentDotColor_ = Color::white();
};

}  // namespace ui
