#pragma once

#include "Classes/Model/KRRestMessage.h"
#include "Classes/shell/widgets/KRTableViewController.h"

#include <memory>
#include <vector>

// The system notices ("系统消息"), unread first, then newest first. A tap marks the notice read and follows its
// link (the in-app browser for web addresses and for schemes nothing else opens) or shows its text.
class KRSystemNoticeViewController final : public KRSecondTableViewController {
 public:
  using Messages = std::vector<std::shared_ptr<KRRestMessage>>;

  KRSystemNoticeViewController();

  void viewDidLoad() override;
  void viewDidAppear(bool animated) override;

  [[nodiscard]] const Messages& messages() const { return messages_; }
  void fetchDBData();
  // The pull: the answer's notices and replies are stored.
  void insertTopData();

  [[nodiscard]] int numberOfRowsInSection(ui::TableView& tableView, int section) override;
  [[nodiscard]] ui::TableViewCell::Ptr cellForRowAtIndexPath(ui::TableView& tableView,
                                                             const ui::IndexPath& indexPath) override;
  [[nodiscard]] std::optional<double> heightForRowAtIndexPath(ui::TableView& tableView,
                                                              const ui::IndexPath& indexPath) override;
  void didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

 private:
  void openLink(const QString& address);

  Messages messages_;
};
