#pragma once

#include "Classes/community/profile/OMMyListViewController.h"
#include "Classes/layout/KRModelCell.h"

class OMRestTree;

// The community user's lists of trees (planted, collected): the service's tree list, rows of the grove list's
// cell, and a tap that opens the tree with the list's source.
class OMMyTreeListViewController : public OMMyListViewController {
 public:
  static constexpr const char* kIdentifier = "OMGroveTreeCellIdentifier";

  [[nodiscard]] ui::TableViewCell::Ptr cellForRowAtIndexPath(ui::TableView& tableView,
                                                             const ui::IndexPath& indexPath) override;
  [[nodiscard]] std::optional<double> heightForRowAtIndexPath(ui::TableView& tableView,
                                                              const ui::IndexPath& indexPath) override;
  void didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

 protected:
  // What the tree screen is told the tree was opened from.
  [[nodiscard]] virtual QString source() const = 0;
  [[nodiscard]] QString listKey() const override { return QStringLiteral("posts"); }
  [[nodiscard]] std::shared_ptr<KRHttpApi> request(const QJsonObject& parameters) const override;
  [[nodiscard]] std::shared_ptr<KRLayoutInfo> cardOf(const QJsonValue& entry) const override;
  // The tree a row's card shows.
  [[nodiscard]] static std::shared_ptr<OMRestTree> treeOf(const std::shared_ptr<KRModelCell>& cell);
};
