#pragma once

#include "Classes/community/OMTableDelegateProxy.h"
#include "Classes/community/groves/OMTreeSearchHeader.h"
#include "Classes/community/main/OMMainCoverCell.h"
#include "Classes/community/main/OMMainGroveDataSource.h"
#include "Classes/community/main/OMMainRecommendDataSource.h"
#include "Classes/layout/KRModelCellDelegate.h"
#include "Classes/shell/KRTabRootReselect.h"
#include "Classes/shell/widgets/KRSliderViewController.h"
#include "Platform/Foundation/Notification.h"
#include "Platform/UI/Controls/BarButtonItem.h"

#include <memory>

// The community's main screen, root of the second main tab: "林子" (the banner carousel over the groves, with
// the tree search as the list's header) and "推荐" (recommended trees, paged). Both show their caches first,
// read and built off the main thread and swapped in on it; the groves page then refreshes, the recommended page
// when it is first shown. The avatar on the left opens the profile, the message button on the right the
// notification centre, with the unread count as its badge and the tab's.
class OMMainViewController final : public KRSliderViewController,
                                   public KRTabRootReselect,
                                   public OMMainCoverCellDelegate,
                                   public KRModelCellDelegate {
 public:
  static constexpr double kTopOffset = -64;
  static constexpr double kBannerSeconds = 3.0;

  OMMainViewController();

  [[nodiscard]] const std::shared_ptr<ui::TableView>& tableView();
  [[nodiscard]] const std::shared_ptr<ui::TableView>& tableView2();
  [[nodiscard]] const std::shared_ptr<OMMainGroveDataSource>& groveDataSource() const { return groves_; }
  [[nodiscard]] const std::shared_ptr<OMMainRecommendDataSource>& recommedDataSource() const { return recommend_; }
  [[nodiscard]] const std::shared_ptr<OMTreeSearchHeader>& search() const { return search_; }
  [[nodiscard]] int pageType() const { return pageType_; }
  // The bar item of the message button, which shows the badge.
  [[nodiscard]] const ui::BarButtonItem::Ptr& messageItem() const { return messageItem_; }
  void setPageType(int pageType);

  // While searching, the screen hides the tab bar itself and shows it again when the search ends.
  [[nodiscard]] bool isSearching() const { return searching_; }
  void setIsSearching(bool searching);
  // Visible refreshes started by a second touch on the tab.
  [[nodiscard]] int refreshRequests() const { return refreshRequests_; }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void applySkin() override;

  void fetchFromCacheWithComplete(std::function<void()> complete);
  void fetchNewData();
  void fetchBanner();
  void fetchGrove();
  void fetchNewRecommend();
  void fetchMoreRecommend();
  void refreshLeftItem();
  void coverUserClicked();
  void messageCenterClicked();
  void refreshBadge();
  void receiveNotification(const fnd::Notification& notification);

  void coverScrollViewClicked(int index) override;
  void tabBarControllerDidSelectViewController(KRTabBarController& tabBarController,
                                               const ui::ViewController::Ptr& root) override;
  [[nodiscard]] std::optional<double> heightForRow(ui::TableView& table, const ui::IndexPath& indexPath);
  void didSelectRow(ui::TableView& table, const ui::IndexPath& indexPath);

 private:
  [[nodiscard]] std::weak_ptr<OMMainViewController> weakSelf();
  void showBanners();
  void stopRefreshing(const std::shared_ptr<ui::TableView>& table);
  void startQuietRefresh(const std::shared_ptr<ui::TableView>& table);
  void retryQuietly(const std::shared_ptr<ui::TableView>& table);

  std::shared_ptr<ui::TableView> tableView_;
  std::shared_ptr<ui::TableView> tableView2_;
  std::shared_ptr<OMMainGroveDataSource> groves_;
  std::shared_ptr<OMMainRecommendDataSource> recommend_;
  std::shared_ptr<OMTableDelegateProxy> rows_;
  std::shared_ptr<OMTreeSearchHeader> search_;
  ui::BarButtonItem::Ptr messageItem_;
  int pageType_ = 0;
  bool searching_ = false;
  int refreshRequests_ = 0;
  // Whether each page has had its list from the service since the screen was made, and whether its last load
  // failed before it ever had one.
  bool grovesLoaded_ = false;
  bool grovesFailed_ = false;
  bool recommendLoaded_ = false;
  bool recommendFailed_ = false;
  // Whether the community user was known when the screen last came into view: one who becomes known while it
  // stays in view (the first visit after a sign-in) gets what an appearance gives.
  bool userKnownWhenShown_ = false;
};
