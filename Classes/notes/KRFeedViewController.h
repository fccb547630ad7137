#pragma once

#include "Classes/shell/KRTabRootReselect.h"
#include "Classes/shell/KRTableViewController.h"

// The feed, root of the first main tab. So far: its title, the bar button that opens a text composer whose
// note the main interface posts, and the answer to a second touch on its tab (back to the top of the list).
class KRFeedViewController final : public KRFirstTableViewController, public KRTabRootReselect {
 public:
  static constexpr double kTopOffset = -64;

  void viewDidLoad() override;
  // Opens a text composer (mode 0) over the tab bar, posted by the main interface.
  void createNote();
  void tabBarControllerDidSelectViewController(KRTabBarController& tabBarController,
                                               const ui::ViewController::Ptr& root) override;
  // Times the list was already at the top when its tab was touched again (the feed's own refresh hooks here).
  [[nodiscard]] int refreshRequests() const { return refreshRequests_; }

 private:
  int refreshRequests_ = 0;
};
