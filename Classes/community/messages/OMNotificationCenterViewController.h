#pragma once

#include "Classes/community/messages/OMMessageDataSource.h"
#include "Classes/layout/KRModelCellDelegate.h"
#include "Classes/shell/widgets/KRTableViewController.h"
#include "Platform/UI/Controls/SegmentedControl.h"

#include <memory>

class OMRestMessage;

// The notification centre over the stored community messages, in three segments: "种的树", "发的芽", "系统".
// A tap marks the message read and opens it; "置为已读" marks the whole segment read.
class OMNotificationCenterViewController final : public KRSecondTableViewController, public KRModelCellDelegate {
 public:
  static constexpr double kSegmentWidth = 50;

  OMNotificationCenterViewController();

  [[nodiscard]] const std::shared_ptr<OMTreeMessageDataSource>& treeMessageDataSource() const { return tree_; }
  [[nodiscard]] const std::shared_ptr<OMBudMessageDataSource>& budMessageDataSource() const { return bud_; }
  [[nodiscard]] const std::shared_ptr<OMSystemMessageDataSource>& systemMessageDataSource() const { return system_; }
  [[nodiscard]] const std::shared_ptr<ui::SegmentedControl>& segmentedControl() const { return segments_; }
  // The data source of the selected segment.
  [[nodiscard]] std::shared_ptr<OMMessageDataSource> current() const;

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void setSegmentControlIndex(int index);
  void segmentedControlValueChanged(ui::SegmentedControl& control);
  void allRead();
  void loadUnreadFromDB();
  void loadMoreFromDB();

  [[nodiscard]] std::optional<double> heightForRowAtIndexPath(ui::TableView& tableView,
                                                              const ui::IndexPath& indexPath) override;
  void didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
  // A link of a notice's card (its "申诉") names the notice, as on the notice's own screen.
  bool didClickedItemURL(const std::shared_ptr<KRDrawItemURL>& item) override;

 private:
  void open(const std::shared_ptr<OMRestMessage>& message);

  std::shared_ptr<OMTreeMessageDataSource> tree_;
  std::shared_ptr<OMBudMessageDataSource> bud_;
  std::shared_ptr<OMSystemMessageDataSource> system_;
  std::shared_ptr<ui::SegmentedControl> segments_;
};
