#pragma once

#include "Classes/Model/community/OMRestScore.h"
#include "Classes/community/OMCardCell.h"
#include "Classes/community/OMRefreshListViewController.h"

#include <memory>
#include <vector>

// A grove's scores: icon, name, the total, this month's and this month's by source.
class OMMyScoreCell final : public OMCardCell {
 public:
  static constexpr double kHeight = 130;

  explicit OMMyScoreCell(const QString& reuseIdentifier);
  // Made through make(): the views join the cell once it is shared.
  [[nodiscard]] static std::shared_ptr<OMMyScoreCell> make(const QString& reuseIdentifier);
  [[nodiscard]] static double heightForCell() { return kHeight; }
  void setModel(const std::shared_ptr<OMRestScore>& score);
  static void configLabel(ui::Label& label, const QString& text, const ui::Color& color, double size);

  [[nodiscard]] const std::shared_ptr<ui::ImageView>& blockImage() const { return blockImage_; }
  // blockName, totalScore, curMonthScore, treeScore, budScore, hotScore, bestScore, topScore, loverScore.
  [[nodiscard]] const std::vector<std::shared_ptr<ui::Label>>& labels() const { return labels_; }

 private:
  void setUp();
  std::shared_ptr<ui::ImageView> blockImage_;
  std::vector<std::shared_ptr<ui::Label>> labels_;
};

// "我的积分": the community user's scores by grove, the cached list at once, then the service's. A row opens its
// grove; "积分规则" opens the rules page.
class OMMyScoreViewController final : public OMRefreshListViewController {
 public:
  static constexpr const char* kIdentifier = "OMMyScoreCellIdentifier";

  [[nodiscard]] const std::vector<std::shared_ptr<OMRestScore>>& scoreModels() const { return scoreModels_; }
  void viewDidLoad() override;
  bool fetchFromCache();
  void fetchNewData() override;
  void rightButtonItemClick();

  [[nodiscard]] int numberOfRowsInSection(ui::TableView& tableView, int section) override;
  [[nodiscard]] ui::TableViewCell::Ptr cellForRowAtIndexPath(ui::TableView& tableView,
                                                             const ui::IndexPath& indexPath) override;
  [[nodiscard]] std::optional<double> heightForRowAtIndexPath(ui::TableView& tableView,
                                                              const ui::IndexPath& indexPath) override;
  void didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

 private:
  void fill(const QJsonArray& array);

  std::vector<std::shared_ptr<OMRestScore>> scoreModels_;
};
