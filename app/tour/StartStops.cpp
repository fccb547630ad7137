// The way in: the introduction, sign-up, sign-in and the main interface's tabs.

#include "app/tour/TourSteps.h"

#include "Classes/Model/KRUserInfo.h"
#include "Classes/account/KRAccountInfoViewController.h"
#include "Classes/account/KRLoginViewController.h"
#include "Classes/account/KRRegisterDetailInfoViewController.h"
#include "Classes/account/KRRegisterInviteViewController.h"
#include "Classes/account/KRRegisterViewController.h"
#include "Classes/account/KRStartViewController.h"
#include "Classes/discover/KRWebViewController.h"
#include "Classes/shell/KRDrawerManager.h"
#include "Classes/shell/KRStartManager.h"
#include "Classes/shell/helpers/KRAppConfiguration.h"
#include "Libraries/KRAssetsPicker/KRAssetsPickerController.h"
#include "Libraries/KRAssetsPicker/KRAssetsViewController.h"
#include "Libraries/KRCamera/KRCameraSegueViewController.h"
#include "Platform/UI/Controllers/ActionSheet.h"
#include "Platform/UI/Controllers/AlertView.h"
#include "Platform/UI/Controllers/NavigationController.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QJsonObject>

namespace tour {

namespace {

// The screen on top: the start container's page while it is the root, else the top screen of the interface.
template <class T>
std::shared_ptr<T> topAs() {
  auto top = KRAppDelegate::topVC();
  const auto start = KRStartManager::shareManager();
  if (top && top == start->contentViewController()) {
    top = start->currentViewController();
    if (const auto nav = std::dynamic_pointer_cast<ui::NavigationController>(top)) top = nav->topViewController();
  }
  return std::dynamic_pointer_cast<T>(top);
}

// The start container's page of the class, whatever is presented over it.
template <class T>
std::shared_ptr<T> startPageAs() {
  auto page = KRStartManager::shareManager()->currentViewController();
  if (const auto nav = std::dynamic_pointer_cast<ui::NavigationController>(page)) page = nav->topViewController();
  return std::dynamic_pointer_cast<T>(page);
}

// Signed in, with the switch from the start screens finished.
bool mainInterfaceShown(const Tour& tour) {
  return tabBarController(tour) && KRStartManager::shareManager()->realViewControllers().empty();
}

}  // namespace

std::vector<Tour::Stop> startStops() {
  return {
      {QStringLiteral("intro"),
       [](Tour& tour) {
         // Only the first launch of a phone shows the intro.
         return tour.delegate()->intro() ? Outcome::Reached : Outcome::Skipped;
       }},
      {QStringLiteral("welcome"),
       [](Tour& tour) {
         if (const auto intro = tour.delegate()->intro()) {
           const auto bounds = tour.window()->bounds();
           const ui::Point right{bounds.size.width * 0.85, bounds.size.height / 2};
           const ui::Point left{bounds.size.width * 0.15, bounds.size.height / 2};
           for (int page = 1; page < static_cast<int>(intro->pages().size()); ++page) {
             tour.swipe(right, left);
             if (!tour.waitFor([&] { return intro->currentPageIndex() == page; })) {
               return tour.fail(QStringLiteral("the intro did not turn to page %1").arg(page + 1));
             }
           }
           const auto last = std::dynamic_pointer_cast<KRToturialView>(intro->pages().back());
           if (!last || !last->doneButton()) return tour.fail(QStringLiteral("the intro has no start button"));
           tour.settle(0.5);
           tour.tap(last->doneButton());
           if (!tour.waitFor([&] { return !tour.delegate()->intro(); })) {
             return tour.fail(QStringLiteral("the intro did not close"));
           }
         }
         if (mainInterfaceShown(tour)) return Outcome::Skipped;  // this phone is signed in already
         if (!tour.waitFor([] { return topAs<KRStartViewController>() != nullptr; })) {
           return tour.fail(QStringLiteral("the welcome page is not shown"));
         }
         tour.settle();
         return Outcome::Reached;
       }},
      {QStringLiteral("register"),
       [](Tour& tour) {
         const auto welcome = topAs<KRStartViewController>();
         if (!welcome)
           return mainInterfaceShown(tour) ? Outcome::Skipped : tour.fail(QStringLiteral("not on the welcome page"));
         tour.tap(welcome->registerButton());
         if (!tour.waitFor([] { return topAs<KRRegisterViewController>() != nullptr; })) {
           return tour.fail(QStringLiteral("the sign-up page is not shown"));
         }
         tour.settle();
         return Outcome::Reached;
       }},
      // The user agreement from the sign-up page's agreement line, in the browser with its own bar, and back.
      {QStringLiteral("sign-up-agreement"),
       [](Tour& tour) {
         const auto page = topAs<KRRegisterViewController>();
         if (!page) return Outcome::Skipped;
         tour.tap(page->protocolLabel());
         std::shared_ptr<KRWebViewController> agreement;
         if (!tour.waitFor([&] { return (agreement = topAs<KRWebViewController>()) != nullptr; })) {
           return tour.fail(QStringLiteral("the agreement line opened no browser"));
         }
         if (!waitForWebPage(tour, *agreement->webView()))
           return tour.fail(QStringLiteral("the agreement was not drawn"));
         tour.settle();
         return Outcome::Reached;
       }},
      {QStringLiteral("sign-up-agreement-back"),
       [](Tour& tour) {
         const auto agreement = topAs<KRWebViewController>();
         if (!agreement) return Outcome::Skipped;
         const auto nav = agreement->navigationController();
         if (!nav || nav->isNavigationBarHidden() || nav->navigationBar()->leftViews().empty()) {
           return tour.fail(QStringLiteral("the agreement has no way back"));
         }
         tour.tap(nav->navigationBar()->leftViews().front());
         if (!tour.waitFor([] {
               const auto page = topAs<KRRegisterViewController>();
               return page && !page->presentedViewController();
             })) {
           return tour.fail(QStringLiteral("the agreement did not go back to the sign-up page"));
         }
         tour.settle();
         return Outcome::Reached;
       }},
      // A newcomer first: a new account made on the sign-up pages opens the main interface under the partner
      // invitation; it signs out from the account page, and the demo partner signs in.
      {QStringLiteral("sign-up-details"),
       [](Tour& tour) {
         const auto page = topAs<KRRegisterViewController>();
         if (!page) return Outcome::Skipped;
         // Both phones of a couple run sign up in the same moment: the process tells their addresses apart.
         const QString email = QStringLiteral("newcomer%1.%2@korrin.example")
                                   .arg(static_cast<qint64>(QDateTime::currentMSecsSinceEpoch()))
                                   .arg(QCoreApplication::applicationPid());
         page->usernameField()->setText(QString());
         tour.tap(page->usernameField());
         if (!tour.type(email)) return tour.fail(QStringLiteral("the sign-up e-mail field took no typing"));
         tour.tap(page->passwordField());
         if (!tour.type(QStringLiteral("together2026")))
           return tour.fail(QStringLiteral("the password field took no typing"));
         tour.tap(page->nextButton());
         // The service finds the address free, and the page asks whether address and password are right.
         if (!tour.waitFor([] { return !ui::AlertView::visibleAlerts().empty(); }, 30)) {
           return tour.fail(QStringLiteral("the sign-up page did not ask to confirm the address"));
         }
         const auto confirm = ui::AlertView::visibleAlerts().back();
         confirm->dismissWithClickedButtonIndex(confirm->firstOtherButtonIndex(), false);
         if (!tour.waitFor([] { return topAs<KRRegisterDetailInfoViewController>() != nullptr; }, 30)) {
           return tour.fail(QStringLiteral("the sign-up page did not lead to its details"));
         }
         tour.settle();
         return Outcome::Reached;
       }},
      // The sign-up's avatar from the phone's album: the picker in its square-crop mode, then the details page
      // with the cropped photo.
      {QStringLiteral("sign-up-avatar-picker"),
       [](Tour& tour) {
         const auto details = topAs<KRRegisterDetailInfoViewController>();
         if (!details) return Outcome::Skipped;
         tour.tap(details->headButton());
         if (!tour.waitFor([] { return !ui::ActionSheet::visibleSheets().empty(); })) {
           return tour.fail(QStringLiteral("the avatar button offered no choice"));
         }
         const auto sheet = ui::ActionSheet::visibleSheets().back();
         int album = -1;
         for (int i = 0; i < sheet->numberOfButtons(); ++i) {
           if (sheet->buttonTitleAtIndex(i) == QStringLiteral("图库")) album = i;
         }
         if (album < 0) return tour.fail(QStringLiteral("the avatar choice has no \"图库\""));
         sheet->dismissWithClickedButtonIndex(album);
         std::shared_ptr<KRAssetsPickerController> picker;
         if (!tour.waitFor([&] {
               picker = std::dynamic_pointer_cast<KRAssetsPickerController>(details->presentedViewController());
               const auto grid = picker ? picker->assetsViewController() : nullptr;
               return grid && grid->collectionView()->numberOfItemsInSection(0) > 1;
             })) {
           return tour.fail(QStringLiteral("\"图库\" did not open the album picker with the phone's photos"));
         }
         tour.settle();
         return Outcome::Reached;
       }},
      {QStringLiteral("sign-up-avatar"),
       [](Tour& tour) {
         const auto details = startPageAs<KRRegisterDetailInfoViewController>();
         const auto picker =
             details ? std::dynamic_pointer_cast<KRAssetsPickerController>(details->presentedViewController())
                     : nullptr;
         if (!picker) return Outcome::Skipped;
         // The newest photo, behind the grid's camera item, then the crop screen's "use".
         tour.tap(picker->assetsViewController()->collectionView()->cellForItemAtIndexPath(
             ui::IndexPath::indexPathForItem(1, 0)));
         std::shared_ptr<KRCameraSegueViewController> crop;
         if (!tour.waitFor([&] {
               const auto nav = std::dynamic_pointer_cast<ui::NavigationController>(picker->presentedViewController());
               crop = nav && !nav->viewControllers().empty()
                          ? std::dynamic_pointer_cast<KRCameraSegueViewController>(nav->viewControllers().front())
                          : nullptr;
               return crop != nullptr;
             })) {
           return tour.fail(QStringLiteral("the photo did not open the crop screen"));
         }
         tour.settle(0.5);
         tour.tap(crop->useButton());
         if (!tour.waitFor([&] { return details->hasSetHead() && !details->presentedViewController(); })) {
           return tour.fail(QStringLiteral("the cropped photo did not become the avatar"));
         }
         tour.settle();
         return Outcome::Reached;
       }},
      {QStringLiteral("invite"),
       [](Tour& tour) {
         const auto details = topAs<KRRegisterDetailInfoViewController>();
         if (!details) return Outcome::Skipped;
         tour.tap(details->girlButton());
         tour.tap(details->nextButton());
         std::shared_ptr<KRRegisterInviteViewController> invite;
         if (!tour.waitFor(
                 [&] {
                   const auto main = tabBarController(tour);
                   if (!main || !mainInterfaceShown(tour)) return false;
                   for (const auto& child : main->childViewControllers()) {
                     if ((invite = std::dynamic_pointer_cast<KRRegisterInviteViewController>(child))) return true;
                   }
                   return false;
                 },
                 60)) {
           return tour.fail(QStringLiteral("the sign-up did not end on the main interface with the invitation"));
         }
         tour.settle(1.5);
         return Outcome::Reached;
       }},
      {QStringLiteral("settings-account"),
       [](Tour& tour) {
         // The invitation steps aside first, by its skip button.
         const auto main = tabBarController(tour);
         for (const auto& child : main ? main->childViewControllers() : std::vector<ui::ViewController::Ptr>{}) {
           const auto overlay = std::dynamic_pointer_cast<KRRegisterInviteViewController>(child);
           if (!overlay) continue;
           tour.tap(overlay->skipButton());
           if (!tour.waitFor([&] { return overlay->parentViewController() == nullptr; })) {
             return tour.fail(QStringLiteral("the invitation's skip button did not close it"));
           }
           tour.settle();
         }
         return settingsStop<KRAccountInfoViewController>(tour, 0, 0);
       }},
      {QStringLiteral("signed-out"),
       [](Tour& tour) {
         const auto& tabs = KRDrawerManager::shareManager()->viewControllers();
         const auto nav = tabs.size() > 3 ? std::dynamic_pointer_cast<ui::NavigationController>(tabs[3]) : nullptr;
         const auto account =
             nav ? std::dynamic_pointer_cast<KRAccountInfoViewController>(nav->topViewController()) : nullptr;
         if (!account) return Outcome::Skipped;
         const auto& table = account->tableView();
         const int last = table->numberOfSections() - 1;
         table->scrollToRowAtIndexPath({0, last}, ui::TableViewScrollPosition::Middle, false);
         tour.settle();
         tour.tap(table->cellForRowAtIndexPath({0, last}));
         if (!tour.waitFor([] { return !ui::AlertView::visibleAlerts().empty(); })) {
           return tour.fail(QStringLiteral("the log-out row asked nothing"));
         }
         const auto alert = ui::AlertView::visibleAlerts().back();
         alert->dismissWithClickedButtonIndex(alert->firstOtherButtonIndex(), false);
         if (!tour.waitFor([] { return topAs<KRLoginViewController>() != nullptr; }, 30)) {
           return tour.fail(QStringLiteral("the log-out did not end on the log-in page"));
         }
         tour.settle(1.5);
         return Outcome::Reached;
       }},
      {QStringLiteral("login"),
       [](Tour& tour) {
         if (mainInterfaceShown(tour)) return Outcome::Skipped;
         if (const auto signUp = topAs<KRRegisterViewController>()) {
           tour.tap(signUp->backButton());
           if (!tour.waitFor([] { return topAs<KRStartViewController>() != nullptr; })) {
             return tour.fail(QStringLiteral("the sign-up page did not lead back to the welcome page"));
           }
           tour.settle();
         }
         if (const auto welcome = topAs<KRStartViewController>()) tour.tap(welcome->loginButton());
         if (!tour.waitFor([] { return topAs<KRLoginViewController>() != nullptr; })) {
           return tour.fail(QStringLiteral("the log-in page is not shown"));
         }
         tour.settle();
         const QJsonObject demo = KRAppConfiguration::all().value(QStringLiteral("demo")).toObject();
         const QString email = demo.value(QStringLiteral("email")).toString();
         const QString password = demo.value(QStringLiteral("password")).toString();
         if (email.isEmpty() || password.isEmpty()) {
           return tour.fail(QStringLiteral("the configuration names no demo sign-in (section \"demo\")"));
         }
         const auto page = topAs<KRLoginViewController>();
         page->usernameField()->setText(QString());
         tour.tap(page->usernameField());
         if (!tour.type(email)) return tour.fail(QStringLiteral("the e-mail field took no typing"));
         tour.tap(page->passwordField());
         if (!tour.type(password)) return tour.fail(QStringLiteral("the password field took no typing"));
         tour.settle();
         return Outcome::Reached;
       }},
      {QStringLiteral("main"),
       [](Tour& tour) {
         if (const auto page = topAs<KRLoginViewController>()) {
           const int gender = KRAppConfiguration::all()
                                  .value(QStringLiteral("demo"))
                                  .toObject()
                                  .value(QStringLiteral("gender"))
                                  .toInt(1);
           tour.tap(gender == 2 ? page->girlButton() : page->boyButton());
         }
         if (!tour.waitFor([&] { return mainInterfaceShown(tour); })) {
           return tour.fail(QStringLiteral("the sign-in did not reach the main interface"));
         }
         // The couple's profile comes a moment after the sign-in: the cover counts their days from it.
         (void)tour.waitFor(
             [] {
               const auto lover = KRUserInfo::shareInfo()->lover();
               return lover && !lover->fell_in_love_date().toString().isEmpty();
             },
             20);
         tour.settle(1.5);
         waitForPictures(tour);
         return Outcome::Reached;
       }},
      {QStringLiteral("tab-feed"), [](Tour& tour) { return tabStop(tour, 0); }},
      {QStringLiteral("tab-community"),
       [](Tour& tour) {
         // The groves' banners come from the cloud store.
         const Outcome reached = tabStop(tour, 1);
         if (reached == Outcome::Reached) waitForPictures(tour);
         return reached;
       }},
      {QStringLiteral("tab-discover"), [](Tour& tour) { return tabStop(tour, 2); }},
      {QStringLiteral("tab-settings"), [](Tour& tour) { return tabStop(tour, 3); }},
  };
}

}  // namespace tour
