#pragma once

#include "Classes/Model/community/OMRestSystemMessage.h"
#include "Classes/community/messages/OMMessageDataSource.h"
#include "Classes/layout/KRModelCell.h"
#include "Classes/layout/KRModelCellDelegate.h"
#include "Classes/shell/widgets/KRTableViewController.h"
#include "Platform/Foundation/URL.h"

#include <memory>

// The one row of a notice shown in full: the notification centre's row on the page's own background.
class OMMessageDetailCell final : public OMMessageCell {
 public:
  static constexpr const char* kIdentifier = "MessageDetailCell";
  using OMMessageCell::OMMessageCell;
  [[nodiscard]] static std::shared_ptr<OMMessageDetailCell> make(const QString& reuseIdentifier);
};

// A notice in full: its title as the screen's title, its whole content with links. A link opens with the
// notice's row id attached as "bird_id", so an appeal page knows which notice it is about.
class OMMessageDetailViewController final : public KRSecondTableViewController, public KRModelCellDelegate {
 public:
  [[nodiscard]] const std::shared_ptr<OMRestSystemMessage>& message() const { return message_; }
  void setMessage(std::shared_ptr<OMRestSystemMessage> message) { message_ = std::move(message); }
  [[nodiscard]] const std::shared_ptr<KRLayoutInfo>& layoutInfo() const { return layoutInfo_; }

  void viewDidLoad() override;
  [[nodiscard]] int numberOfRowsInSection(ui::TableView& tableView, int section) override;
  [[nodiscard]] ui::TableViewCell::Ptr cellForRowAtIndexPath(ui::TableView& tableView,
                                                             const ui::IndexPath& indexPath) override;
  [[nodiscard]] std::optional<double> heightForRowAtIndexPath(ui::TableView& tableView,
                                                              const ui::IndexPath& indexPath) override;
  void didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
  bool didClickedItemURL(const std::shared_ptr<KRDrawItemURL>& item) override;

  // The link's address with "bird_id" of the notice added to its query.
  [[nodiscard]] static std::optional<fnd::URL> linkWithBirdId(const QString& address, const QJsonValue& birdId);

 private:
  std::shared_ptr<OMRestSystemMessage> message_;
  std::shared_ptr<KRLayoutInfo> layoutInfo_;
};
