#pragma once

#include "Libraries/KRTabBarController/KRTabBarController.h"
#include "Platform/UI/Controllers/ViewController.h"

// What a main tab's root answers when its tab is touched again while selected: the tab has already gone back
// to its root; the root may scroll its list to the top or refresh. Roots that do nothing do not adopt it.
class KRTabRootReselect {
 public:
  virtual ~KRTabRootReselect() = default;
  virtual void tabBarControllerDidSelectViewController(KRTabBarController& tabBarController,
                                                       const ui::ViewController::Ptr& root) = 0;
};

