#pragma once

#include "Classes/memories/KRAnniversaryViewController.h"
#include "Classes/memories/KRMemoryViewController.h"

#include "Classes/shell/widgets/KRSkinViewController.h"

#include "Platform/Foundation/NotificationCenter.h"

#include <memory>
#include <vector>

// Memories by day ("所有点滴") and the anniversary list ("纪念日") in one place, switched by the title's two
// segments; the bar button follows the segment (search, or add an anniversary).
// Opening it, coming back to it from a screen it opened, and every new activity a push announces while it is open,
// bring the store level with the service, so both pages show what the partner changed.
class KRAllMemoryViewController final : public KRSkinViewController {
 public:
  ~KRAllMemoryViewController() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

  [[nodiscard]] int selectedIndex() const { return selectedIndex_; }
  void setSelectedIndex(int index);
  [[nodiscard]] ui::ViewController::Ptr selectedViewController() const;
  [[nodiscard]] const std::shared_ptr<KRMemoryViewController>& memoryViewController() const { return memory_; }
  [[nodiscard]] const std::shared_ptr<KRAnniversaryViewController>& anniversaryViewController() const {
    return anniversary_;
  }
  void search();
  void createAnniversary();

 private:
  std::shared_ptr<KRMemoryViewController> memory_;
  std::shared_ptr<KRAnniversaryViewController> anniversary_;
  std::vector<ui::ViewController::Ptr> controllers_;
  int selectedIndex_ = -1;
  bool appeared_ = false;
  fnd::NotificationCenter::ObserverId observer_ = 0;
};
