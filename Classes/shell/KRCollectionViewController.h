#pragma once

#include "Platform/UI/Controllers/ViewController.h"

#include <QString>

// The base of grid screens: the skin's main background and a page view while on screen. Subclasses add
// their own collection view.
class KRCollectionViewController : public ui::ViewController {
 public:
  ~KRCollectionViewController() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  [[nodiscard]] QString pageName() const;

 private:
  mutable QString pageName_;
};
