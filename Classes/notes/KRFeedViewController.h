#pragma once

#include "Classes/DB/KRDataSyncDelegate.h"
#include "Classes/layout/KRLayoutInfo.h"
#include "Classes/notes/KRNoteCell.h"
#include "Classes/shell/KRTabRootReselect.h"
#include "Classes/shell/widgets/KRTableViewController.h"
#include "Libraries/KRInfiniteScrolling/KRPageGenerations.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/UI/Controls/BarButtonItem.h"

#include <QJsonArray>

#include <atomic>
#include <functional>
#include <set>
#include <vector>

class KRCoverView;
class KRRestFeed;

// The feed, root of the first main tab: the couple's activities newest first with a daily quote card for every
// day they show and for today, under the cover that also refreshes the list. The first page is kept in the
// feed cache so the tab opens offline; older pages load at the bottom; the first full synchronisation shows its
// progress in the title. Other screens reach it only through the feed refresh notification.
class KRFeedViewController final : public KRFirstTableViewController,
                                   public KRTabRootReselect,
                                   public KRDataSyncDelegate,
                                   public KRNoteCellDelegate {
 public:
  static constexpr double kTopOffset = -64;
  static inline const QString kTitle = QStringLiteral("云笺集");
  static inline const QString kNewActivityTip = QStringLiteral("有新动态啦！");

  KRFeedViewController();
  ~KRFeedViewController() override;

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void applySkin() override;

  void startLoad();
  bool readFeedCache();
  void fetchNewData();
  void fetchNewDataWithOutAnimation();
  void insertAtBottom();
  void fetchNewQuote();
  void insertExtraToFeed(int day, bool useTutorial, int index);
  void receiveNotification(const fnd::Notification& notification);
  void deletModel(const QJsonArray& ids, int type);
  [[nodiscard]] static bool arrayContain(const QJsonArray& list, const QJsonValue& value);
  void refreshBadge();
  // The bar item of the message button, which shows the badge.
  [[nodiscard]] const ui::BarButtonItem::Ptr& messageItem() const { return messageItem_; }
  void createNote();
  void messageCenterClicked();
  void stopAllAudios();

  [[nodiscard]] const std::vector<std::shared_ptr<KRLayoutInfo>>& models() const { return models_; }
  [[nodiscard]] const std::set<int>& indexSet() const { return indexSet_; }
  [[nodiscard]] const std::shared_ptr<KRCoverView>& coverView() const { return coverView_; }
  [[nodiscard]] bool showSyncProcess() const { return showSyncProcess_; }
  // The first load has shown the cache or the first page has come back (or failed).
  [[nodiscard]] bool firstLoadEnded() const { return firstLoadEnded_; }
  // The title view's text now: the progress title while it shows, else the feed's own title.
  [[nodiscard]] QString currentTitle() const;
  // Times the tab was touched again at the top of the list (each asks the cover for a refresh).
  [[nodiscard]] int refreshRequests() const { return refreshRequests_; }
  // The row's activity, or null.
  [[nodiscard]] std::shared_ptr<KRRestFeed> feedAt(int row) const;

  int numberOfRowsInSection(ui::TableView& tableView, int section) override;
  ui::TableViewCell::Ptr cellForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
  std::optional<double> heightForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
  void didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
  void scrollViewDidEndDecelerating(ui::ScrollView& scrollView) override;
  void scrollViewDidEndDragging(ui::ScrollView& scrollView, bool decelerate) override;

  void willBeginAudio(const ui::IndexPath& indexPath) override;
  // A bubble of a card's saved-chat preview: the event's message names the card's row, which is selected.
  void routerEventWithName(const QString& name, const QVariantMap& userInfo) override;

  void dataSyncDidBegin() override;
  void dataSyncWithPercent(float percent) override;
  void dataSyncDidEndWithError(const std::optional<fnd::Error>& error) override;

  void tabBarControllerDidSelectViewController(KRTabBarController& tabBarController,
                                               const ui::ViewController::Ptr& root) override;

 private:
  void insertFeedAt(const std::shared_ptr<KRRestFeed>& feed, int row);
  void rebuild(const QJsonArray& activities, bool tutorialWhenEmpty);
  void requestPage(const std::optional<qint64>& before, bool inclusive, int page);
  void appendPage(const QJsonArray& activities);
  void insertPostedNote(const QVariant& data);
  void updateProgressTitle(const QString& text);
  void dismissProgressTitleWithString(const QString& text, double delay);
  void dropPagesOnTheirWay();
  void setBottomLoadingEnabled(bool enabled);
  void stopBottomLoading();
  [[nodiscard]] std::shared_ptr<KRFeedViewController> self();
  [[nodiscard]] static QJsonObject cacheInfo();

  std::vector<std::shared_ptr<KRLayoutInfo>> models_;
  std::set<int> indexSet_;
  bool showSyncProcess_ = true;
  // The first load showed the cached list and started a synchronisation that has not ended yet.
  bool syncAfterCachedList_ = false;
  bool progressShown_ = false;
  KRSkinNavigationTitleView::Ptr titleProgressLabel_;
  ui::BarButtonItem::Ptr messageItem_;
  std::shared_ptr<KRCoverView> coverView_;
  fnd::NotificationCenter::ObserverId observer_ = 0;
  int refreshRequests_ = 0;
  bool firstLoadEnded_ = false;
  // Refreshes and rebuilds of the rows end the pages on their way, so a page answers only the rows it was asked for.
  KRPageGenerations paging_;
  std::shared_ptr<std::atomic<bool>> quoteFetching_ = std::make_shared<std::atomic<bool>>(false);
};
