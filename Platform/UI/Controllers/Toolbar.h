#pragma once

#include "Platform/UI/Controls/BarButtonItem.h"
#include "Platform/UI/Views/View.h"

#include <vector>

namespace ui {

// A 44-point bar of items laid out from the left: 16 points in from each edge and 8 between items; fixed
// spaces take their width (negative ones pull neighbours outwards), flexible spaces share what is left.
// Text and image items become buttons that perform the item's action; custom views are placed as they are.
class Toolbar : public View {
 public:
  using Ptr = std::shared_ptr<Toolbar>;

  static constexpr double Height = 44;
  static constexpr double EdgeMargin = 16;
  static constexpr double ItemSpacing = 8;

  explicit Toolbar(const Rect& frame);

  [[nodiscard]] const std::vector<BarButtonItem::Ptr>& items() const { return items_; }
  void setItems(std::vector<BarButtonItem::Ptr> items) { setItems(std::move(items), false); }
  void setItems(std::vector<BarButtonItem::Ptr> items, bool animated);
  // The view standing for an item (none for spaces).
  [[nodiscard]] View::Ptr viewForItem(std::size_t index);

  void layoutSubviews() override;

 private:
  std::vector<BarButtonItem::Ptr> items_;
  std::vector<View::Ptr> views_;
};

}  // namespace ui
