#pragma once

#include "Classes/Model/KRRestMessage.h"
#include "Classes/shell/widgets/KRTableViewController.h"

#include "Platform/UI/Views/ImageView.h"
#include "Platform/UI/Views/Label.h"

#include <memory>
#include <vector>

// The notification centre ("通知中心"), opened from the feed's message button: a summary row for the system
// notices, then the pending birthday and anniversary reminders and the partner's unread replies. A tap opens
// the notices list, the note, or the day. Rows are read from the store when the screen opens and after a pull;
// a tap marks rows read in the list and in the store without reordering them.
class KRMessageCenterViewController final : public KRSecondTableViewController {
 public:
  using Messages = std::vector<std::shared_ptr<KRRestMessage>>;
  static inline const QString kBlankText = QStringLiteral("Ta的每一条回复都会第一时间出现在这里");

  KRMessageCenterViewController();

  void viewDidLoad() override;
  void viewDidAppear(bool animated) override;

  [[nodiscard]] const Messages& messages() const { return messages_; }
  // The summary of the system notices, or none when no notice is stored.
  [[nodiscard]] static std::shared_ptr<KRRestMessage> getFirstMessage();
  void fetchDBData();
  // The pull: the couple's messages newer than the newest stored, then the rows again.
  void fetchNewData();

  [[nodiscard]] const std::shared_ptr<ui::ImageView>& blankImageView();
  [[nodiscard]] const std::shared_ptr<ui::Label>& blankLabel();

  [[nodiscard]] int numberOfRowsInSection(ui::TableView& tableView, int section) override;
  [[nodiscard]] ui::TableViewCell::Ptr cellForRowAtIndexPath(ui::TableView& tableView,
                                                             const ui::IndexPath& indexPath) override;
  [[nodiscard]] std::optional<double> heightForRowAtIndexPath(ui::TableView& tableView,
                                                              const ui::IndexPath& indexPath) override;
  void didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

 private:
  void reload();
  void push(const ui::ViewController::Ptr& screen);

  Messages messages_;
  std::shared_ptr<KRRestMessage> summary_;
  std::shared_ptr<ui::ImageView> blankImageView_;
  std::shared_ptr<ui::Label> blankLabel_;
};
