#pragma once

#include "Platform/UI/Controllers/ViewController.h"

#include <memory>
#include <vector>

namespace ui {

class TabBarController;

// Optional hooks of a tab bar controller's delegate.
class TabBarControllerDelegate {
 public:
  virtual ~TabBarControllerDelegate() = default;
  [[nodiscard]] virtual bool shouldSelectViewController(TabBarController& tabBarController,
                                                        ViewController& controller) {
    return true;
  }
  virtual void didSelectViewController(TabBarController& tabBarController, ViewController& controller) {}
};

// Shows one of its controllers at a time in its content view, switching by index with the containment calls
// (the old one leaves its parent and its view goes, the new one becomes a child and its view fills the
// content view). It draws no bar: the program's own tab bar sits on it, kTabBarHeight along the bottom, and
// calls selectViewController. Under a translucent bar the child's view runs to the bottom with the bar's
// height as its overlay; an opaque bar ends it above the bar unless the child extends under opaque bars.
class TabBarController : public ViewController {
 public:
  static constexpr double kTabBarHeight = 49;

  [[nodiscard]] const std::vector<ViewController::Ptr>& viewControllers() const { return controllers_; }
  virtual void setViewControllers(std::vector<ViewController::Ptr> controllers);
  [[nodiscard]] std::size_t selectedIndex() const { return selectedIndex_; }
  virtual void setSelectedIndex(std::size_t index);
  [[nodiscard]] ViewController::Ptr selectedViewController() const;
  // A tab chosen by the user: asks the delegate first and tells it after.
  bool selectViewControllerAtIndex(std::size_t index);

  [[nodiscard]] std::shared_ptr<TabBarControllerDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<TabBarControllerDelegate> delegate) { delegate_ = std::move(delegate); }

  [[nodiscard]] bool isTabBarTranslucent() const { return translucent_; }
  void setTabBarTranslucent(bool on);

  [[nodiscard]] const View::Ptr& contentView();
  void viewDidLoad() override;
  using ViewController::viewWillLayoutSubviews;
  void viewWillLayoutSubviews() override;

 protected:
  void contentOverlayInsetsDidChange() override;

 private:
  void show(std::size_t index);
  void placeShown();

  std::vector<ViewController::Ptr> controllers_;
  std::weak_ptr<TabBarControllerDelegate> delegate_;
  std::size_t selectedIndex_ = 0;
  ViewController::Ptr shown_;
  View::Ptr content_;
  bool translucent_ = true;
};

}  // namespace ui
