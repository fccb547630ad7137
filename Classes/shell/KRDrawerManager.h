#pragma once

#include "Classes/shell/KRSkinManager.h"

#include "Libraries/KRTabBarController/KRTabBarController.h"
#include "Platform/UI/Controllers/ViewController.h"

#include <QVariantMap>

#include <memory>
#include <vector>

// The owner of the main interface: the tab roots, a navigation controller around each, and the tab bar
// controller with the centre item between the tabs. So far it holds what a theme change restyles; the tab bar
// is styled entirely from the skin here, since the tab bar library cannot read it. Main thread only.
class KRDrawerManager final : public KRSkinProtocol, public std::enable_shared_from_this<KRDrawerManager> {
 public:
  static constexpr double kTabBarHeight = 60;
  static constexpr int kTabBarBackgroundTag = 10000;
  static constexpr double kTitleFontSize = 9;

  // Made once; it installs itself as what a theme change restyles: the roots, then the tab bar.
  [[nodiscard]] static std::shared_ptr<KRDrawerManager> shareManager();

  // The tab roots in tab order, set before the first menuViewController().
  [[nodiscard]] const std::vector<ui::ViewController::Ptr>& realViewControllers() const { return roots_; }
  void setRealViewControllers(std::vector<ui::ViewController::Ptr> roots) { roots_ = std::move(roots); }
  // The tabs' navigation controllers: held here, since the tab bar controller keeps its list weakly.
  [[nodiscard]] const std::vector<ui::ViewController::Ptr>& viewControllers() const { return navs_; }
  [[nodiscard]] const ui::ViewController::Ptr& currentViewController() const { return current_; }
  // Per tab: "image" and "highlightedImage" (skin keys of its icons) and "title".
  [[nodiscard]] const std::vector<QVariantMap>& menuArray();

  // Builds the tab interface around the roots on the first call.
  [[nodiscard]] KRTabBarController::Ptr menuViewController();
  // Tears the interface down at sign-out.
  void reset();

  // Styles the bar and every item from the current theme; nothing before the interface is built.
  void updateMenuBar();
  void applySkin() override { updateMenuBar(); }

 private:
  std::vector<ui::ViewController::Ptr> navs_;
  std::vector<ui::ViewController::Ptr> roots_;
  KRTabBarController::Ptr menu_;
  ui::ViewController::Ptr current_;
  std::vector<QVariantMap> menuArray_;
};
