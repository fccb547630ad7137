#pragma once

// A signed-in couple on the couple stand-in, its store in the test's sandbox, the tab interface in the window,
// and a message centre whose analytics, links and refresh notifications are written down in one ordered list;
// what the routing put on screen (a pushed page, a presented chat or composer, an alert) is read off the window.

#include "tests/Classes/AppEnvironmentForTests.h"
#include "Classes/DB/KRStoreEngine.h"
#include "Classes/Http/KRApiError.h"
#include "Classes/Http/KRHttpClient.h"
#include "Classes/Model/KRRestLover.h"
#include "Classes/Model/KRRestUser.h"
#include "Classes/Model/KRUserInfo.h"
#include "Classes/chat/KRChatManager.h"
#include "Classes/chat/KRChatViewController.h"
#include "Classes/discover/KRMessageCenter.h"
#include "Classes/discover/KRSunshineBoyViewController.h"
#include "Classes/discover/KRWebPageScreens.h"
#include "Classes/notes/KRCreateNoteViewController.h"
#include "Classes/notes/KRNoteDetailViewController.h"
#include "Classes/shell/KRDrawerManager.h"
#include "Classes/shell/helpers/KRRefreshNames.h"
#include "Classes/shell/helpers/NSNotification+KRNotification.h"
#include "Classes/shell/services/Tools.h"
#include "Classes/shell/widgets/KRSkinViewController.h"
#include "Libraries/KRTabBarController/KRTabBarController.h"
#include "Libraries/KRTabBarController/KRTabBarItem.h"
#include "Libraries/KRTabBarController/UIViewController+KRTabBarControllerItem.h"
#include "Platform/Foundation/Application.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/PendingWork.h"
#include "Platform/Foundation/SystemSound.h"
#include "Platform/UI/Controllers/AlertView.h"
#include "Platform/UI/Controllers/NavigationController.h"
#include "Platform/UI/Input/TextView.h"
#include "tests/standin/StandinTestSupport.h"
#include "tests/support/AnalyticsLog.h"
#include "tests/support/UIDriver.h"

#include <atomic>

class DiscoverFixture : public korrintest::UITestCase {
 protected:
  // The tabs' own pages are not what these tests are about: plain roots keep their loading out of the way, and
  // the screens the routing opens over them are the program's.
  class TabRoot final : public KRFirstViewController {};

  void SetUp() override {
    UITestCase::SetUp();
    standin_ = &standin_test::coupleStandin();
    KRHttpClient::client_API()->registerErrorHandler(KRApiError::handlerClass());
    static std::atomic<int> serial{0};
    couple_ = standin_->seedCouple(QStringLiteral("discover%1@korrin.test").arg(++serial), standin_test::md5("pw"));
    signIn();
    analytics_.start();
    analytics_.onEvent([this](const QString& name, const QString& label) {
      if (name == QLatin1String("4_push_receive")) {
        events_ << QStringLiteral("label:") + label;
      }
    });
    // The pages a notice's link asks for are recorded, not opened (the wiring tests open them).
    linkScreens_.heard = [this](const KRLinkTarget& t) { events_ << QStringLiteral("open:") + t.url.toString(); };
    for (const QString& name : {kKRRefreshFeedNotification, kKRRefreshNoteDetailNotification}) {
      fnd::NotificationCenter::defaultCenter().addObserver(name, [this](const fnd::Notification& n) {
        const auto op = NSNotification_KRNotification::operation(n);
        const auto type = NSNotification_KRNotification::type(n);
        events_ << QStringLiteral("post:%1:%2:%3")
                       .arg(n.name() == kKRRefreshFeedNotification ? QStringLiteral("feed") : QStringLiteral("detail"))
                       .arg(op ? QString::number(*op) : QStringLiteral("-"))
                       .arg(type ? QString::number(*type) : QStringLiteral("-"));
      });
    }
    KRMessageCenter::resetSharedCenterForTests();
    center_ = KRMessageCenter::shareCenter();
    drawer_ = KRDrawerManager::shareManager();
    drawer_->setRealViewControllers({std::make_shared<TabRoot>(), std::make_shared<TabRoot>(),
                                     std::make_shared<TabRoot>(), std::make_shared<TabRoot>()});
    menu_ = drawer_->menuViewController();
    // Laid out without moving the clock: the tests' times start at the fixed now.
    window()->setRootViewController(menu_);
    drainMainQueue();
    window()->layoutIfNeeded();
    shownBefore_ = snapshot();
  }

  void TearDown() override {
    clearScreen();
    window()->setRootViewController(nullptr);
    menu_.reset();
    drawer_->reset();
    KRChatManager::resetSharedInstanceForTests();
    center_.reset();
    KRMessageCenter::resetSharedCenterForTests();
    if (auto engine = KRStoreEngine::shareInstance()) {
      engine->closeDB();
    }
    auto info = KRUserInfo::shareInfo();
    info->setAccess_token(QString());
    info->setMe(nullptr);
    info->setOther(nullptr);
    info->setLover(nullptr);
    info->setPasscode(QString());
    UITestCase::TearDown();
  }

  void signIn() {
    auto info = KRUserInfo::shareInfo();
    const auto tokens = standin_->issueTokens(couple_.maleId);
    info->setMe(std::make_shared<KRRestUser>(QJsonObject{{"id", couple_.maleId}, {"gender", 1}}));
    info->setOther(std::make_shared<KRRestUser>(QJsonObject{{"id", couple_.femaleId}, {"gender", 2}}));
    info->setLover(std::make_shared<KRRestLover>(QJsonObject{{"id", couple_.loversId}}));
    info->setAccess_token(tokens.accessToken);
    info->setRefresh_token(tokens.refreshToken);
    info->setSessionStatus(KRSessionStatus::SignedIn);
  }

  // The selected tab's stack.
  [[nodiscard]] std::shared_ptr<ui::NavigationController> selectedNav() const {
    return std::dynamic_pointer_cast<ui::NavigationController>(drawer_->currentViewController());
  }
  // The screen presented over the interface, the top of the chain.
  [[nodiscard]] ui::ViewController::Ptr presented() const {
    ui::ViewController::Ptr top = menu_->presentedViewController();
    while (top && top->presentedViewController()) top = top->presentedViewController();
    return top;
  }

  struct Shown {
    std::size_t depth = 0;
    ui::ViewController::Ptr presented;
    std::size_t alerts = 0;
  };
  [[nodiscard]] Shown snapshot() const {
    return {selectedNav()->viewControllers().size(), presented(), ui::AlertView::visibleAlerts().size()};
  }

  // What came on screen since the last clearScreen(): pages pushed on the selected tab ("detail:<note id>",
  // "companion", "mall"), a screen presented over the interface ("chat", "composer:<text>"), a notice's alert
  // ("notice:<text>:link" with its second button, else ":plain").
  [[nodiscard]] QStringList shown() const {
    QStringList out;
    const auto stack = selectedNav()->viewControllers();
    for (std::size_t i = shownBefore_.depth; i < stack.size(); ++i) {
      const auto& page = stack[i];
      if (const auto detail = std::dynamic_pointer_cast<KRNoteDetailViewController>(page)) {
        out << QStringLiteral("detail:") + detail->note_id().toVariant().toString();
      } else if (std::dynamic_pointer_cast<KRSunshineBoyViewController>(page)) {
        out << QStringLiteral("companion");
      } else if (std::dynamic_pointer_cast<KRBookViewController>(page)) {
        out << QStringLiteral("mall");
      } else {
        out << QStringLiteral("page");
      }
    }
    if (const auto over = presented(); over && over != shownBefore_.presented) {
      const auto nav = std::dynamic_pointer_cast<ui::NavigationController>(over);
      const auto root = nav && !nav->viewControllers().empty() ? nav->viewControllers().front() : over;
      if (std::dynamic_pointer_cast<KRChatViewController>(root)) {
        out << QStringLiteral("chat");
      } else if (const auto composer = std::dynamic_pointer_cast<KRCreateNoteViewController>(root)) {
        out << QStringLiteral("composer:") + composer->textView()->text();
      } else {
        out << QStringLiteral("presented");
      }
    }
    const auto alerts = ui::AlertView::visibleAlerts();
    for (std::size_t i = shownBefore_.alerts; i < alerts.size(); ++i) {
      const auto& alert = alerts[i];
      const bool withLink = alert->numberOfButtons() == 2 && alert->buttonTitleAtIndex(1) == QStringLiteral("去看看");
      out << QStringLiteral("%1:%2:%3")
                 .arg(alert->title() == QStringLiteral("通知") ? QStringLiteral("notice") : alert->title(),
                      alert->message(), withLink ? QStringLiteral("link") : QStringLiteral("plain"));
    }
    return out;
  }

  // Back to the bare interface: alerts closed, presented screens gone, the selected tab at its root.
  void clearScreen() {
    // A screen a case opened may still be asking the service (the composer its tips): its answer lands before
    // the screen goes, or the half-finished exchange outlives the test.
    waitUntil([] { return fnd::PendingWork::count() == 0; }, 10);
    for (const auto& alert : ui::AlertView::visibleAlerts()) alert->removeFromSuperview();
    while (const auto over = menu_->presentedViewController()) {
      over->dismissViewControllerAnimated(false);
      advance(0.5);
      if (menu_->presentedViewController() == over) break;
    }
    if (const auto nav = selectedNav(); nav && nav->viewControllers().size() > 1) {
      nav->popToRootViewControllerAnimated(false);
      advance(0.5);
    }
    shownBefore_ = snapshot();
  }

  // A page on the selected tab, as the user left it before the payload came; it counts as seen.
  void showPage(const ui::ViewController::Ptr& page) {
    selectedNav()->pushViewController(page, false);
    advance(1);
    shownBefore_ = snapshot();
  }

  // The chat presented over the interface, as its centre item opens it; it counts as seen.
  void showChat() {
    KRChatManager::shareInstance()->showChatVC();
    advance(1);
    shownBefore_ = snapshot();
  }

  // The badge the selected tab bar shows for a tab.
  [[nodiscard]] QString tabBadge(int tab) const {
    const auto item = UIViewController_KRTabBarControllerItem::rdv_tabBarItem(*drawer_->realViewControllers().at(tab));
    return item ? item->badgeValue() : QString();
  }
  void markTabBadge(int tab, const QString& mark) const {
    if (const auto item =
            UIViewController_KRTabBarControllerItem::rdv_tabBarItem(*drawer_->realViewControllers().at(tab))) {
      item->setBadgeValue(mark);
    }
  }

  static std::shared_ptr<KRStoreEngine> store() { return KRStoreEngine::shareInstance(); }

  standin::CoupleService* standin_ = nullptr;
  standin::CoupleService::Couple couple_;
  std::shared_ptr<KRMessageCenter> center_;
  std::shared_ptr<KRDrawerManager> drawer_;
  KRTabBarController::Ptr menu_;
  Shown shownBefore_;
  QStringList events_;
  korrintest::AnalyticsLog analytics_;
  korrintest::LinkScreensRecorder linkScreens_;
  AppEnvironment::Installed linkScreensInstalled_{linkScreens_};
};
