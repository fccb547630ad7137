#pragma once

#include "Classes/shell/widgets/KRTableViewController.h"

#include <QString>
#include <QVariantMap>

#include <vector>

// A developer page listing the hosts of the couple service (section 0) and of the community service
// (section 1), with a check mark on the chosen one of each. The choice is only stored: the clients always use
// their production hosts. No screen of the program opens it.
class KREnvironmentViewController final : public KRSecondTableViewController {
 public:
  static inline const QString kCoupleKey = QStringLiteral("kKRServiceEnvironment");
  static inline const QString kCommunityKey = QStringLiteral("kOMServiceEnvironment");
  static inline const QString kCellIdentifier = QStringLiteral("SettingsCell");

  KREnvironmentViewController() : KRSecondTableViewController(ui::TableViewStyle::Grouped) {}

  // Per section, one {"title": host} per host, in the clients' order.
  [[nodiscard]] const std::vector<std::vector<QVariantMap>>& dataArray() const { return dataArray_; }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

  [[nodiscard]] int numberOfSectionsInTableView(ui::TableView& tableView) override;
  [[nodiscard]] int numberOfRowsInSection(ui::TableView& tableView, int section) override;
  [[nodiscard]] ui::TableViewCell::Ptr cellForRowAtIndexPath(ui::TableView& tableView,
                                                             const ui::IndexPath& indexPath) override;
  void didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

 private:
  std::vector<std::vector<QVariantMap>> dataArray_;
};
