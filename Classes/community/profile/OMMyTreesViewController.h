#pragma once

#include "Classes/community/profile/OMMyListViewController.h"
#include "Classes/layout/KRModelCell.h"

// "我种的树": the trees the community user planted, newest first. A tap opens the tree; a long press offers to copy
// its title or pull the tree up.
class OMMyTreesViewController final : public OMMyListViewController {
 public:
  static constexpr int kPageSize = 20;
  static constexpr const char* kIdentifier = "OMGroveTreeCellIdentifier";

  [[nodiscard]] const Cards& treeModels() const { return cards(); }

  [[nodiscard]] ui::TableViewCell::Ptr cellForRowAtIndexPath(ui::TableView& tableView,
                                                             const ui::IndexPath& indexPath) override;
  [[nodiscard]] std::optional<double> heightForRowAtIndexPath(ui::TableView& tableView,
                                                              const ui::IndexPath& indexPath) override;
  void didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
  bool tableViewCellLongPressed(const std::shared_ptr<KRModelCell>& cell) override;
  // Pulls the tree up; its row goes when the service agrees, wherever the row is by then.
  void deleteTree(const QJsonValue& treeId);

 protected:
  [[nodiscard]] Header header() const override;
  [[nodiscard]] int cacheType() const override;
  [[nodiscard]] QString listKey() const override { return QStringLiteral("posts"); }
  [[nodiscard]] QJsonObject refreshParameters() const override;
  [[nodiscard]] QJsonObject nextPageParameters(const std::shared_ptr<KRLayoutInfo>& last, bool strict) const override;
  [[nodiscard]] std::shared_ptr<KRHttpApi> request(const QJsonObject& parameters) const override;
  [[nodiscard]] std::shared_ptr<KRLayoutInfo> cardOf(const QJsonValue& entry) const override;
};
