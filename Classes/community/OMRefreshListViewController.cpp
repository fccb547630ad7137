/*
 * Gives list screens their shared wiring for title, pull to refresh and loading at the bottom. The
 * add methods attach a spinner to the table with a handler that calls back into the screen. The
 * start, stop and query methods look that spinner up on the table again, since no pointer to it is
 * kept here. A subclass therefore adds the spinner first and stops it itself when its fetch ends.
 */
#include "Classes/community/OMRefreshListViewController.h"

#include "Classes/community/profile/OMScoreRuleViewController.h"
#include "Classes/shell/widgets/KRNavManager.h"
#include "Classes/shell/widgets/KRSkinNavigationTitleView.h"
#include "Libraries/KRInfiniteScrolling/UIScrollView+KRInfiniteScrolling.h"
#include "Platform/UI/Controllers/NavigationItem.h"
#include "Platform/UI/Widgets/PullToRefreshView.h"

namespace Scrolling = UIScrollView_KRInfiniteScrolling;

void OMRefreshListViewController::showTitle(const QString& title) {
  auto view = KRSkinNavigationTitleView::createWithType(2);
  view->setTitle(title);
  setTitleView(view);
  navigationItem()->setTitleView(view);
}

void OMRefreshListViewController::addPullToRefresh() {
  // The handler holds the screen weakly, because a strong pointer kept with the table would let
  // the screen and its own table keep each other alive. A pull that arrives after the screen is
  // gone does nothing.
  std::weak_ptr<OMRefreshListViewController> weak =
      std::static_pointer_cast<OMRefreshListViewController>(sharedController());
  ui::PullToRefreshView::addPullToRefreshWithActionHandler(tableView(), [weak] {
    if (const auto screen = weak.lock()) screen->fetchNewData();
  });
}

void OMRefreshListViewController::addLoadMore() {
  std::weak_ptr<OMRefreshListViewController> weak =
      std::static_pointer_cast<OMRefreshListViewController>(sharedController());
  Scrolling::addInfiniteScrollingWithActionHandler(
      tableView(),
      [weak] {
        if (const auto screen = weak.lock()) screen->insertAtBottom();
      },
      KRInfiniteScrollingPositionBottom);
}

void OMRefreshListViewController::startRefreshing() {
  // If addPullToRefresh was not called there is no pull view to find, and this does nothing.
  if (const auto pull = ui::PullToRefreshView::pullToRefreshViewOf(*tableView())) pull->startRefreshing(false);
}

void OMRefreshListViewController::stopRefreshing() {
  if (const auto pull = ui::PullToRefreshView::pullToRefreshViewOf(*tableView())) pull->stopRefreshing();
}

void OMRefreshListViewController::stopLoadingMore() {
  if (const auto more = Scrolling::bottomInfiniteScrollingView(*tableView())) more->stopAnimating();
}

bool OMRefreshListViewController::isRefreshing() {
  const auto pull = ui::PullToRefreshView::pullToRefreshViewOf(*tableView());
  // A table without a pull view reads as not refreshing.
  return pull && pull->isRefreshing();
}

void OMRefreshListViewController::addScoreRulesButton(const std::weak_ptr<const void>& target,
                                                      std::function<void()> action) {
  navigationItem()->setRightBarButtonItem(KRNavManager::shareInstance()->createBarButtonItemWithTitle(
      QString::fromUtf8(OMScoreRuleViewController::kTitle), target, std::move(action)));
}
