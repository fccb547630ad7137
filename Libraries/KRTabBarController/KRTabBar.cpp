/*
 * Lays tab items out in equal slots and turns a touch-down on one into a selection. The touch goes
 * from the item's action to the delegate for permission, then to the selection, then back to the
 * delegate as a report. Replacing items or setting a centre item asks for a new layout, where slot
 * widths are worked out afresh.
 */
#include "Libraries/KRTabBarController/KRTabBar.h"

#include <algorithm>
#include <cmath>

using namespace ui;

KRTabBar::KRTabBar() : KRTabBar(Rect{}) {}

KRTabBar::KRTabBar(const Rect& frame) : View(frame), background_(std::make_shared<View>()) {}

void KRTabBar::joinBackground() {
  if (!backgroundJoined_) {
    // Raised before the insert, so a nested call finds the background already joined.
    backgroundJoined_ = true;
    insertSubview(background_, 0);
  }
}

const View::Ptr& KRTabBar::backgroundView() {
  joinBackground();
  return background_;
}

void KRTabBar::setItems(std::vector<KRTabBarItem::Ptr> items) {
  joinBackground();
  // Items installed again (one replaced through its screen) keep one action, not two.
  for (const auto& old : items_) {
    old->removeTarget(static_cast<const View*>(this), ControlEventTouchDown);
    old->removeFromSuperview();
  }
  // The selection is not touched here, so the owner has to select one of the new items afterwards.
  items_ = std::move(items);
  const std::weak_ptr<const void> self = sharedView();
  for (const auto& item : items_) {
    item->addTarget(
        self,
        [this](Control& sender) {
          if (auto* tab = dynamic_cast<KRTabBarItem*>(&sender)) {
            tabBarItemWasSelected(*tab);
          }
        },
        ControlEventTouchDown);
    addSubview(item);
  }
  setNeedsLayout();
}

void KRTabBar::setSelectedItem(const KRTabBarItem::Ptr& item) {
  const auto old = selectedItem_.lock();
  if (item == old) {
    return;
  }
  if (old) {
    old->setSelected(false);
  }
  selectedItem_ = item;
  if (item) {
    item->setSelected(true);
  }
}

void KRTabBar::setCenterItem(const KRTabBarItem::Ptr& item) {
  joinBackground();
  centerItem_ = item;
  setNeedsLayout();
}

void KRTabBar::setItemWidth(double width) {
  if (width > 0) {
    itemWidth_ = width;
  }
}

void KRTabBar::setHeight(double height) {
  const Rect f = frame();
  setFrame({f.origin.x, f.origin.y, f.width(), height});
}

// Starts from the bar's height, so taller items do not count: heights 0, 60 and 40 in a bar of 49
// give 40.
double KRTabBar::minimumContentHeight() const {
  double lowest = bounds().height();
  for (const auto& item : items_) {
    if (item->itemHeight() != 0 && item->itemHeight() < lowest) {
      lowest = item->itemHeight();
    }
  }
  return lowest;
}

// Items stand on the bar's bottom edge and may rise above its top: without insets, height 60 in a
// bar of 49 gives y = -11.
void KRTabBar::place(KRTabBarItem& item, std::size_t slot, double itemHeight) {
  const double h = bounds().height();
  item.setFrame({contentInsets_.left + double(slot) * itemWidth_, std::round(h - itemHeight) - contentInsets_.top,
                 itemWidth_, itemHeight - contentInsets_.bottom});
  item.setNeedsDisplay();
}

void KRTabBar::layoutSubviews() {
  joinBackground();
  const double w = bounds().width();
  const double h = bounds().height();
  background_->setFrame({0, h - minimumContentHeight(), w, h});

  const auto center = centerItem_.lock();
  const std::size_t slots = items_.size() + (center ? 1 : 0);
  if (slots == 0) {
    return;
  }
  setItemWidth(std::round((w - contentInsets_.left - contentInsets_.right) / double(slots)));
  // Four tabs and a centre item in a width of 375 make five slots of 75: tabs 0 and 1 take slots 0
  // and 1, the centre slot 2, tabs 2 and 3 slots 3 and 4.
  const std::size_t middle = slots / 2;
  for (std::size_t i = 0; i < items_.size(); ++i) {
    KRTabBarItem& item = *items_[i];
    const double itemHeight = item.itemHeight() != 0 ? item.itemHeight() : h;
    if (center && i == middle) {
      // The centre item is placed with the height of the tab whose slot it takes.
      place(*center, middle, itemHeight);
      addSubview(center);
    }
    place(item, center && i >= middle ? i + 1 : i, itemHeight);
  }
}

void KRTabBar::tabBarItemWasSelected(KRTabBarItem& item) {
  // The delegate works with positions, so the item is looked up by identity; one that is not a tab
  // is ignored.
  const auto it = std::find_if(items_.begin(), items_.end(), [&](const auto& p) { return p.get() == &item; });
  if (it == items_.end()) {
    return;
  }
  const auto index = std::size_t(it - items_.begin());
  // The delegate may replace the items; keep this one alive meanwhile.
  const auto keep = *it;
  auto d = delegate();
  if (d && !d->shouldSelectItemAtIndex(*this, index)) {
    return;
  }
  setSelectedItem(keep);
  // Delegate and position are fetched again because the permission call may have changed either; a
  // selected item no longer in the list is not reported.
  if ((d = delegate())) {
    const auto selected = selectedItem();
    const auto at = std::find(items_.begin(), items_.end(), selected);
    if (at != items_.end()) {
      d->didSelectItemAtIndex(*this, std::size_t(at - items_.begin()));
    }
  }
}
