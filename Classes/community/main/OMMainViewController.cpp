#include "Classes/community/main/OMMainViewController.h"

#include "Classes/Http/KRHttpHooks.h"
#include "Classes/Model/KRUserInfo.h"
#include "Classes/Model/community/OMRestTree.h"
#include "Classes/community/OMCommunityScreens.h"
#include "Classes/community/OMListSupport.h"
#include "Classes/community/groves/OMGroveCell.h"
#include "Classes/community/groves/OMGroveViewController.h"
#include "Classes/community/main/OMRecommendCell.h"
#include "Classes/community/services/OMCacheManager.h"
#include "Classes/community/services/OMUserInfo.h"
#include "Classes/discover/KRMessageCenter.h"
#include "Classes/shell/KRDrawerManager.h"
#include "Classes/shell/helpers/KRRefreshNames.h"
#include "Classes/shell/helpers/NSNotification+KRNotification.h"
#include "Classes/shell/helpers/NSString+Extension.h"
#include "Classes/shell/helpers/UIImage+Extension.h"
#include "Classes/shell/helpers/UIView+Extension.h"
#include "Classes/shell/services/Tools.h"
#include "Classes/shell/widgets/KRNavManager.h"
#include "Classes/shell/widgets/KRTipsButton.h"
#include "Libraries/KRInfiniteScrolling/UIScrollView+KRInfiniteScrolling.h"
#include "Libraries/KRTabBarController/UIViewController+KRTabBarControllerItem.h"
#include "Platform/Foundation/DispatchQueue.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/URL.h"
#include "Platform/Net/ImageCache.h"
#include "Platform/UI/Controllers/AlertView.h"
#include "Platform/UI/Controllers/NavigationController.h"
#include "Platform/UI/Controllers/NavigationItem.h"
#include "Platform/UI/Views/Screen.h"
#include "Platform/UI/Widgets/PullToRefreshView.h"

namespace Scrolling = UIScrollView_KRInfiniteScrolling;

namespace {
constexpr int kOperationRefresh = 4;
constexpr int kTypeMessages = 7;
constexpr int kTypeProfile = 9;
constexpr double kTabBarHeight = 60;
}  // namespace

OMMainViewController::OMMainViewController() : KRSliderViewController({QStringLiteral("林子"), QStringLiteral("推荐")}) {
  setAutomaticallyAdjustsScrollViewInsets(false);
  groves_ = std::make_shared<OMMainGroveDataSource>();
  recommend_ = std::make_shared<OMMainRecommendDataSource>();
  rows_ = std::make_shared<OMTableDelegateProxy>();
}

std::weak_ptr<OMMainViewController> OMMainViewController::weakSelf() {
  return std::static_pointer_cast<OMMainViewController>(sharedController());
}

const std::shared_ptr<ui::TableView>& OMMainViewController::tableView() {
  if (!tableView_) tableView_ = makePageTable(groves_, rows_, 0, -kTopOffset);
  return tableView_;
}

const std::shared_ptr<ui::TableView>& OMMainViewController::tableView2() {
  if (!tableView2_) tableView2_ = makePageTable(recommend_, rows_, 1, -kTopOffset);
  return tableView2_;
}

void OMMainViewController::viewDidLoad() {
  KRSliderViewController::viewDidLoad();
  const auto weak = weakSelf();
  searching_ = false;
  fnd::NotificationCenter::defaultCenter().addObserver(
      std::static_pointer_cast<OMMainViewController>(sharedController()), &OMMainViewController::receiveNotification,
      kOMRefreshMainNotification);
  messageItem_ =
      KRNavManager::shareInstance()->createBarButtonItemWithKey(QStringLiteral("kFeedMessageIcon"), weak, [weak] {
        if (const auto self = weak.lock()) self->messageCenterClicked();
      });
  navigationItem()->setRightBarButtonItems(KRNavManager::withBadgeRoom(messageItem_));
  rows_->height = [weak](ui::TableView& table, const ui::IndexPath& indexPath) -> std::optional<double> {
    const auto self = weak.lock();
    return self ? self->heightForRow(table, indexPath) : std::nullopt;
  };
  rows_->select = [weak](ui::TableView& table, const ui::IndexPath& indexPath) {
    if (const auto self = weak.lock()) self->didSelectRow(table, indexPath);
  };
  for (const auto& table : {tableView(), tableView2()}) {
    ui::PullToRefreshView::addPullToRefreshWithActionHandler(table, [weak] {
      if (const auto self = weak.lock()) self->fetchNewData();
    });
  }
  Scrolling::addInfiniteScrollingWithActionHandler(
      tableView2(),
      [weak] {
        if (const auto self = weak.lock()) self->fetchMoreRecommend();
      },
      KRInfiniteScrollingPositionBottom);
  wrapScrollView()->addSubview(tableView());
  wrapScrollView()->addSubview(tableView2());
  ui::EdgeInsets insets = tableView()->contentInset();
  insets.bottom += kTabBarHeight + 60;
  ui::EdgeInsets indicators = insets;
  indicators.bottom = kTabBarHeight;
  for (const auto& table : {tableView(), tableView2()}) {
    table->setContentInset(insets);
    table->setScrollIndicatorInsets(indicators);
  }
  setDidScrollBlock([weak](int index) {
    if (const auto self = weak.lock()) self->setPageType(index);
  });
  fetchFromCacheWithComplete([weak] {
    if (const auto self = weak.lock()) self->startQuietRefresh(self->tableView());
  });
  refreshBadge();
  search_ = OMTreeSearchHeader::make(sharedController(), tableView());
  search_->setSearchingChanged([weak](bool on) {
    if (const auto self = weak.lock()) self->setIsSearching(on);
  });
  const auto& list = tableView();
  // The list rests below the bar with the search bar tucked under it; the recommended list at its top, its first
  // card wholly below the bar (an inset alone leaves the offset at 0, the card's upper part under the bar).
  list->setContentOffset({0, kTopOffset + OMTreeSearchHeader::kBarHeight});
  tableView2()->setContentOffset({0, kTopOffset});
}

void OMMainViewController::viewWillAppear(bool animated) {
  KRSliderViewController::viewWillAppear(animated);
  if (search_) search_->searchController()->barControllerWillAppear(animated);
  if (const auto cover = groves_->coverCell()) cover->scorllBegin(true);
  userKnownWhenShown_ = OMUserInfo::shareInfo()->isValidity();
  refreshLeftItem();
  KRMessageCenter::shareCenter()->fetchOMMessages();
  // A page whose load failed (a stall as the tab first opened, say) tries again each time the tab shows,
  // instead of resting on its placeholder until pulled.
  if (isViewLoaded()) {
    if (pageType_ == 0 && grovesFailed_) {
      retryQuietly(tableView());
    } else if (pageType_ == 1 && recommendFailed_) {
      retryQuietly(tableView2());
    }
  }
}

void OMMainViewController::retryQuietly(const std::shared_ptr<ui::TableView>& table) {
  const auto pull = ui::PullToRefreshView::pullToRefreshViewOf(*table);
  if (pull && !pull->isRefreshing()) pull->startRefreshing(false);
}

void OMMainViewController::viewWillDisappear(bool animated) {
  KRSliderViewController::viewWillDisappear(animated);
  if (search_) search_->searchController()->barControllerWillDisappear(animated);
  if (const auto cover = groves_->coverCell()) cover->scorllBegin(false);
}

void OMMainViewController::applySkin() {
  KRSliderViewController::applySkin();
  if (tableView_) tableView_->reloadData();
}

void OMMainViewController::setIsSearching(bool searching) {
  searching_ = searching;
  if (const auto menu = KRDrawerManager::shareManager()->builtMenuViewController()) {
    menu->setTabBarHidden(searching, true);
  }
}

void OMMainViewController::startQuietRefresh(const std::shared_ptr<ui::TableView>& table) {
  if (const auto pull = ui::PullToRefreshView::pullToRefreshViewOf(*table)) {
    if (pull->isRefreshing()) {
      fetchNewData();
    } else {
      pull->startRefreshing(false);
    }
  }
}

void OMMainViewController::stopRefreshing(const std::shared_ptr<ui::TableView>& table) {
  if (const auto pull = ui::PullToRefreshView::pullToRefreshViewOf(*table)) pull->stopRefreshing();
}

void OMMainViewController::fetchFromCacheWithComplete(std::function<void()> complete) {
  const auto weak = weakSelf();
  fnd::DispatchQueue::globalQueue(fnd::DispatchQueue::Priority::Background)->async([weak, complete] {
    auto groves = OMMainGroveDataSource::readCache();
    auto recommended = OMMainRecommendDataSource::readCache();
    fnd::DispatchQueue::mainQueue()->async(
        [weak, complete, groves = std::move(groves), recommended = std::move(recommended)]() mutable {
          const auto self = weak.lock();
          if (!self) return;
          if (groves) {
            self->groves_->apply(std::move(*groves));
            self->tableView()->reloadData();
            self->showBanners();
          }
          if (recommended) {
            self->recommend_->apply(std::move(*recommended));
            self->tableView2()->reloadData();
          }
          if (complete) complete();
        });
  });
}

void OMMainViewController::showBanners() {
  const auto cover = groves_->coverCell();
  if (!cover) return;
  std::vector<QUrl> covers;
  for (const auto& banner : groves_->bannerModels()) covers.push_back(banner->getURL().value_or(QUrl()));
  cover->scrollView()->setAnimationDuration(kBannerSeconds);
  cover->setCoverArray(covers);
  cover->setDelegate(std::static_pointer_cast<OMMainViewController>(sharedController()));
}

void OMMainViewController::fetchNewData() {
  OMUserInfo::refreshInfoFromNetWork();
  if (pageType_ == 0) {
    fetchBanner();
    fetchGrove();
  } else if (pageType_ == 1) {
    fetchNewRecommend();
  }
  KRMessageCenter::shareCenter()->fetchOMMessages();
}

void OMMainViewController::fetchBanner() {
  const auto weak = weakSelf();
  groves_->fetchBannerSuccess(
      [weak](bool changed) {
        const auto self = weak.lock();
        if (self && changed) self->showBanners();
      },
      nullptr);
}

void OMMainViewController::fetchGrove() {
  const auto weak = weakSelf();
  groves_->fetchGroveSuccess(
      [weak](bool changed) {
        const auto self = weak.lock();
        if (!self) return;
        self->grovesLoaded_ = true;
        self->grovesFailed_ = false;
        self->stopRefreshing(self->tableView());
        if (changed) {
          self->tableView()->reloadData();
          self->showBanners();
        }
      },
      [weak](const fnd::Error&) {
        const auto self = weak.lock();
        if (!self) return;
        // Only a page that never had its list tries again by itself; one that has keeps it until pulled.
        if (!self->grovesLoaded_) self->grovesFailed_ = true;
        self->stopRefreshing(self->tableView());
      });
}

void OMMainViewController::fetchNewRecommend() {
  if (const auto more = Scrolling::bottomInfiniteScrollingView(*tableView2())) more->setEnabled(true);
  const auto weak = weakSelf();
  recommend_->fetchNewRecommendSuccess(
      [weak](bool changed) {
        const auto self = weak.lock();
        if (!self) return;
        self->recommendLoaded_ = true;
        self->recommendFailed_ = false;
        self->stopRefreshing(self->tableView2());
        if (changed) self->tableView2()->reloadData();
      },
      [weak](const fnd::Error&) {
        const auto self = weak.lock();
        if (!self) return;
        if (!self->recommendLoaded_) self->recommendFailed_ = true;
        self->stopRefreshing(self->tableView2());
      });
}

void OMMainViewController::fetchMoreRecommend() {
  const auto weak = weakSelf();
  const auto stop = [weak] {
    const auto self = weak.lock();
    if (!self) return;
    if (const auto more = Scrolling::bottomInfiniteScrollingView(*self->tableView2())) more->stopAnimating();
  };
  recommend_->fetchMoreRecommendSuccess(
      [weak, stop](bool changed) {
        stop();
        const auto self = weak.lock();
        if (!self) return;
        if (changed) {
          self->tableView2()->reloadData();
        } else if (const auto more = Scrolling::bottomInfiniteScrollingView(*self->tableView2())) {
          more->setEnabled(false);
        }
      },
      [stop](const fnd::Error&) { stop(); });
}

void OMMainViewController::setPageType(int pageType) {
  pageType_ = pageType;
  KRHttpHooks::event(QStringLiteral("4_omela_main_mode_switch"), QString());
  if (pageType == 0) {
    tableView()->setScrollsToTop(true);
    tableView2()->setScrollsToTop(false);
    startQuietRefresh(tableView());
  } else if (pageType == 1) {
    tableView()->setScrollsToTop(false);
    tableView2()->setScrollsToTop(true);
    startQuietRefresh(tableView2());
  }
  if (const auto cover = groves_->coverCell()) cover->scorllBegin(pageType != 1);
}

void OMMainViewController::refreshLeftItem() {
  const auto& user = OMUserInfo::shareInfo()->user();
  const std::optional<QUrl> url = user ? user->avatarURL() : std::nullopt;
  ui::Image::Ptr image;
  if (url) image = net::ImageCache::sharedImageCache()->imageFromDiskCacheForKey(net::ImageCache::cacheKeyForURL(*url));
  if (!image) {
    image = ui::Image::named(KRUserInfo::shareInfo()->defaultHeadImage());
    if (url) {
      const auto weak = weakSelf();
      auto loader = std::make_shared<ui::ImageView>();
      KRMediaThumbView::loadImage(loader, *url, nullptr, [weak, loader](ui::Image::Ptr loaded) {
        const auto self = weak.lock();
        if (self && loaded) self->refreshLeftItem();
      });
    }
  }
  if (image) image = UIImage_Extension::makeRoundCornersWithRadius(*image, image->size().width / 2);
  const auto weak = weakSelf();
  auto item = KRNavManager::shareInstance()->createBarButtonItemWitImage(image, weak, [weak] {
    if (const auto self = weak.lock()) self->coverUserClicked();
  });
  if (const auto& view = item->customView()) {
    view->layer()->setCornerRadius(15);
    view->layer()->setBorderWidth(1);
    view->layer()->setBorderColor(ui::Color::white());
  }
  navigationItem()->setLeftBarButtonItem(item);
}

void OMMainViewController::coverUserClicked() {
  OMCommunityScreens::profile(navigationController(), false);
  KRHttpHooks::event(QStringLiteral("4_omela_main_user"), QString());
}

void OMMainViewController::messageCenterClicked() {
  if (OMUserInfo::shareInfo()->isValidity()) {
    KRHttpHooks::event(QStringLiteral("4_omela_main_message"), QString());
    OMCommunityScreens::notificationCenter(navigationController());
    return;
  }
  auto alert = std::make_shared<ui::AlertView>(QString(), QStringLiteral("请先完善个人信息哦"), QStringLiteral("随便看看"),
                                               QStringList{QStringLiteral("去完善")});
  const auto weak = weakSelf();
  UIView_Extension::showWithCompletionHandler(alert, [weak](int index) {
    const auto self = weak.lock();
    if (self && index == 1) OMCommunityScreens::profile(self->navigationController(), true);
  });
}

void OMMainViewController::refreshBadge() {
  if (!OMUserInfo::shareInfo()->isValidity()) return;
  const QString count = QString::number(KRMessageCenter::shareCenter()->menuMessageCount(1));
  if (messageItem_) {
    if (const auto button = std::dynamic_pointer_cast<KRTipsButton>(messageItem_->customView())) button->setTip(count);
  }
  if (const auto tab = UIViewController_KRTabBarControllerItem::rdv_tabBarItem(*this)) tab->setBadgeValue(count);
}

void OMMainViewController::receiveNotification(const fnd::Notification& notification) {
  if (NSNotification_KRNotification::operation(notification) != kOperationRefresh) return;
  const auto type = NSNotification_KRNotification::type(notification);
  if (type == kTypeProfile) refreshLeftItem();
  if (type == kTypeMessages) refreshBadge();
  if (!type && isVisible() && !userKnownWhenShown_ && OMUserInfo::shareInfo()->isValidity()) {
    userKnownWhenShown_ = true;
    refreshLeftItem();
    refreshBadge();
    KRMessageCenter::shareCenter()->fetchOMMessages();
  }
}

void OMMainViewController::coverScrollViewClicked(int index) {
  const auto& banners = groves_->bannerModels();
  if (index < 0 || std::size_t(index) >= banners.size()) return;
  const auto& banner = banners[std::size_t(index)];
  const QJsonValue link = banner->jump_url();
  if (link.isString() && Tools::jumpToURL(fnd::URL::URLWithString(link.toString()))) return;
  // Only a checked decimal id opens a tree.
  const auto treeId = NSString_Extension::decimalID(banner->post_id());
  if (!treeId) return;
  OMCommunityScreens::tree(navigationController(), {QJsonValue(*treeId), QStringLiteral("banner"), index});
  KRHttpHooks::event(QStringLiteral("4_omela_banner_clicked"), QString::number(index));
}

void OMMainViewController::tabBarControllerDidSelectViewController(KRTabBarController&, const ui::ViewController::Ptr&) {
  const auto list = pageType_ != 0 ? tableView2() : tableView();
  if (list->contentOffset().y > kTopOffset) {
    list->setContentOffset({list->contentOffset().x, kTopOffset}, true);
    return;
  }
  ++refreshRequests_;
  if (const auto pull = ui::PullToRefreshView::pullToRefreshViewOf(*list)) pull->startRefreshing(true);
}

std::optional<double> OMMainViewController::heightForRow(ui::TableView& table, const ui::IndexPath& indexPath) {
  if (&table == tableView_.get()) {
    return indexPath.row == 0 ? ui::Screen::mainScreen().bounds().size.width / 2 : OMGroveCell::heightForCell();
  }
  if (&table == tableView2_.get()) return OMRecommendCell::heightForCell();
  return 0.0;
}

void OMMainViewController::didSelectRow(ui::TableView& table, const ui::IndexPath& indexPath) {
  table.deselectRowAtIndexPath(indexPath, true);
  if (&table == tableView2_.get()) {
    const auto& cards = recommend_->recommendModels();
    if (std::size_t(indexPath.row) >= cards.size()) return;
    const auto tree = OMListSupport::treeOf(cards[std::size_t(indexPath.row)]);
    if (!tree) return;
    OMCacheManager::shareManager()->markAsReadWithTreeId(tree->id());
    table.reloadData();
    OMCommunityScreens::tree(navigationController(), {tree->id(), QStringLiteral("recommend"), indexPath.row});
    return;
  }
  if (indexPath.row == 0) return;
  const auto& groves = groves_->groveModels();
  const std::size_t index = std::size_t(indexPath.row - 1);
  if (index >= groves.size()) return;
  auto screen = std::make_shared<OMGroveViewController>();
  screen->setGrove(groves[index]);
  screen->setSource(QStringLiteral("block"));
  screen->setCindex(int(index));
  if (const auto nav = navigationController()) nav->pushViewController(screen, true);
  KRHttpHooks::event(QStringLiteral("4_omela_linzi_clicked"), groves[index]->name().toString());
}
