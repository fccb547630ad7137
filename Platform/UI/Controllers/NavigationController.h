#pragma once

#include "Platform/UI/Controllers/NavigationBar.h"
#include "Platform/UI/Controllers/ViewController.h"

#include <memory>
#include <vector>

namespace ui {

class NavigationController;

// Optional hooks of a navigation controller's delegate.
class NavigationControllerDelegate {
 public:
  virtual ~NavigationControllerDelegate() = default;
  virtual void willShowViewController(NavigationController& navigationController, ViewController& controller,
                                      bool animated) {}
  virtual void didShowViewController(NavigationController& navigationController, ViewController& controller,
                                     bool animated) {}
};

// A stack of screens under a navigation bar. The stack is its children; only the top one's view is shown.
// Push and pop slide the screens over kTransitionDuration seconds (or swap them at once) while the bar's
// items fade from the old top screen's to the new one's, telling the delegate before and after, with the appearance calls in the platform's order: the leaving screen's will
// disappear, the coming one's will appear, then did disappear and did appear. A push or pop asked while another
// still slides runs at once; when the transitions end, the top screen is the one in view, below the bar.
class NavigationController : public ViewController {
 public:
  static constexpr double kTransitionDuration = NavigationBar::kTransitionDuration;

  NavigationController() = default;
  [[nodiscard]] static std::shared_ptr<NavigationController> withRootViewController(const ViewController::Ptr& root);

  [[nodiscard]] std::vector<ViewController::Ptr> viewControllers() const { return childViewControllers(); }
  void setViewControllers(const std::vector<ViewController::Ptr>& controllers, bool animated = false);
  [[nodiscard]] ViewController::Ptr topViewController() const;
  // The top controller, or what it presents.
  [[nodiscard]] ViewController::Ptr visibleViewController() const;

  virtual void pushViewController(const ViewController::Ptr& controller, bool animated);
  virtual ViewController::Ptr popViewControllerAnimated(bool animated);
  std::vector<ViewController::Ptr> popToRootViewControllerAnimated(bool animated);
  std::vector<ViewController::Ptr> popToViewController(const ViewController::Ptr& controller, bool animated);

  [[nodiscard]] const std::shared_ptr<NavigationBar>& navigationBar();
  [[nodiscard]] bool isNavigationBarHidden() const { return barHidden_; }
  // Animated, the bar slides out of or into sight.
  void setNavigationBarHidden(bool hidden, bool animated = false);

  [[nodiscard]] std::shared_ptr<NavigationControllerDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<NavigationControllerDelegate> delegate) { delegate_ = std::move(delegate); }

  void loadView() override;
  using ViewController::viewWillLayoutSubviews;
  void viewWillLayoutSubviews() override;

 protected:
  void contentOverlayInsetsDidChange() override;

 private:
  // Shows `to` in place of `from` (either may be missing); `leaving` are the controllers that leave the stack.
  void transition(const ViewController::Ptr& from, const ViewController::Ptr& to,
                  const std::vector<ViewController::Ptr>& leaving, bool push, bool animated);
  // Where a screen's view goes: under a translucent bar (or an opaque one it extends under), else below it;
  // the screen learns what the bars cover of its view.
  [[nodiscard]] ChildPlacement placement(const ViewController& controller) const;
  void place(ViewController& controller);
  void updateBarItems();

  std::shared_ptr<NavigationBar> bar_;
  std::weak_ptr<NavigationControllerDelegate> delegate_;
  bool barHidden_ = false;
  // The screen the latest transition brings in: an earlier transition that ends after it leaves its view alone.
  std::weak_ptr<ViewController> showing_;
};

}  // namespace ui
