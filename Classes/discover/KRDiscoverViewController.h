#pragma once

#include "Classes/shell/KRTableViewController.h"

// The discover page, root of the third main tab. So far its title; its plug-in list is kept fresh by the main
// interface in the store's plug-in table.
class KRDiscoverViewController final : public KRFirstTableViewController {
 public:
  void viewDidLoad() override;
};
