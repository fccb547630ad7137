#pragma once

#include "Libraries/KRTabBarController/KRTabBar.h"
#include "Libraries/KRTabBarController/KRTabBarItem.h"
#include "Platform/UI/Controllers/ViewController.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

class KRTabBarController;

// Told of the user's choices; both optional.
class KRTabBarControllerDelegate {
 public:
  virtual ~KRTabBarControllerDelegate() = default;
  [[nodiscard]] virtual bool shouldSelectViewController(KRTabBarController& tabBarController,
                                                        const ui::ViewController::Ptr& viewController) {
    return true;
  }
  // After a new selection, and after a touch on the tab that was already selected.
  virtual void didSelectViewController(KRTabBarController& tabBarController,
                                       const ui::ViewController::Ptr& viewController) {}
};

// The main interface's container: a content view showing one child at a time and a self-drawn KRTabBar at the
// bottom. Touching the selected tab again does not switch: it pops that tab's navigation stack to its root and
// tells the delegate as if it were a selection, so the root can scroll to the top or refresh.
// The controllers are held weakly, as their owner's list; only the one shown is also held as a child.
class KRTabBarController final : public ui::ViewController, public KRTabBarDelegate {
 public:
  using Ptr = std::shared_ptr<KRTabBarController>;

  static constexpr double kTabBarHeight = 60;
  // The height the bar slides with when its own is 0.
  static constexpr double kDefaultBarHeight = 49;
  static constexpr double kHideDuration = 0.24;

  KRTabBarController() = default;

  [[nodiscard]] const KRTabBarItem::Ptr& centerItem() const { return centerItem_; }
  void setCenterItem(const KRTabBarItem::Ptr& item);

  [[nodiscard]] std::shared_ptr<KRTabBarControllerDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<KRTabBarControllerDelegate> delegate) { delegate_ = std::move(delegate); }

  // Empty once any of them is gone: the owner keeps the list alive.
  [[nodiscard]] std::vector<ui::ViewController::Ptr> viewControllers() const;
  // One new item per controller, titled with its title, and each controller linked back to this one. No list
  // unlinks the controllers of the previous one.
  void setViewControllers(const std::optional<std::vector<ui::ViewController::Ptr>>& controllers);
  // Where the controller, or its navigation controller, sits in viewControllers.
  [[nodiscard]] std::optional<std::size_t> indexForViewController(const ui::ViewController& controller) const;

  // Made on first read, 60 points high along the bottom of the main screen.
  [[nodiscard]] const KRTabBar::Ptr& tabBar();
  [[nodiscard]] const ui::View::Ptr& contentView();

  [[nodiscard]] ui::ViewController::Ptr selectedViewController() const;
  [[nodiscard]] std::size_t selectedIndex() const { return selectedIndex_; }
  // Shows the controller at the index; an index past the list changes nothing.
  void setSelectedIndex(std::size_t index);

  [[nodiscard]] bool isTabBarHidden() const { return tabBarHidden_; }
  void setTabBarHidden(bool hidden) { setTabBarHidden(hidden, false); }
  // Slides the bar off the bottom or back; the content view takes the full height unless an opaque bar is shown.
  void setTabBarHidden(bool hidden, bool animated);

  // The most restrictive mask of the tabs.
  [[nodiscard]] unsigned supportedInterfaceOrientations() const override;
  // Only when every tab supports the orientation (its value is the bit's position in the masks).
  [[nodiscard]] bool shouldAutorotateToInterfaceOrientation(unsigned orientation) const;

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

  bool shouldSelectItemAtIndex(KRTabBar& tabBar, std::size_t index) override;
  void didSelectItemAtIndex(KRTabBar& tabBar, std::size_t index) override;

 private:
  [[nodiscard]] Ptr self() { return std::static_pointer_cast<KRTabBarController>(sharedController()); }

  KRTabBarItem::Ptr centerItem_;
  std::weak_ptr<KRTabBarControllerDelegate> delegate_;
  std::optional<std::vector<std::weak_ptr<ui::ViewController>>> controllers_;
  KRTabBar::Ptr tabBar_;
  ui::View::Ptr contentView_;
  std::size_t selectedIndex_ = 0;
  // The child on show, which may no longer be in the list.
  std::weak_ptr<ui::ViewController> shown_;
  bool tabBarHidden_ = false;
};
