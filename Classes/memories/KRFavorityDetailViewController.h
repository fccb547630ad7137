#pragma once

#include "Classes/memories/KROneDayMemoryTableView.h"

#include "Classes/notes/KRNoteCell.h"
#include "Classes/shell/widgets/KRSkinViewController.h"

#include "Platform/Foundation/NotificationCenter.h"

#include <memory>

class KRRestFavorite;

// One day that carries an anniversary, titled "纪念日": the day's header, the anniversary row and the day's notes.
class KRFavorityDetailViewController final : public KRSecondViewController,
                                             public ui::TableViewDelegate,
                                             public KRMemoryHeaderViewDelegate,
                                             public KRNoteCellDelegate {
 public:
  explicit KRFavorityDetailViewController(const fnd::Date& date);
  ~KRFavorityDetailViewController() override;

  static constexpr const char* kDeletedText = "这个纪念日已被删除";
  // The day page of the anniversary of this id as the store holds it. One no longer stored (the partner deleted
  // it) has no day to show: the user is told it was deleted and there is no page.
  [[nodiscard]] static std::shared_ptr<KRFavorityDetailViewController> ofStoredAnniversary(
      const QJsonValue& favoriteId);

  void viewDidLoad() override;
  void viewWillDisappear(bool animated) override;
  [[nodiscard]] const fnd::Date& date() const { return date_; }
  [[nodiscard]] const KROneDayMemoryTableView::Ptr& tableView() const { return table_; }

  // Each reads on a background queue and hands the day to the table on the main one; the pull reads the day
  // again even when it did not change.
  void fetchNewData();
  void insertAtBottom();
  void reloadData();
  void receiveNotification(const fnd::Notification& notification);
  // Deletes the day's anniversary at the service, then from the store, and tells the feed and the memories; the
  // screen itself follows the notice the memories post.
  void deleteFavoriteWithModel(const std::shared_ptr<KRRestFavorite>& favorite);

  std::optional<double> heightForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
  std::optional<double> heightForHeaderInSection(ui::TableView& tableView, int section) override;
  ui::View::Ptr viewForHeaderInSection(ui::TableView& tableView, int section) override;
  void didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
  void memoryHeaderViewClicked(KRMemoryHeaderView& header) override;
  void willBeginAudio(const ui::IndexPath& indexPath) override;
  void stopAllAudios();

 private:
  void readDay();

  fnd::Date date_;
  KROneDayMemoryTableView::Ptr table_;
  fnd::NotificationCenter::ObserverId observer_ = 0;
};
