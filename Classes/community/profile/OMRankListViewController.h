#pragma once

#include "Classes/layout/KRLayoutInfo.h"
#include "Classes/community/OMCardCell.h"
#include "Classes/community/OMRefreshListViewController.h"

#include <memory>
#include <vector>

// A rank row: its card on F5F7FA.
class OMRankListCell final : public OMCardCell {
 public:
  explicit OMRankListCell(const QString& reuseIdentifier);
  // Made through make(): the views join the cell once it is shared.
  [[nodiscard]] static std::shared_ptr<OMRankListCell> make(const QString& reuseIdentifier);
  void setInfo(const std::shared_ptr<KRLayoutInfo>& info) override;
  void layoutSubviews() override;

 private:
  void setUp();
};

// "勤劳榜": one grove's score ranking this month, the user's own row first, then the top list. One reply fills
// it; each pull asks again. A failed or empty reply keeps the rows shown.
class OMRankListViewController final : public OMRefreshListViewController {
 public:
  static constexpr const char* kIdentifier = "OMRankListCellCell";

  [[nodiscard]] const QString& block_id() const { return blockId_; }
  void setBlock_id(const QString& id) { blockId_ = id; }
  [[nodiscard]] const std::vector<std::shared_ptr<KRLayoutInfo>>& rankInfos() const { return rankInfos_; }

  void viewDidLoad() override;
  void fetchNewData() override;
  void showScoreDetail();

  [[nodiscard]] int numberOfRowsInSection(ui::TableView& tableView, int section) override;
  [[nodiscard]] ui::TableViewCell::Ptr cellForRowAtIndexPath(ui::TableView& tableView,
                                                             const ui::IndexPath& indexPath) override;
  [[nodiscard]] std::optional<double> heightForRowAtIndexPath(ui::TableView& tableView,
                                                              const ui::IndexPath& indexPath) override;
  void didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

 private:
  QString blockId_;
  std::vector<std::shared_ptr<KRLayoutInfo>> rankInfos_;
};
