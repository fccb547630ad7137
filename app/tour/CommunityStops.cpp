// The community: groves, trees, buds, the user's own pages and the community's links.

#include "app/tour/TourSteps.h"

#include "Classes/community/OMListSupport.h"
#include "Classes/community/groves/OMGroveListCells.h"
#include "Classes/community/groves/OMGroveViewController.h"
#include "Classes/community/main/OMMainViewController.h"
#include "Classes/community/messages/OMNotificationCenterViewController.h"
#include "Classes/community/profile/OMProfileViewController.h"
#include "Classes/community/profile/OMRankListViewController.h"
#include "Classes/community/services/OMUserInfo.h"
#include "Classes/community/trees/OMBudViewController.h"
#include "Classes/community/trees/OMCreateViewController.h"
#include "Classes/community/trees/OMTreeViewController.h"
#include "Classes/discover/KRMessageCenter.h"
#include "Classes/shell/KRDrawerManager.h"
#include "Classes/shell/helpers/NSString+Extension.h"
#include "Platform/UI/Controllers/NavigationController.h"
#include "Platform/UI/Widgets/SpotlightOverlay.h"
#include "app/AppSetup.h"

namespace tour {

namespace {

// The community tab's navigation, its root screen (none when the tab is not built) and the screen on top,
// optionally taken back to the root first.
struct CommunityTab {
  std::shared_ptr<ui::NavigationController> nav;
  std::shared_ptr<OMMainViewController> root;

  template <class T>
  [[nodiscard]] std::shared_ptr<T> top() const {
    return nav ? std::dynamic_pointer_cast<T>(nav->topViewController()) : nullptr;
  }
};

CommunityTab communityTab(Tour& tour, bool toRoot) {
  const auto& tabs = KRDrawerManager::shareManager()->viewControllers();
  CommunityTab tab;
  tab.nav = tabs.size() > 1 ? std::dynamic_pointer_cast<ui::NavigationController>(tabs[1]) : nullptr;
  if (!tab.nav || tab.nav->viewControllers().empty()) return tab;
  tab.root = std::dynamic_pointer_cast<OMMainViewController>(tab.nav->viewControllers().front());
  if (tab.root && toRoot) {
    (void)tab.nav->popToRootViewControllerAnimated(false);
    tour.settle(0.5);
  }
  return tab;
}

// Taps the root's first grove row and waits for the grove, with its trees when asked; on failure the reason is
// recorded and nothing is returned.
std::shared_ptr<OMGroveViewController> openFirstGrove(Tour& tour, const CommunityTab& tab, bool withTrees) {
  const auto row = tab.root ? tab.root->tableView()->cellForRowAtIndexPath({1, 0}) : nullptr;
  if (!row) {
    (void)tour.fail(QStringLiteral("the first grove row is not on screen"));
    return nullptr;
  }
  tour.tap(row);
  std::shared_ptr<OMGroveViewController> grove;
  if (!tour.waitFor([&] {
        grove = tab.top<OMGroveViewController>();
        return grove && (!withTrees || !grove->groveNormalDataSource()->treeModels().empty());
      })) {
    (void)tour.fail(withTrees ? QStringLiteral("the grove did not open with its trees")
                              : QStringLiteral("the grove did not open"));
    return nullptr;
  }
  return grove;
}

// A link handed to the application from outside, as `korrin --open` does, opening a screen of the class.
template <class T>
Tour::Outcome linkStop(Tour& tour, const QString& link, const std::function<bool(T&)>& ready) {
  if (const auto responder = tour.window()->firstResponder()) (void)responder->resignFirstResponder();
  tour.settle(0.5);
  if (!AppSetup::routeLink(QUrl(link))) return tour.fail(QStringLiteral("the link %1 was not taken").arg(link));
  std::shared_ptr<T> screen;
  if (!tour.waitFor([&] {
        screen = topScreen<T>();
        return screen && ready(*screen);
      })) {
    return tour.fail(QStringLiteral("the link %1 did not open its screen").arg(link));
  }
  waitForPictures(tour);
  return Tour::Outcome::Reached;
}

}  // namespace

std::vector<Tour::Stop> communityStops() {
  return {
      // The community tab: the groves page, a grove, a search in it and its rank list.
      {QStringLiteral("community-groves"),
       [](Tour& tour) {
         if (tabStop(tour, 1) == Outcome::Failed) return Outcome::Failed;
         const auto root = communityTab(tour, false).root;
         if (!root) return Outcome::Skipped;
         if (!tour.waitFor([&] { return root->tableView()->numberOfRowsInSection(0) > 1; })) {
           return tour.fail(QStringLiteral("the groves page shows no grove"));
         }
         tour.settle();
         return Outcome::Reached;
       }},
      {QStringLiteral("community-grove"),
       [](Tour& tour) {
         const auto tab = communityTab(tour, false);
         if (!tab.root) return Outcome::Skipped;
         if (!openFirstGrove(tour, tab, true)) return Outcome::Failed;
         tour.settle();
         return Outcome::Reached;
       }},
      {QStringLiteral("community-search"),
       [](Tour& tour) {
         const auto grove = communityTab(tour, false).top<OMGroveViewController>();
         if (!grove) return Outcome::Skipped;
         // The first touch takes the plant guide away.
         if (tour.find<ui::SpotlightOverlay>()) tour.tapAt({20, 400});
         tour.settle(0.5);
         const auto& list = grove->tableView1();
         list->setContentOffset({0, OMMainViewController::kTopOffset}, false);
         tour.settle(0.5);
         const auto& bar = grove->search()->searchController()->searchBar();
         tour.tap(bar);
         tour.settle(0.5);
         if (!tour.type(QStringLiteral("的"))) return tour.fail(QStringLiteral("the search bar took no text"));
         // The keyboard's search key.
         grove->search()->searchBarSearchButtonClicked(*bar);
         if (!tour.waitFor([&] { return !grove->search()->groveSearchDataSource()->treeModels().empty(); })) {
           return tour.fail(QStringLiteral("the search found nothing"));
         }
         tour.settle();
         return Outcome::Reached;
       }},
      {QStringLiteral("community-rank"),
       [](Tour& tour) {
         const auto tab = communityTab(tour, false);
         const auto& nav = tab.nav;
         const auto grove = tab.top<OMGroveViewController>();
         if (!grove) return Outcome::Skipped;
         grove->search()->searchController()->setActive(false, false);
         tour.settle(0.5);
         const auto profile =
             std::dynamic_pointer_cast<OMGroveProfileCell>(grove->tableView1()->cellForRowAtIndexPath({0, 0}));
         if (!profile) return tour.fail(QStringLiteral("the grove's profile row is not on screen"));
         profile->rankBtnClicked();
         std::shared_ptr<OMRankListViewController> rank;
         if (!tour.waitFor([&] {
               rank = std::dynamic_pointer_cast<OMRankListViewController>(nav->topViewController());
               return rank && !rank->rankInfos().empty();
             })) {
           return tour.fail(QStringLiteral("the rank list did not open with its rows"));
         }
         tour.settle();
         waitForPictures(tour);
         return Outcome::Reached;
       }},
      // The community user's own pages: the notification centre and the profile from the tab root's bar, then
      // planting from a grove's plant button (with a title typed), each closed again.
      {QStringLiteral("community-notifications"),
       [](Tour& tour) {
         if (tabStop(tour, 1) == Outcome::Failed) return Outcome::Failed;
         const auto tab = communityTab(tour, true);
         const auto& nav = tab.nav;
         const auto& root = tab.root;
         if (!root) return Outcome::Skipped;
         OMUserInfo::refreshInfoFromNetWork();
         if (!tour.waitFor([] { return OMUserInfo::shareInfo()->isValidity(); })) {
           return tour.fail(QStringLiteral("the demo partner has no community user"));
         }
         // The community's messages are fetched once its user is known: the demo's replies reach the store.
         const auto messages = KRMessageCenter::shareCenter();
         messages->fetchOMMessages();
         (void)tour.waitFor([&] { return messages->getOMMessageCount() > 0 && !messages->isFetchingOMMessages(); }, 5);
         root->messageCenterClicked();
         if (!tour.waitFor([&] {
               return std::dynamic_pointer_cast<OMNotificationCenterViewController>(nav->topViewController()) !=
                      nullptr;
             })) {
           return tour.fail(QStringLiteral("the message button did not open the notification centre"));
         }
         tour.settle();
         waitForPictures(tour);
         return Outcome::Reached;
       }},
      // A reply in the notification centre opens its bud, ready to answer it.
      {QStringLiteral("community-bud"),
       [](Tour& tour) {
         const auto tab = communityTab(tour, false);
         const auto centre = tab.top<OMNotificationCenterViewController>();
         if (!centre) return Outcome::Skipped;
         const auto& table = centre->tableView();
         if (table->numberOfSections() == 0 || table->numberOfRowsInSection(0) == 0) {
           return tour.fail(QStringLiteral("the notification centre lists no reply"));
         }
         tour.tap(table->cellForRowAtIndexPath({0, 0}));
         std::shared_ptr<OMBudViewController> bud;
         if (!tour.waitFor([&] {
               bud = tab.top<OMBudViewController>();
               return bud && bud->bud() && bud->budInfo();
             })) {
           return tour.fail(QStringLiteral("the reply did not open its bud"));
         }
         tour.settle();
         waitForPictures(tour);
         return Outcome::Reached;
       }},
      {QStringLiteral("community-profile"),
       [](Tour& tour) {
         const auto tab = communityTab(tour, true);
         const auto& nav = tab.nav;
         const auto& root = tab.root;
         if (!root) return Outcome::Skipped;
         root->coverUserClicked();
         std::shared_ptr<OMProfileViewController> profile;
         if (!tour.waitFor([&] {
               profile = std::dynamic_pointer_cast<OMProfileViewController>(nav->topViewController());
               return profile && OMUserInfo::shareInfo()->stats() != nullptr;
             })) {
           return tour.fail(QStringLiteral("the avatar button did not open the profile with its counts"));
         }
         tour.settle();
         return Outcome::Reached;
       }},
      {QStringLiteral("community-plant"),
       [](Tour& tour) {
         const auto tab = communityTab(tour, true);
         if (!tab.root) return Outcome::Skipped;
         const auto grove = openFirstGrove(tour, tab, false);
         if (!grove) return Outcome::Failed;
         tour.settle(0.5);
         if (tour.find<ui::SpotlightOverlay>()) tour.tapAt({20, 400});
         tour.settle(0.5);
         grove->plantTree();
         std::shared_ptr<OMCreateViewController> plant;
         if (!tour.waitFor([&] {
               const auto presented =
                   std::dynamic_pointer_cast<ui::NavigationController>(grove->presentedViewController());
               plant = presented ? std::dynamic_pointer_cast<OMCreateViewController>(presented->topViewController())
                                 : nullptr;
               return plant && plant->textField()->isFirstResponder();
             })) {
           return tour.fail(QStringLiteral("the plant button did not open planting with the title's keyboard"));
         }
         if (!tour.type(QStringLiteral("林中新种的一棵树"))) return tour.fail(QStringLiteral("the title took no text"));
         tour.settle();
         return Outcome::Reached;
       }},
      {QStringLiteral("community-back"),
       [](Tour& tour) {
         const auto tab = communityTab(tour, false);
         const auto& nav = tab.nav;
         const auto grove = tab.top<OMGroveViewController>();
         if (!grove) return Outcome::Skipped;
         grove->dismissViewControllerAnimated(false);
         (void)nav->popToRootViewControllerAnimated(false);
         tour.settle();
         return Outcome::Reached;
       }},
      // The community's conversation: a tree with its buds, opened by a finger from its grove, then a reply
      // being written in its bar.
      {QStringLiteral("community-tree"),
       [](Tour& tour) {
         // The album stays open on the feed's tab; the community tab is chosen without leaving it.
         const auto tabs = tabBarController(tour);
         if (!tabs) return tour.fail(QStringLiteral("the main interface is not shown"));
         tabs->setSelectedIndex(1);
         tour.settle();
         const auto tab = communityTab(tour, false);
         const auto& nav = tab.nav;
         if (!nav) return Outcome::Skipped;
         std::shared_ptr<OMGroveViewController> grove;
         for (const auto& screen : nav->viewControllers()) {
           if (auto g = std::dynamic_pointer_cast<OMGroveViewController>(screen)) grove = g;
         }
         if (grove) {
           (void)nav->popToViewController(grove, false);
           tour.settle();
         } else {
           // The tab was taken back to its root meanwhile: its first grove row opens the grove again.
           grove = openFirstGrove(tour, tab, true);
           if (!grove) return Outcome::Failed;
           tour.settle();
         }
         const auto& source = grove->groveNormalDataSource();
         const int bells = int(source->bellModels().size());
         int row = -1;
         for (std::size_t i = 0; i < source->treeModels().size(); ++i) {
           const auto tree = OMListSupport::treeOf(source->treeModels()[i]);
           if (tree && fnd::integerValueOf(tree->comments_count()) > 0) {
             row = 1 + bells + int(i);
             break;
           }
         }
         // Any tree will do when none of the grove's has buds yet.
         if (row < 0 && !source->treeModels().empty()) row = 1 + bells;
         if (row < 0) return tour.fail(QStringLiteral("the grove lists no tree"));
         const auto& list = grove->tableView1();
         list->scrollToRowAtIndexPath({row, 0}, ui::TableViewScrollPosition::Middle, false);
         tour.settle(0.5);
         tour.tap(list->cellForRowAtIndexPath({row, 0}));
         std::shared_ptr<OMTreeViewController> tree;
         if (!tour.waitFor([&] {
               tree = std::dynamic_pointer_cast<OMTreeViewController>(nav->topViewController());
               return tree && tree->treeLayoutInfo() != nullptr;
             })) {
           return tour.fail(QStringLiteral("the tree did not open"));
         }
         (void)tour.waitFor([&] { return !tree->budModels().empty(); }, 3);
         tour.settle(1.5);
         waitForPictures(tour);
         return Outcome::Reached;
       }},
      {QStringLiteral("community-reply"),
       [](Tour& tour) {
         const auto tree = communityTab(tour, false).top<OMTreeViewController>();
         if (!tree) return Outcome::Skipped;
         tour.tap(tree->inputToolbar()->textView());
         tour.settle(0.5);
         if (!tour.type(QStringLiteral("一起去看海吧"))) return tour.fail(QStringLiteral("the reply bar took no text"));
         tour.settle();
         return Outcome::Reached;
       }},
      // Links handed to the application: a grove's opens the grove with its trees, a tree's (the grove's tree
      // with pictures) opens the tree, and a web address opens the in-app browser.
      {QStringLiteral("link-grove"),
       [](Tour& tour) {
         return linkStop<OMGroveViewController>(
             tour, QStringLiteral("omeladao://open?block_id=3"),
             [](OMGroveViewController& grove) { return !grove.groveNormalDataSource()->treeModels().empty(); });
       }},
      {QStringLiteral("link-tree"),
       [](Tour& tour) {
         const auto grove = topScreen<OMGroveViewController>();
         if (!grove) return Outcome::Skipped;
         QString id;
         for (const auto& card : grove->groveNormalDataSource()->treeModels()) {
           const auto tree = OMListSupport::treeOf(card);
           if (tree && !tree->resource().empty() && id.isEmpty()) {
             id = NSString_Extension::decimalID(tree->id()).value_or(QString());
           }
         }
         if (id.isEmpty()) return tour.fail(QStringLiteral("the grove lists no tree with pictures"));
         return linkStop<OMTreeViewController>(
             tour, QStringLiteral("omeladao://open?post_id=") + id,
             [](OMTreeViewController& tree) { return tree.treeLayoutInfo() != nullptr; });
       }},
  };
}

}  // namespace tour
