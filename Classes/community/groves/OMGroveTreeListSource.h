#pragma once

#include "Classes/Model/community/OMRestGrove.h"
#include "Classes/community/KRTableViewDataSource.h"
#include "Classes/community/OMListSupport.h"
#include "Classes/layout/KRModelCellDelegate.h"

#include <memory>
#include <optional>

// What the grove's two tree lists share: the grove, the cards, the cached first page, the refresh and the pages
// after it by a time-stamp cursor, and the profile and tree rows. A refresh ends the next pages asked before its
// reply, so a refresh racing a next page never mixes the two.
class OMGroveTreeListSource : public KRTableViewDataSource,
                              public std::enable_shared_from_this<OMGroveTreeListSource> {
 public:
  static constexpr const char* kProfileIdentifier = "OMGroveProfileCell";
  static constexpr const char* kTreeIdentifier = "OMGroveTreeCellIdentifier";

  [[nodiscard]] std::shared_ptr<KRModelCellDelegate> parentController() const { return parentController_.lock(); }
  void setParentController(const std::shared_ptr<KRModelCellDelegate>& controller) { parentController_ = controller; }
  [[nodiscard]] const std::shared_ptr<OMRestGrove>& grove() const { return grove_; }
  void setGrove(const std::shared_ptr<OMRestGrove>& grove) { grove_ = grove ? grove->copy() : nullptr; }
  [[nodiscard]] const OMListSupport::Cards& treeModels() const { return treeModels_; }
  void setTreeModels(OMListSupport::Cards cards) { treeModels_ = std::move(cards); }

  void fetchNewDataSuccess(Success success, Failure failure) override;
  void fetchMoreDataSuccess(Success success, Failure failure) override;
  // The request parameters of the next page (the refresh's with the cursor of the last tree).
  [[nodiscard]] QJsonObject refreshParameters() const;
  [[nodiscard]] QJsonObject moreParameters() const;

 protected:
  [[nodiscard]] virtual QString orderBy() const = 0;
  [[nodiscard]] virtual QString cursorKey() const = 0;
  [[nodiscard]] virtual QJsonValue cursorOf(const class OMRestTree& tree) const = 0;
  [[nodiscard]] virtual int cacheType() const = 0;
  // The rows above the trees (the profile row and, for the new list, the pinned trees).
  [[nodiscard]] virtual int headRows() const { return 1; }
  ui::TableViewCell::Ptr profileCell(ui::TableView& tableView);
  ui::TableViewCell::Ptr treeCell(ui::TableView& tableView, std::size_t index);
  void stamp(const ui::TableViewCell::Ptr& cell, const ui::IndexPath& indexPath);

  std::shared_ptr<OMRestGrove> grove_;
  OMListSupport::Cards treeModels_;
  std::weak_ptr<KRModelCellDelegate> parentController_;
};
