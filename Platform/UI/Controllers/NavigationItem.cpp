#include "Platform/UI/Controllers/NavigationItem.h"

namespace ui {

void NavigationItem::changed() {
  if (changed_) {
    auto handler = changed_;
    handler();
  }
}

void NavigationItem::setTitle(const QString& title) {
  title_ = title;
  changed();
}

void NavigationItem::setTitleView(const View::Ptr& view) {
  titleView_ = view;
  changed();
}

void NavigationItem::setLeftBarButtonItem(const BarButtonItem::Ptr& item, bool) {
  left_.clear();
  if (item) {
    left_.push_back(item);
  }
  changed();
}

void NavigationItem::setLeftBarButtonItems(std::vector<BarButtonItem::Ptr> items, bool) {
  left_ = std::move(items);
  changed();
}

void NavigationItem::setRightBarButtonItem(const BarButtonItem::Ptr& item, bool) {
  right_.clear();
  if (item) {
    right_.push_back(item);
  }
  changed();
}

void NavigationItem::setRightBarButtonItems(std::vector<BarButtonItem::Ptr> items, bool) {
  right_ = std::move(items);
  changed();
}

void NavigationItem::setBackBarButtonItem(const BarButtonItem::Ptr& item) {
  back_ = item;
  changed();
}

void NavigationItem::setHidesBackButton(bool hides, bool) {
  hidesBack_ = hides;
  changed();
}

void NavigationItem::setLeftItemsSupplementBackButton(bool on) {
  supplement_ = on;
  changed();
}

}  // namespace ui
