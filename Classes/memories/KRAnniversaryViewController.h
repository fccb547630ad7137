#pragma once

#include "Classes/Model/KRRestFavorite.h"
#include "Classes/shell/KRTableViewController.h"

#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/UI/Views/Label.h"

#include <memory>
#include <vector>

// Every anniversary of the couple under a header with the start date and the day count, today's first, then
// the coming ones nearest first, then past ones; each card says how many days are left or gone.
class KRAnniversaryViewController final : public KRSecondTableViewController {
 public:
  static constexpr double kCardHeight = 51;
  static constexpr double kEmptyHeight = 248;

  ~KRAnniversaryViewController() override;
  void viewDidLoad() override;

  // Reads the list on a background queue and hands it to the table on the main one.
  void loadAllFavorites();
  void createAnniversary();
  [[nodiscard]] const std::vector<std::shared_ptr<KRRestFavorite>>& favoriteModels() const { return favorites_; }
  [[nodiscard]] const std::shared_ptr<ui::Label>& fellInLoveDateLabel() const { return fellInLoveDateLabel_; }
  [[nodiscard]] const std::shared_ptr<ui::Label>& dateLabel() const { return dateLabel_; }

  // The header's day count: "我们相恋第n天" from the start day on, "我们相恋前第n天" before it.
  [[nodiscard]] static QString dayCountText(int today, int startDay);
  // The card's tip and number for a count-down: "就是"/"今", "还有"/n, "已经"/n.
  [[nodiscard]] static std::pair<QString, QString> countDownTexts(int countDown);

  int numberOfRowsInSection(ui::TableView& tableView, int section) override;
  ui::TableViewCell::Ptr cellForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
  std::optional<double> heightForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
  void didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

 private:
  void refreshHeader();

  std::vector<std::shared_ptr<KRRestFavorite>> favorites_;
  std::shared_ptr<ui::Label> fellInLoveDateLabel_;
  std::shared_ptr<ui::Label> dateLabel_;
  fnd::NotificationCenter::ObserverId observer_ = 0;
};
