#pragma once

#include "Libraries/KRTabBarController/KRTabBarItem.h"
#include "Platform/UI/Geometry/EdgeInsets.h"
#include "Platform/UI/Views/View.h"

#include <cstddef>
#include <memory>
#include <vector>

class KRTabBar;

// What the bar asks and tells its owner when a tab item is touched.
class KRTabBarDelegate {
 public:
  virtual ~KRTabBarDelegate() = default;
  // False leaves the selection as it is.
  [[nodiscard]] virtual bool shouldSelectItemAtIndex(KRTabBar& tabBar, std::size_t index) = 0;
  virtual void didSelectItemAtIndex(KRTabBar& tabBar, std::size_t index) = 0;
};

// The bar: its items side by side in equal slots, one of them selected on touch-down. A centre item, which is
// not a tab and never selected, may take the middle slot; the tabs then share the slots around it. The
// background view is the bar's first subview, where owners put their own backgrounds; it joins the bar the
// first time the bar is used or asked for it.
class KRTabBar final : public ui::View {
 public:
  using Ptr = std::shared_ptr<KRTabBar>;

  KRTabBar();
  explicit KRTabBar(const ui::Rect& frame);

  [[nodiscard]] std::shared_ptr<KRTabBarDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<KRTabBarDelegate> delegate) { delegate_ = std::move(delegate); }

  [[nodiscard]] const std::vector<KRTabBarItem::Ptr>& items() const { return items_; }
  // The old items leave the bar; the new ones join it and select themselves on touch-down.
  void setItems(std::vector<KRTabBarItem::Ptr> items);
  [[nodiscard]] KRTabBarItem::Ptr selectedItem() const { return selectedItem_.lock(); }
  // The old item is drawn unselected and the new one selected; the same item changes nothing.
  void setSelectedItem(const KRTabBarItem::Ptr& item);
  // Held weakly: its owner keeps it alive and gives it its own action.
  [[nodiscard]] KRTabBarItem::Ptr centerItem() const { return centerItem_.lock(); }
  void setCenterItem(const KRTabBarItem::Ptr& item);

  [[nodiscard]] const ui::View::Ptr& backgroundView();
  [[nodiscard]] const ui::EdgeInsets& contentEdgeInsets() const { return contentInsets_; }
  void setContentEdgeInsets(const ui::EdgeInsets& insets) { contentInsets_ = insets; }
  // Whether the content area extends under the bar.
  [[nodiscard]] bool isTranslucent() const { return translucent_; }
  void setTranslucent(bool on) { translucent_ = on; }
  // One slot's width, from the last layout.
  [[nodiscard]] double itemWidth() const { return itemWidth_; }
  // Widths of 0 or less are ignored.
  void setItemWidth(double width);

  // Keeps the origin and width.
  void setHeight(double height);
  // The lowest item height set (non-zero), else the bar's own height.
  [[nodiscard]] double minimumContentHeight() const;

  // The touch-down action of every tab item.
  void tabBarItemWasSelected(KRTabBarItem& item);

  void layoutSubviews() override;

 private:
  void joinBackground();
  void place(KRTabBarItem& item, std::size_t slot, double itemHeight);

  std::weak_ptr<KRTabBarDelegate> delegate_;
  std::vector<KRTabBarItem::Ptr> items_;
  std::weak_ptr<KRTabBarItem> selectedItem_;
  std::weak_ptr<KRTabBarItem> centerItem_;
  ui::View::Ptr background_;
  bool backgroundJoined_ = false;
  ui::EdgeInsets contentInsets_;
  bool translucent_ = true;
  double itemWidth_ = 0;
};
