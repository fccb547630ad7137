#pragma once

#include "Classes/community/profile/OMMyTreeListViewController.h"

// "收藏的树": the trees the community user collected. A tap opens the tree; a long press copies its title.
class OMFavoriteTreesViewController final : public OMMyTreeListViewController {
 public:
  static constexpr int kPageSize = 10;

  [[nodiscard]] const Cards& collectionTreeModels() const { return cards(); }

  bool tableViewCellLongPressed(const std::shared_ptr<KRModelCell>& cell) override;

 protected:
  [[nodiscard]] Header header() const override;
  [[nodiscard]] int cacheType() const override;
  [[nodiscard]] QString source() const override { return QStringLiteral("collection"); }
  [[nodiscard]] QJsonObject refreshParameters() const override;
  [[nodiscard]] QJsonObject nextPageParameters(const std::shared_ptr<KRLayoutInfo>& last, bool strict) const override;
};
