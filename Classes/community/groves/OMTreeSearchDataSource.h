#pragma once

#include "Classes/community/KRTableViewDataSource.h"
#include "Classes/community/OMListSupport.h"
#include "Classes/layout/KRModelCellDelegate.h"

#include <QJsonValue>

#include <memory>
#include <optional>

namespace ui {
class ViewController;
}

// The trees found for a key, in all groves or in one (block_id), paged by the id of the last one; every
// occurrence of the key in a title or summary is marked red. Also the results table's delegate: a tap opens the
// tree. With a key and no result the table shows one "无结果" row.
class OMTreeSearchDataSource final : public KRTableViewDataSource,
                                     public ui::TableViewDelegate,
                                     public std::enable_shared_from_this<OMTreeSearchDataSource> {
 public:
  static constexpr const char* kResultIdentifier = "OMGroveTreeCellIndetifier";
  static constexpr const char* kEmptyIdentifier = "EmptyCellIndetifier";

  [[nodiscard]] std::shared_ptr<ui::ViewController> parentController() const { return parentController_.lock(); }
  void setParentController(const std::shared_ptr<ui::ViewController>& controller) { parentController_ = controller; }
  [[nodiscard]] const OMListSupport::Cards& treeModels() const { return treeModels_; }
  void clearTreeModels() { treeModels_.clear(); }
  [[nodiscard]] const std::optional<QString>& searchKey() const { return searchKey_; }
  void setSearchKey(std::optional<QString> key) { searchKey_ = std::move(key); }
  [[nodiscard]] const QJsonValue& block_id() const { return blockId_; }
  void setBlock_id(const QJsonValue& id) { blockId_ = id; }

  // Every case-insensitive occurrence of the key becomes a red run holding the text as it stood. A key holding
  // the markup's own characters ("{", "}", ",") marks nothing, so it can never break the markup.
  [[nodiscard]] std::optional<QString> highlightString(const std::optional<QString>& text) const;

  bool fetchFromCache() override { return true; }
  void fetchNewDataSuccess(Success success, Failure failure) override;
  void fetchMoreDataSuccess(Success success, Failure failure) override;

  [[nodiscard]] int numberOfRowsInSection(ui::TableView& tableView, int section) override;
  [[nodiscard]] ui::TableViewCell::Ptr cellForRowAtIndexPath(ui::TableView& tableView,
                                                             const ui::IndexPath& indexPath) override;
  [[nodiscard]] std::optional<double> heightForRowAtIndexPath(ui::TableView& tableView,
                                                              const ui::IndexPath& indexPath) override;
  void didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

 private:
  [[nodiscard]] QJsonObject parameters(bool more) const;
  [[nodiscard]] OMListSupport::Cards markedCards(const QJsonArray& posts) const;

  std::weak_ptr<ui::ViewController> parentController_;
  OMListSupport::Cards treeModels_;
  std::optional<QString> searchKey_;
  QJsonValue blockId_;
};
