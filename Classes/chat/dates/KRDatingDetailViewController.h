#pragma once

#include "Classes/Model/KRRestDating.h"
#include "Classes/chat/dates/KRDatingCell.h"
#include "Classes/chat/dates/KRDatingEditingViewController.h"
#include "Classes/layout/KRLayoutInfo.h"
#include "Classes/shell/widgets/KRTableViewController.h"

#include <functional>
#include <memory>

// One date plan as a single large card. From the card the memory editor opens or the date is deleted; both tell
// the feed and the date list. The date shown is the copy the opener handed over, or the editor handed back.
class KRDatingDetailViewController final : public KRSecondTableViewController,
                                           public KRDatingCardHost,
                                           public KRDatingEditDelegate {
 public:
  [[nodiscard]] const std::shared_ptr<KRRestDating>& model() const { return model_; }
  void setModel(std::shared_ptr<KRRestDating> model) { model_ = std::move(model); }
  [[nodiscard]] const std::shared_ptr<KRLayoutInfo>& layoutInfo() const { return layoutInfo_; }

  void viewDidLoad() override;
  // Builds the card's layout once (and reloads); with a layout already built, only runs the completion.
  void loadDatingWithCompletion(const std::function<void()>& completion);

  // The card's id is not used: both act on the date of this screen.
  void editWithModelId(const QJsonValue& id) override;
  void deleteDateWithId(const QJsonValue& id) override;
  void finishEditWithModel(const std::shared_ptr<KRRestDating>& model) override;

  [[nodiscard]] int numberOfRowsInSection(ui::TableView& tableView, int section) override;
  [[nodiscard]] ui::TableViewCell::Ptr cellForRowAtIndexPath(ui::TableView& tableView,
                                                             const ui::IndexPath& indexPath) override;
  [[nodiscard]] std::optional<double> heightForRowAtIndexPath(ui::TableView& tableView,
                                                              const ui::IndexPath& indexPath) override;

 private:
  std::shared_ptr<KRRestDating> model_;
  std::shared_ptr<KRLayoutInfo> layoutInfo_;
  std::shared_ptr<KRDatingDetailCell> cell_;
};
