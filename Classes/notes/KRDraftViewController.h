#pragma once

#include "Classes/DB/rows/KRDraft.h"
#include "Classes/notes/KRCreateNoteViewController.h"
#include "Classes/shell/widgets/KRTableViewController.h"

#include "Platform/UI/Views/ImageView.h"
#include "Platform/UI/Views/Label.h"

#include <memory>
#include <vector>

// The drafts box: the notes kept on the phone (saved in the composer, or whose post failed), newest save first.
// A row reopens its draft in the composer; the bar button toggles deleting, and a swipe deletes one row.
class KRDraftViewController final : public KRSecondTableViewController, public KRCreateNoteViewControllerDelegate {
 public:
  static constexpr double kRowHeight = 60;
  static inline const QString kEmptyText = QStringLiteral("发送失败的点滴都会自动保存在这里");

  KRDraftViewController() : KRSecondTableViewController(ui::TableViewStyle::Plain) {}

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void reloadData();
  void draftModeSwitch();

  [[nodiscard]] const std::vector<std::shared_ptr<KRDraft>>& dataArray() const { return dataArray_; }
  [[nodiscard]] const std::shared_ptr<ui::ImageView>& blankImageView();
  [[nodiscard]] const std::shared_ptr<ui::Label>& blankLabel();

  int numberOfRowsInSection(ui::TableView& tableView, int section) override;
  std::optional<double> heightForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
  ui::TableViewCell::Ptr cellForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
  [[nodiscard]] bool handlesEditCommits() const override { return true; }
  void commitEditingStyle(ui::TableView& tableView, ui::TableViewCellEditingStyle style,
                          const ui::IndexPath& indexPath) override;
  void didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

  void createNoteViewController(KRCreateNoteViewController& composer,
                                const std::shared_ptr<KRRestNote>& note) override;

 private:
  void setBarButton(const char* key);

  std::vector<std::shared_ptr<KRDraft>> dataArray_;
  std::shared_ptr<ui::ImageView> blankImageView_;
  std::shared_ptr<ui::Label> blankLabel_;
};
