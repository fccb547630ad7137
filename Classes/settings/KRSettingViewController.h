#pragma once

#include "Classes/shell/KRTableViewController.h"

#include "Platform/Foundation/Notification.h"

// The settings page, root of the fourth main tab. So far its title and the reload its refresh notice asks for.
class KRSettingViewController final : public KRFirstTableViewController {
 public:
  void viewDidLoad() override;
  void receiveNotification(const fnd::Notification& notification);
  [[nodiscard]] int reloads() const { return reloads_; }

 private:
  int reloads_ = 0;
};
