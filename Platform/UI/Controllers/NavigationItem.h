#pragma once

#include "Platform/UI/Controls/BarButtonItem.h"
#include "Platform/UI/Views/View.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace ui {

// What a screen shows in the navigation bar while it is on top: a title or a title view, left and right
// items (the first of each list sits outermost), and how the back button looks and behaves. The bar redraws
// when any of it changes.
class NavigationItem final {
 public:
  using Ptr = std::shared_ptr<NavigationItem>;

  explicit NavigationItem(QString title = {}) : title_(std::move(title)) {}

  [[nodiscard]] const QString& title() const { return title_; }
  void setTitle(const QString& title);
  [[nodiscard]] const View::Ptr& titleView() const { return titleView_; }
  void setTitleView(const View::Ptr& view);

  [[nodiscard]] BarButtonItem::Ptr leftBarButtonItem() const { return left_.empty() ? nullptr : left_.front(); }
  void setLeftBarButtonItem(const BarButtonItem::Ptr& item, bool animated = false);
  [[nodiscard]] const std::vector<BarButtonItem::Ptr>& leftBarButtonItems() const { return left_; }
  void setLeftBarButtonItems(std::vector<BarButtonItem::Ptr> items, bool animated = false);
  [[nodiscard]] BarButtonItem::Ptr rightBarButtonItem() const { return right_.empty() ? nullptr : right_.front(); }
  void setRightBarButtonItem(const BarButtonItem::Ptr& item, bool animated = false);
  [[nodiscard]] const std::vector<BarButtonItem::Ptr>& rightBarButtonItems() const { return right_; }
  void setRightBarButtonItems(std::vector<BarButtonItem::Ptr> items, bool animated = false);

  // The back button that the next screen shows for this one; empty means this screen's title.
  [[nodiscard]] const BarButtonItem::Ptr& backBarButtonItem() const { return back_; }
  void setBackBarButtonItem(const BarButtonItem::Ptr& item);
  [[nodiscard]] bool hidesBackButton() const { return hidesBack_; }
  void setHidesBackButton(bool hides, bool animated = false);
  [[nodiscard]] bool leftItemsSupplementBackButton() const { return supplement_; }
  void setLeftItemsSupplementBackButton(bool on);

  // The bar that shows this item listens here.
  void setChangeHandler(std::function<void()> handler) { changed_ = std::move(handler); }

 private:
  void changed();

  QString title_;
  View::Ptr titleView_;
  std::vector<BarButtonItem::Ptr> left_;
  std::vector<BarButtonItem::Ptr> right_;
  BarButtonItem::Ptr back_;
  bool hidesBack_ = false;
  bool supplement_ = false;
  std::function<void()> changed_;
};

}  // namespace ui
