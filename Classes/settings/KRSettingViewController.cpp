#include "Classes/settings/KRSettingViewController.h"

#include "Classes/shell/KRRefreshNames.h"

#include "Platform/Foundation/NotificationCenter.h"

void KRSettingViewController::viewDidLoad() {
  KRFirstTableViewController::viewDidLoad();
  setTitle(QStringLiteral("设置"));
  fnd::NotificationCenter::defaultCenter().addObserver(
      std::static_pointer_cast<KRSettingViewController>(sharedController()),
      &KRSettingViewController::receiveNotification, kKRRefreshSettingsNotification);
}

void KRSettingViewController::receiveNotification(const fnd::Notification& notification) {
  (void)notification;
  ++reloads_;
  tableView()->reloadData();
}
