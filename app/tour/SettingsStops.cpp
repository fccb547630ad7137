// The settings tab and its pages, the show-off page and the lock.

#include "app/tour/TourSteps.h"

#include "Classes/discover/KRWebPageScreens.h"
#include "Classes/notes/KRCoverView.h"
#include "Classes/notes/KRFeedViewController.h"
#include "Classes/settings/KRAboutViewController.h"
#include "Classes/settings/KRFeedBackViewController.h"
#include "Classes/settings/KRIndividuationViewController.h"
#include "Classes/settings/KRProfileViewController.h"
#include "Classes/settings/KRShowOffViewController.h"
#include "Classes/shell/KRDrawerManager.h"
#include "Libraries/KRPasscode/KRPasscodeViewController.h"
#include "Platform/UI/Controllers/NavigationController.h"

namespace tour {

std::vector<Tour::Stop> settingsStops() {
  return {
      {QStringLiteral("settings-personalisation"),
       [](Tour& tour) { return settingsStop<KRIndividuationViewController>(tour, 0, 2); }},
      {QStringLiteral("settings-profile"),
       [](Tour& tour) { return settingsStop<KRProfileViewController>(tour, 0, 1); }},
      {QStringLiteral("settings-feedback"),
       [](Tour& tour) { return settingsStop<KRFeedBackViewController>(tour, 1, 1); }},
      {QStringLiteral("settings-about"), [](Tour& tour) { return settingsStop<KRAboutViewController>(tour, 2, 1); }},
      // The help row: the service's help page in the in-app browser, titled "使用帮助".
      {QStringLiteral("settings-help"),
       [](Tour& tour) {
         const auto outcome = settingsStop<KRQuestionViewController>(tour, 1, 0);
         if (outcome != Outcome::Reached) return outcome;
         const auto& tabs = KRDrawerManager::shareManager()->viewControllers();
         const auto help = std::dynamic_pointer_cast<KRQuestionViewController>(
             std::dynamic_pointer_cast<ui::NavigationController>(tabs[3])->topViewController());
         if (!waitForWebPage(tour, *help->webView())) return tour.fail(QStringLiteral("the help page was not drawn"));
         tour.settle();
         return Outcome::Reached;
       }},
      {QStringLiteral("showoff"),
       [](Tour& tour) {
         // A tap on the feed cover's photo opens the show-off page. The settings page left open hides the tab
         // bar, so its tab goes back to its root first.
         const auto& tabs = KRDrawerManager::shareManager()->viewControllers();
         if (tabs.size() > 3) {
           if (const auto settings = std::dynamic_pointer_cast<ui::NavigationController>(tabs[3])) {
             settings->popToRootViewControllerAnimated(false);
             tour.settle();
           }
         }
         if (tabStop(tour, 0) == Outcome::Failed) return Outcome::Failed;
         const auto nav = tabs.empty() ? nullptr : std::dynamic_pointer_cast<ui::NavigationController>(tabs.front());
         if (!nav) return Outcome::Skipped;
         const auto feed = std::dynamic_pointer_cast<KRFeedViewController>(nav->topViewController());
         const auto cover = feed ? UIScrollView_KRScrollCover::coverView(*feed->tableView()) : nullptr;
         if (!cover) return Outcome::Skipped;
         feed->tableView()->setContentOffset({0, -feed->tableView()->contentInset().top}, false);
         tour.settle();
         const auto photo = cover->imageView();
         tour.tapAt(photo->convertPointToView(photo->bounds().center(), nullptr));
         std::shared_ptr<KRShowOffViewController> page;
         // Shown with the couple's statistics, so no request is left open when the tour ends.
         if (!tour.waitFor([&] {
               page = std::dynamic_pointer_cast<KRShowOffViewController>(nav->topViewController());
               return page && page->stats() != nullptr;
             })) {
           return tour.fail(QStringLiteral("the show-off page is not shown with its statistics"));
         }
         tour.settle(1.5);
         return Outcome::Reached;
       }},
      // The lock as the personalisation screen sets it: the first code typed halfway.
      {QStringLiteral("lock"),
       [](Tour& tour) {
         const auto drawer = KRDrawerManager::shareManager();
         const auto nav = drawer->viewControllers().size() > 2
                              ? std::dynamic_pointer_cast<ui::NavigationController>(drawer->viewControllers()[2])
                              : nullptr;
         if (!nav) return Outcome::Skipped;
         const auto lock = std::make_shared<KRPasscodeViewController>(KRPasscodeActionSet);
         nav->pushViewController(lock, false);
         tour.settle();
         (void)tour.type(QStringLiteral("12"));
         tour.settle();
         return lock->shownDots() == 2 ? Outcome::Reached : tour.fail(QStringLiteral("the lock took no digits"));
       }},
  };
}

}  // namespace tour
