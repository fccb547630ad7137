// The discover tab and the pages it opens: the mall, the message centre, the companion, notices, web links.

#include "app/tour/TourSteps.h"

#include "Classes/discover/KRDiscoverViewController.h"
#include "Classes/discover/KRMessageCenterViewController.h"
#include "Classes/discover/KRSunshineBoyViewController.h"
#include "Classes/discover/KRWebPageScreens.h"
#include "Classes/discover/KRWebViewController.h"
#include "Classes/notes/KRFeedViewController.h"
#include "Classes/shell/KRDrawerManager.h"
#include "Classes/shell/helpers/KRAppConfiguration.h"
#include "Classes/shell/services/Tools.h"
#include "Platform/Foundation/Application.h"
#include "Platform/UI/Controllers/AlertView.h"
#include "Platform/UI/Controllers/NavigationController.h"
#include "Platform/UI/Widgets/PullToRefreshView.h"

namespace tour {

std::vector<Tour::Stop> discoverStops() {
  return {
      // The mall page in the in-app browser, on the discover tab's stack, once the engine drew it.
      {QStringLiteral("mall"),
       [](Tour& tour) {
         if (tabStop(tour, 2) == Outcome::Failed) return Outcome::Failed;
         const auto drawer = KRDrawerManager::shareManager();
         const auto nav = drawer->viewControllers().size() > 2
                              ? std::dynamic_pointer_cast<ui::NavigationController>(drawer->viewControllers()[2])
                              : nullptr;
         if (!nav || !ui::hasWebEngine()) return Outcome::Skipped;
         const auto mall = std::make_shared<KRBookViewController>();
         nav->pushViewController(mall, false);
         if (!tour.waitFor(
                 [&] {
                   return !mall->webView()->isLoading() && mall->webView()->frameCount() > 0 &&
                          mall->title() == QStringLiteral("晴川商城");
                 },
                 30)) {
           return tour.fail(QStringLiteral("the mall page was not drawn"));
         }
         if (!waitForWebPictures(tour, *mall->webView())) {
           return tour.fail(QStringLiteral("the mall page's product picture was not drawn"));
         }
         return Outcome::Reached;
       }},
      {QStringLiteral("link-web"),
       [](Tour& tour) {
         const QString host = KRAppConfiguration::string(QStringLiteral("settings"), QStringLiteral("web_host"));
         if (host.isEmpty()) return Outcome::Skipped;
         if (!Tools::jumpToURL(fnd::URL::URLWithString(QStringLiteral("http://%1/qa.html").arg(host)))) {
           return tour.fail(QStringLiteral("the web link was not taken"));
         }
         std::shared_ptr<KRWebViewController> page;
         if (!tour.waitFor([&] { return (page = topScreen<KRWebViewController>()) != nullptr; })) {
           return tour.fail(QStringLiteral("the web link did not open the in-app browser"));
         }
         if (!waitForWebPage(tour, *page->webView())) return tour.fail(QStringLiteral("the linked page was not drawn"));
         tour.settle();
         return Outcome::Reached;
       }},
      // The notification centre from the feed's message button, then the daily companion page from the discover
      // tab's row, each once its request has answered.
      {QStringLiteral("message-centre"),
       [](Tour& tour) {
         if (backToMain(tour) == Outcome::Failed || tabStop(tour, 0) == Outcome::Failed) return Outcome::Failed;
         const auto nav = feedNav();
         if (!nav) return Outcome::Skipped;
         (void)nav->popToRootViewControllerAnimated(false);
         tour.settle();
         // A touch on the message button, which the bar lays out again once the album has been popped.
         const auto feed = std::dynamic_pointer_cast<KRFeedViewController>(nav->topViewController());
         if (!feed) return Outcome::Skipped;
         const auto& item = feed->messageItem();
         if (!item || !item->customView()) return tour.fail(QStringLiteral("the feed's bar shows no message button"));
         tour.tap(item->customView());
         if (!tour.waitFor([&] {
               const auto centre = std::dynamic_pointer_cast<KRMessageCenterViewController>(nav->topViewController());
               const auto pull = centre ? ui::PullToRefreshView::pullToRefreshViewOf(*centre->tableView()) : nullptr;
               return pull && !pull->isRefreshing();
             })) {
           const bool shown =
               std::dynamic_pointer_cast<KRMessageCenterViewController>(nav->topViewController()) != nullptr;
           return tour.fail(shown ? QStringLiteral("the notification centre's first pull did not end")
                                  : QStringLiteral("the message button did not open the notification centre"));
         }
         tour.settle();
         return Outcome::Reached;
       }},
      {QStringLiteral("discover-companion"),
       [](Tour& tour) {
         if (tabStop(tour, 2) == Outcome::Failed) return Outcome::Failed;
         const auto& tabs = KRDrawerManager::shareManager()->viewControllers();
         const auto nav = tabs.size() > 2 ? std::dynamic_pointer_cast<ui::NavigationController>(tabs[2]) : nullptr;
         if (!nav) return Outcome::Skipped;
         (void)nav->popToRootViewControllerAnimated(false);
         tour.settle();
         const auto discover = std::dynamic_pointer_cast<KRDiscoverViewController>(nav->topViewController());
         const auto row = discover ? discover->tableView()->cellForRowAtIndexPath({1, 0}) : nullptr;
         if (!row) return Outcome::Skipped;
         tour.tap(row);
         if (!tour.waitFor([&] {
               const auto page = std::dynamic_pointer_cast<KRSunshineBoyViewController>(nav->topViewController());
               return page && page->loadEnded() && page->weather();
             })) {
           return tour.fail(QStringLiteral("the companion row did not open the page with its weather"));
         }
         tour.settle(1.5);
         // The films' posters.
         waitForPictures(tour);
         return Outcome::Reached;
       }},
      // A system notice that the push service delivers while the application is open: its alert, then the page
      // its "去看看" opens a second later.
      {QStringLiteral("notice"),
       [](Tour& tour) {
         if (backToMain(tour) == Outcome::Failed || tabStop(tour, 0) == Outcome::Failed) return Outcome::Failed;
         const QString host = KRAppConfiguration::string(QStringLiteral("settings"), QStringLiteral("web_host"));
         if (host.isEmpty()) return Outcome::Skipped;
         fnd::Application::sharedApplication()->receiveRemoteNotification(
             {{QStringLiteral("t"), 10},
              {QStringLiteral("c"), QStringLiteral("今晚十点到十一点系统维护,期间可能无法发送纪念")},
              {QStringLiteral("url"), QStringLiteral("http://%1/qa.html").arg(host)}});
         if (!tour.waitFor([] { return !ui::AlertView::visibleAlerts().empty(); })) {
           return tour.fail(QStringLiteral("the notice showed no alert"));
         }
         tour.settle();
         return Outcome::Reached;
       }},
      {QStringLiteral("notice-page"),
       [](Tour& tour) {
         const auto alerts = ui::AlertView::visibleAlerts();
         if (alerts.empty()) return Outcome::Skipped;
         std::shared_ptr<ui::Button> look;
         std::vector<ui::View::Ptr> views{alerts.back()};
         while (!views.empty() && !look) {
           const auto view = views.back();
           views.pop_back();
           if (const auto button = std::dynamic_pointer_cast<ui::Button>(view);
               button && button->titleForState(ui::ControlStateNormal) == QStringLiteral("去看看")) {
             look = button;
           }
           for (const auto& sub : view->subviews()) views.push_back(sub);
         }
         if (!look) return tour.fail(QStringLiteral("the notice has no \"去看看\""));
         tour.tap(look);
         const auto nav = feedNav();
         if (!tour.waitFor(
                 [&] { return nav && std::dynamic_pointer_cast<KRWebViewController>(nav->topViewController()); })) {
           return tour.fail(QStringLiteral("\"去看看\" did not open the notice's page"));
         }
         const auto page = std::dynamic_pointer_cast<KRWebViewController>(nav->topViewController());
         if (ui::hasWebEngine()) {
           (void)tour.waitFor([&] { return !page->webView()->isLoading() && page->webView()->frameCount() > 0; }, 30);
         }
         tour.settle();
         return Outcome::Reached;
       }},
  };
}

}  // namespace tour
