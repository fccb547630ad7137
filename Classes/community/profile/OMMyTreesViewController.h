#pragma once

#include "Classes/community/profile/OMMyTreeListViewController.h"

// "我种的树": the trees the community user planted, newest first. A tap opens the tree; a long press offers to copy
// its title or pull the tree up.
class OMMyTreesViewController final : public OMMyTreeListViewController {
 public:
  static constexpr int kPageSize = 20;

  [[nodiscard]] const Cards& treeModels() const { return cards(); }

  bool tableViewCellLongPressed(const std::shared_ptr<KRModelCell>& cell) override;
  // Pulls the tree up; its row goes when the service agrees, wherever the row is by then.
  void deleteTree(const QJsonValue& treeId);

 protected:
  [[nodiscard]] Header header() const override;
  [[nodiscard]] int cacheType() const override;
  [[nodiscard]] QString source() const override { return QStringLiteral("mine"); }
  [[nodiscard]] QJsonObject refreshParameters() const override;
  [[nodiscard]] QJsonObject nextPageParameters(const std::shared_ptr<KRLayoutInfo>& last, bool strict) const override;
};
