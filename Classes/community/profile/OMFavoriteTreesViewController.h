#pragma once

#include "Classes/community/profile/OMMyListViewController.h"
#include "Classes/layout/KRModelCell.h"

// "收藏的树": the trees the community user collected. A tap opens the tree; a long press copies its title.
class OMFavoriteTreesViewController final : public OMMyListViewController {
 public:
  static constexpr int kPageSize = 10;
  static constexpr const char* kIdentifier = "OMGroveTreeCellIdentifier";

  [[nodiscard]] const Cards& collectionTreeModels() const { return cards(); }

  [[nodiscard]] ui::TableViewCell::Ptr cellForRowAtIndexPath(ui::TableView& tableView,
                                                             const ui::IndexPath& indexPath) override;
  [[nodiscard]] std::optional<double> heightForRowAtIndexPath(ui::TableView& tableView,
                                                              const ui::IndexPath& indexPath) override;
  void didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
  bool tableViewCellLongPressed(const std::shared_ptr<KRModelCell>& cell) override;

 protected:
  [[nodiscard]] Header header() const override;
  [[nodiscard]] int cacheType() const override;
  [[nodiscard]] QString listKey() const override { return QStringLiteral("posts"); }
  [[nodiscard]] QJsonObject refreshParameters() const override;
  [[nodiscard]] QJsonObject nextPageParameters(const std::shared_ptr<KRLayoutInfo>& last, bool strict) const override;
  [[nodiscard]] std::shared_ptr<KRHttpApi> request(const QJsonObject& parameters) const override;
  [[nodiscard]] std::shared_ptr<KRLayoutInfo> cardOf(const QJsonValue& entry) const override;
};
