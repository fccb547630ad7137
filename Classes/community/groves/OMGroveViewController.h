#pragma once

#include "Classes/community/OMTableDelegateProxy.h"
#include "Classes/community/groves/OMGroveNormalDataSource.h"
#include "Classes/community/groves/OMGroveStrongDataSource.h"
#include "Classes/community/groves/OMTreeSearchHeader.h"
#include "Classes/layout/KRModelCellDelegate.h"
#include "Classes/shell/widgets/KRSliderViewController.h"
#include "Platform/Foundation/Notification.h"
#include "Platform/UI/Widgets/SpotlightOverlay.h"

#include <QJsonValue>

#include <memory>
#include <optional>

// One grove: "新芽" (pinned trees, then trees by last reply) and "茁壮" (trees by recommendation), each under
// the grove's profile row, with a search of the grove's trees over the first page and the plant button. Opened
// with the grove itself (its cached lists show at once) or with only its id (a link, a tree).
//
// Every pull and load-more acts on the table whose control started it, so its spinner is the one that stops.
// A grove reply without "block" ends the refresh instead of asking again.
class OMGroveViewController final : public KRSliderViewController, public KRModelCellDelegate {
 public:
  static constexpr double kTopInset = 64;
  static constexpr const char* kGuideKey = "everOmelaGrovePlantTree";
  static constexpr double kGuideDelay = 0.2;

  OMGroveViewController();

  [[nodiscard]] const QJsonValue& grove_id() const { return groveId_; }
  void setGrove_id(const QJsonValue& id) { groveId_ = id; }
  [[nodiscard]] const std::shared_ptr<OMRestGrove>& grove() const { return grove_; }
  void setGrove(const std::shared_ptr<OMRestGrove>& grove) { grove_ = grove ? grove->copy() : nullptr; }
  [[nodiscard]] const std::optional<QString>& source() const { return source_; }
  void setSource(std::optional<QString> source) { source_ = std::move(source); }
  [[nodiscard]] const std::optional<int>& cindex() const { return cindex_; }
  void setCindex(std::optional<int> index) { cindex_ = index; }

  [[nodiscard]] int pageType() const { return pageType_; }
  void setPageType(int pageType);
  [[nodiscard]] const std::shared_ptr<ui::TableView>& tableView1();
  [[nodiscard]] const std::shared_ptr<ui::TableView>& tableView2();
  [[nodiscard]] std::shared_ptr<ui::TableView> tableView() { return pageType_ == 1 ? tableView2() : tableView1(); }
  [[nodiscard]] const std::shared_ptr<OMGroveNormalDataSource>& groveNormalDataSource() const { return normal_; }
  [[nodiscard]] const std::shared_ptr<OMGroveStrongDataSource>& groveStrongDataSource() const { return strong_; }
  [[nodiscard]] const std::shared_ptr<OMTreeSearchHeader>& search() const { return search_; }
  [[nodiscard]] const ui::SpotlightOverlay::Ptr& focusView() const { return focusView_; }
  [[nodiscard]] int groveRequests() const { return groveRequests_; }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;

  // Reads both lists' caches off the main thread and swaps them in on it.
  void fetchFromCache();
  void fetchGrove();
  void fetchNewData(const std::shared_ptr<ui::TableView>& table);
  void fetchMoreData(const std::shared_ptr<ui::TableView>& table);
  void plantTree();
  void receiveNotification(const fnd::Notification& notification);

  bool tableViewCellLongPressed(const std::shared_ptr<KRModelCell>& cell) override;
  [[nodiscard]] std::optional<double> heightForRow(ui::TableView& table, const ui::IndexPath& indexPath);
  void didSelectRow(ui::TableView& table, const ui::IndexPath& indexPath);

 private:
  [[nodiscard]] std::shared_ptr<OMGroveTreeListSource> sourceOf(const ui::TableView& table) const;
  void stopRefreshing(const std::shared_ptr<ui::TableView>& table);
  void startRefreshing(const std::shared_ptr<ui::TableView>& table);
  void takeGrove(const std::shared_ptr<OMRestGrove>& grove);
  [[nodiscard]] std::weak_ptr<OMGroveViewController> weakSelf();

  QJsonValue groveId_;
  std::shared_ptr<OMRestGrove> grove_;
  std::optional<QString> source_;
  std::optional<int> cindex_;
  int pageType_ = 0;
  std::shared_ptr<ui::TableView> tableView1_;
  std::shared_ptr<ui::TableView> tableView2_;
  std::shared_ptr<OMGroveNormalDataSource> normal_;
  std::shared_ptr<OMGroveStrongDataSource> strong_;
  std::shared_ptr<OMTableDelegateProxy> rows_;
  std::shared_ptr<OMTreeSearchHeader> search_;
  ui::SpotlightOverlay::Ptr focusView_;
  bool guidePending_ = false;
  int groveRequests_ = 0;
};
