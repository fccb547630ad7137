#include "Classes/memories/KRAnniversaryViewController.h"

#include "Classes/memories/KRFavorityDetailViewController.h"
#include "Classes/memories/KRMemoryOperationViewController.h"
#include "Classes/memories/KRMemoryQueries.h"

#include "Classes/shell/helpers/KRRefreshNames.h"
#include "Classes/shell/helpers/NSDate+Extension.h"
#include "Classes/shell/helpers/NSNotification+KRNotification.h"

#include "Platform/Foundation/DispatchQueue.h"
#include "Platform/UI/Controllers/NavigationController.h"
#include "Platform/UI/Views/Screen.h"

namespace {
// What the status and navigation bars cover of the page, which runs on under them.
constexpr double kBarsHeight = 64;

// A list resting at its top stays there, so the header shows whole right under the bars.
void setTopInset(ui::TableView& list, double top) {
  auto insets = list.contentInset();
  const bool atTop = list.contentOffset().y == -insets.top && !list.isDragging() && !list.isDecelerating();
  insets.top = top;
  list.setContentInset(insets);
  if (atTop) list.setContentOffset({list.contentOffset().x, -top});
}
}  // namespace

KRAnniversaryViewController::~KRAnniversaryViewController() {
  if (observer_ != 0) fnd::NotificationCenter::defaultCenter().removeObserver(observer_);
  if (syncObserver_ != 0) fnd::NotificationCenter::defaultCenter().removeObserver(syncObserver_);
}

const std::shared_ptr<KRMemoryFavoriteDataSource>& KRAnniversaryViewController::favoriteDataSource() {
  if (!favoriteDataSource_) favoriteDataSource_ = std::make_shared<KRMemoryFavoriteDataSource>();
  return favoriteDataSource_;
}

void KRAnniversaryViewController::viewDidLoad() {
  KRSecondTableViewController::viewDidLoad();
  setAutomaticallyAdjustsScrollViewInsets(false);
  std::weak_ptr<KRAnniversaryViewController> weak =
      std::static_pointer_cast<KRAnniversaryViewController>(sharedController());
  observer_ = fnd::NotificationCenter::defaultCenter().addObserver(
      kKRRefreshAnniversaryNotification,
      [weak](const fnd::Notification& n) {
        if (NSNotification_KRNotification::operation(n).value_or(0) != 4) return;
        if (auto s = weak.lock()) s->loadAllFavorites();
      },
      {}, fnd::DispatchQueue::mainQueue());
  // Anniversaries the synchronisation brought or removed (the partner's changes) are told to the memories only.
  syncObserver_ = fnd::NotificationCenter::defaultCenter().addObserver(
      kKRRefreshMemoryNotification,
      [weak](const fnd::Notification& n) {
        const int operation = NSNotification_KRNotification::operation(n).value_or(0);
        if (NSNotification_KRNotification::type(n).value_or(0) != 3 || (operation != 1 && operation != 2)) return;
        if (auto s = weak.lock()) s->loadAllFavorites();
      },
      {}, fnd::DispatchQueue::mainQueue());
  const double width = ui::Screen::mainScreen().bounds().width();
  header_ = KRMemoryFavoriteHeaderView::create({0, 0, width, (width - 14) * 62 / 153 + 14});
  header_->refresh();
  tableView()->setTableHeaderView(header_);
  tableView()->setDataSource(std::weak_ptr<ui::TableViewDataSource>(favoriteDataSource()));
  loadAllFavorites();
  setTopInset(*tableView(), kBarsHeight);
}

void KRAnniversaryViewController::loadAllFavorites() {
  std::weak_ptr<KRAnniversaryViewController> weak =
      std::static_pointer_cast<KRAnniversaryViewController>(sharedController());
  // Loads run side by side on a concurrent queue and may answer out of order: only the newest is shown.
  const quint64 load = ++loads_;
  fnd::DispatchQueue::globalQueue(fnd::DispatchQueue::Priority::Background)->async([weak, load] {
    auto list = KRMemoryFavoriteDataSource::read();
    fnd::DispatchQueue::mainQueue()->async([weak, load, list = std::move(list)]() mutable {
      auto s = weak.lock();
      if (!s || load != s->loads_) return;
      s->favoriteDataSource()->setFavoriteModels(std::move(list));
      // A start date changed meanwhile shows at every load.
      if (s->header_) s->header_->refresh();
      s->tableView()->reloadData();
    });
  });
}

void KRAnniversaryViewController::jumped() {
  hasJumped_ = true;
  isSwitchController_ = false;
}

void KRAnniversaryViewController::createAnniversary() {
  if (const auto nav = navigationController()) nav->pushViewController(std::make_shared<KRMemoryOperationViewController>(), true);
  jumped();
}

void KRAnniversaryViewController::viewWillAppear(bool animated) {
  KRSecondTableViewController::viewWillAppear(animated);
  // Back from a screen it opened. The platform adds no bar inset of its own to a page's list as it shows again, so
  // the list keeps the whole of it here rather than nothing.
  if (hasJumped_ && !isSwitchController_) setTopInset(*tableView(), kBarsHeight);
}

void KRAnniversaryViewController::viewWillDisappear(bool animated) {
  KRSecondTableViewController::viewWillDisappear(animated);
  if (hasJumped_ && !isSwitchController_) setTopInset(*tableView(), kBarsHeight);
}

void KRAnniversaryViewController::willMoveToParentViewController(const ui::ViewController::Ptr& parent) {
  KRSecondTableViewController::willMoveToParentViewController(parent);
  if (!parent) isSwitchController_ = true;
}

std::optional<double> KRAnniversaryViewController::heightForRowAtIndexPath(ui::TableView& tableView,
                                                                          const ui::IndexPath& indexPath) {
  return favoriteDataSource()->heightForRowAtIndexPath(tableView, indexPath);
}

void KRAnniversaryViewController::didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) {
  tableView.deselectRowAtIndexPath(indexPath, true);
  const auto& favorites = favoriteDataSource()->favoriteModels();
  if (indexPath.row < 0 || indexPath.row >= static_cast<int>(favorites.size())) return;
  auto detail = std::make_shared<KRFavorityDetailViewController>(NSDate_Extension::dateFromNumber(
      static_cast<int>(KRMemoryQueries::integerOf(favorites[std::size_t(indexPath.row)]->date()))));
  if (const auto nav = navigationController()) nav->pushViewController(detail, true);
  jumped();
}
