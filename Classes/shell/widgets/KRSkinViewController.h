#pragma once

#include "Classes/shell/services/KRSkinManager.h"
#include "Classes/shell/widgets/KRBaseViewController.h"
#include "Classes/shell/widgets/KRSkinNavigationTitleView.h"

#include "Platform/UI/Controllers/NavigationBar.h"
#include "Platform/UI/Controls/Button.h"

#include <memory>

// Styles a navigation bar from the skin's bar background: a translucent bar over the picture when the theme
// gives one, else the colour as the bar tint. The shadow line is always removed.
void KRApplyNavBarSkin(ui::NavigationBar& bar);

// A screen in the skin's colours: main background, light status bar, a title view that shows the busy flag.
class KRSkinViewController : public KRBaseViewController, public KRSkinProtocol {
 public:
  [[nodiscard]] ui::StatusBarStyle preferredStatusBarStyle() const override { return ui::StatusBarStyle::LightContent; }
  void viewDidLoad() override;
  void didReceiveMemoryWarning() override;

  [[nodiscard]] const KRSkinNavigationTitleView::Ptr& titleView() const { return titleView_; }
  void setTitleView(KRSkinNavigationTitleView::Ptr view) { titleView_ = std::move(view); }
  [[nodiscard]] bool isBusying() const { return busy_; }
  void setIsBusying(bool busy);
  [[nodiscard]] const std::shared_ptr<ui::Button>& leftItem() const { return leftItem_; }
  void setLeftItem(std::shared_ptr<ui::Button> item) { leftItem_ = std::move(item); }

  // Restyles this screen's navigation bar after a theme change.
  void applySkin() override;
  void dismissVC();

 private:
  KRSkinNavigationTitleView::Ptr titleView_;
  std::shared_ptr<ui::Button> leftItem_;
  bool busy_ = false;
};

// What a main tab's root offers the tab bar: one weakly held delegate.
class KRFirstViewControllerDelegate {
 public:
  virtual ~KRFirstViewControllerDelegate() = default;
  [[nodiscard]] std::shared_ptr<KRFirstViewControllerDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<KRFirstViewControllerDelegate> delegate) { delegate_ = std::move(delegate); }

 private:
  std::weak_ptr<KRFirstViewControllerDelegate> delegate_;
};

// The root screen of a main tab.
class KRFirstViewController : public KRSkinViewController, public KRFirstViewControllerDelegate {};

// Leaves a pushed or presented screen: a presented stack is dismissed whole, a pushed screen is popped.
void KRScreenBack(ui::ViewController& screen);
void KRScreenBackToRoot(ui::ViewController& screen);

// A screen pushed or presented over a tab root.
class KRSecondViewController : public KRSkinViewController {
 public:
  void back() { KRScreenBack(*this); }
  void backToRootVC() { KRScreenBackToRoot(*this); }
};
