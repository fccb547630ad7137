#pragma once

#include "Classes/memories/KRMemoryFavoriteDataSource.h"
#include "Classes/memories/KRMemoryFavoriteHeaderView.h"

#include "Classes/shell/widgets/KRTableViewController.h"

#include "Platform/Foundation/NotificationCenter.h"

#include <memory>

// Every anniversary of the couple under a header with the start date and the day count, today's first, then
// the coming ones nearest first, then past ones; each card says how many days are left or gone.
class KRAnniversaryViewController final : public KRSecondTableViewController {
 public:
  ~KRAnniversaryViewController() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void willMoveToParentViewController(const ui::ViewController::Ptr& parent) override;

  // Reads the list on a background queue and hands it to the table on the main one.
  void loadAllFavorites();
  void createAnniversary();
  [[nodiscard]] const std::shared_ptr<KRMemoryFavoriteDataSource>& favoriteDataSource();
  [[nodiscard]] const std::shared_ptr<KRMemoryFavoriteHeaderView>& headerView() const { return header_; }

  std::optional<double> heightForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
  void didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

 private:
  void jumped();

  bool isSwitchController_ = false;
  bool hasJumped_ = false;
  std::shared_ptr<KRMemoryFavoriteDataSource> favoriteDataSource_;
  std::shared_ptr<KRMemoryFavoriteHeaderView> header_;
  fnd::NotificationCenter::ObserverId observer_ = 0;
  fnd::NotificationCenter::ObserverId syncObserver_ = 0;
  quint64 loads_ = 0;
};
