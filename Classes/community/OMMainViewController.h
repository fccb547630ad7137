#pragma once

#include "Classes/shell/KRTabRootReselect.h"
#include "Classes/shell/KRTableViewController.h"

// The community's main screen, root of the second main tab. So far: its title, the search flag that keeps the
// tab bar hidden while a search runs, and the answer to a second touch on its tab.
class OMMainViewController final : public KRFirstTableViewController, public KRTabRootReselect {
 public:
  static constexpr double kTopOffset = -64;

  void viewDidLoad() override;
  // While searching, the screen hides the tab bar itself and shows it again when the search ends.
  [[nodiscard]] bool isSearching() const { return searching_; }
  void setIsSearching(bool searching);
  void tabBarControllerDidSelectViewController(KRTabBarController& tabBarController,
                                               const ui::ViewController::Ptr& root) override;
  [[nodiscard]] int refreshRequests() const { return refreshRequests_; }

 private:
  bool searching_ = false;
  int refreshRequests_ = 0;
};
