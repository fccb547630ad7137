/*
 * Runs the community's main screen: a search flag drives the tab bar, and a repeated touch on its
 * tab scrolls the list or counts a refresh request.
 */
#include "Classes/community/OMMainViewController.h"

#include "Classes/shell/KRDrawerManager.h"

void OMMainViewController::viewDidLoad() {
  KRFirstTableViewController::viewDidLoad();
  setTitle(QStringLiteral("青禾"));
}

void OMMainViewController::setIsSearching(bool searching) {
  searching_ = searching;
  if (const auto menu = KRDrawerManager::shareManager()->builtMenuViewController()) {
    menu->setTabBarHidden(searching, true);
  }
}

void OMMainViewController::tabBarControllerDidSelectViewController(KRTabBarController& tabBarController,
                                                                   const ui::ViewController::Ptr& root) {
  (void)tabBarController;
  (void)root;
  const auto& list = tableView();
  // At offset 300 the list scrolls back to -64 and keeps its x; at -64 it is already at the top,
  // so the touch counts as a refresh request.
  if (list->contentOffset().y > kTopOffset) {
    list->setContentOffset({list->contentOffset().x, kTopOffset}, true);
  } else {
    ++refreshRequests_;
  }
}
