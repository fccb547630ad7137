// The program's own wiring (app/AppSetup) over the main interface of a signed-in couple against the stand-ins:
// nothing it owns is left empty, and what pushes, notices and links open is what a person sees.
#include "tests/Classes/shell/MainInterfaceFixture.h"

#include "app/AppSetup.h"

#include "Classes/community/groves/OMGroveViewController.h"
#include "Classes/community/trees/OMBudViewController.h"
#include "Classes/community/trees/OMTreeViewController.h"
#include "Classes/discover/KRMessageCenter.h"
#include "Classes/discover/KRWebViewController.h"
#include "Classes/media/widgets/KRMoviePlayerViewController.h"
#include "Classes/notes/KRNoteDetailViewController.h"
#include "Classes/shell/KRAppDelegate.h"
#include "Classes/shell/services/Tools.h"
#include "Classes/shell/widgets/KRSkinViewController.h"

#include "Platform/Clients/Analytics/AnalyticsClient.h"
#include "Platform/Foundation/Application.h"
#include "Platform/Foundation/URL.h"
#include "Platform/UI/Controllers/AlertView.h"
#include "Platform/UI/Widgets/SpotlightOverlay.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <functional>

namespace {

const testing::Environment* const kServices = testing::AddGlobalTestEnvironment(new MainInterfaceServices);

class AppWiringTest : public MainInterface {
 protected:
  void SetUp() override {
    MainInterface::SetUp();
    (void)kServices;
    AppSetup::wire(delegate_);
  }
  void TearDown() override {
    for (auto top = menu_->presentedViewController(); top; top = menu_->presentedViewController()) {
      top->dismissViewControllerAnimated(false);
      settle();
    }
    for (const auto& alert : ui::AlertView::visibleAlerts()) alert->dismissWithClickedButtonIndex(0, false);
    fnd::Application::sharedApplication()->resetForTests();
    MainInterface::TearDown();
  }

  [[nodiscard]] std::shared_ptr<ui::NavigationController> feedTab() const {
    return std::dynamic_pointer_cast<ui::NavigationController>(drawer_->viewControllers().front());
  }

  std::shared_ptr<KRAppDelegate> delegate_ = std::make_shared<KRAppDelegate>();
};

TEST_F(AppWiringTest, ANoticeWhileOpenShowsItsAlertAndItsLinkOpensInTheInAppBrowser) {
  const QString page = QStringLiteral("http://%1/qa.html").arg(standin_->hostAndPort());
  delegate_->handleRemoteNotification({{"t", 10}, {"c", QStringLiteral("今晚维护")}, {"url", page}});
  settle();
  const auto alerts = ui::AlertView::visibleAlerts();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts.back()->title(), QStringLiteral("通知"));
  EXPECT_EQ(alerts.back()->message(), QStringLiteral("今晚维护"));
  ASSERT_TRUE(driver().tapAlertButton(QStringLiteral("去看看")));
  settle(0.5);
  EXPECT_EQ(feedTab()->topViewController(), feed_);
  settle(1);
  const auto browser = std::dynamic_pointer_cast<KRWebViewController>(feedTab()->topViewController());
  ASSERT_TRUE(browser);
  // The service's own page carries the account's token.
  EXPECT_TRUE(browser->url().startsWith(page + QStringLiteral("?access_token=")));

  // A notice without a link has the one button, which opens nothing.
  delegate_->handleRemoteNotification({{"t", 10}, {"c", QStringLiteral("你好")}});
  settle();
  ASSERT_EQ(ui::AlertView::visibleAlerts().size(), 1u);
  EXPECT_FALSE(driver().tapAlertButton(QStringLiteral("去看看")));
  EXPECT_TRUE(driver().tapAlertButton(QStringLiteral("确定")));
  settle(1.5);
  EXPECT_EQ(feedTab()->topViewController(), browser);
}

TEST_F(AppWiringTest, ACommentPushRefreshesTheOpenNoteDetailInsteadOfStackingAnother) {
  const auto detail = KRNoteDetailViewController::initWithNoteId(QJsonValue(3));
  feedTab()->pushViewController(detail, false);
  settle();
  int refreshes = 0;
  const auto observer = fnd::NotificationCenter::defaultCenter().addObserver(
      kKRRefreshNoteDetailNotification, [&refreshes](const fnd::Notification&) { ++refreshes; });
  // From outside (the application in the background) and while open.
  fnd::Application::sharedApplication()->enterBackground();
  delegate_->handleRemoteNotification({{"t", 2}, {"id", 7001}, {"nid", 3}});
  settle(2);
  fnd::Application::sharedApplication()->becomeActive();
  delegate_->handleRemoteNotification({{"t", 2}, {"id", 7002}, {"nid", 3}});
  settle(2);
  fnd::NotificationCenter::defaultCenter().removeObserver(observer);
  EXPECT_EQ(refreshes, 2);
  EXPECT_EQ(feedTab()->topViewController(), detail);
  EXPECT_EQ(feedTab()->viewControllers().size(), 2u);
}

TEST_F(AppWiringTest, ANotePushedFromOutsideOpensOnTheSelectedTabNotInsideAModal) {
  // A screen presented over the main interface (the composer, say) is not where a push's screen goes.
  const auto modal = ui::NavigationController::withRootViewController(std::make_shared<KRSecondViewController>());
  menu_->presentViewController(modal, false);
  settle();
  fnd::Application::sharedApplication()->enterBackground();
  delegate_->handleRemoteNotification({{"t", 2}, {"id", 7101}, {"nid", 5}});
  settle(1);
  EXPECT_EQ(modal->viewControllers().size(), 1u);
  const auto detail = std::dynamic_pointer_cast<KRNoteDetailViewController>(feedTab()->topViewController());
  ASSERT_TRUE(detail);
}

TEST_F(AppWiringTest, LinksOpenTheInAppBrowserTheMoviePlayerAndTheCommunitysScreens) {
  const auto jump = [](const char* link) { return Tools::jumpToURL(fnd::URL::URLWithString(QString::fromLatin1(link))); };
  ASSERT_TRUE(jump("https://pages.example/a?b=1"));
  settle();
  const auto page = std::dynamic_pointer_cast<KRWebViewController>(feedTab()->topViewController());
  ASSERT_TRUE(page);
  EXPECT_EQ(page->url(), QStringLiteral("https://pages.example/a?b=1"));

  ASSERT_TRUE(jump("omeladao://open?block_id=12"));
  settle();
  const auto grove = std::dynamic_pointer_cast<OMGroveViewController>(feedTab()->topViewController());
  ASSERT_TRUE(grove);
  EXPECT_EQ(grove->grove_id().toString(), QStringLiteral("12"));

  ASSERT_TRUE(jump("omeladao://open?comment_id=34"));
  settle();
  const auto bud = std::dynamic_pointer_cast<OMBudViewController>(feedTab()->topViewController());
  ASSERT_TRUE(bud);
  EXPECT_EQ(bud->bud_id().toString(), QStringLiteral("34"));

  ASSERT_TRUE(jump("omeladao://open?post_id=56"));
  settle();
  const auto tree = std::dynamic_pointer_cast<OMTreeViewController>(feedTab()->topViewController());
  ASSERT_TRUE(tree);
  EXPECT_EQ(tree->tree_id().toString(), QStringLiteral("56"));

  // An id that is not a decimal number opens nothing.
  const auto depth = feedTab()->viewControllers().size();
  EXPECT_TRUE(jump("omeladao://open?block_id=1%2F..%2F2"));
  settle();
  EXPECT_EQ(feedTab()->viewControllers().size(), depth);

  ASSERT_TRUE(jump("viderodazizi://movies.example/film.mp4"));
  settle();
  ui::ViewController::Ptr shown = menu_;
  while (shown->presentedViewController()) shown = shown->presentedViewController();
  const auto player = std::dynamic_pointer_cast<KRMoviePlayerViewController>(shown);
  ASSERT_TRUE(player);
  EXPECT_EQ(player->contentURL(), QUrl(QStringLiteral("http://movies.example/film.mp4")));
  player->stop();
}

TEST_F(AppWiringTest, LinksOverAScreenWithoutAStackComeInABarOfTheirOwnWithAWayBack) {
  // A screen presented bare over the main interface has no navigation controller to push on.
  const auto bare = std::make_shared<KRSecondViewController>();
  menu_->presentViewController(bare, false);
  settle();
  ASSERT_EQ(KRAppDelegate::topVC(), bare);
  const auto jump = [](const char* link) { return Tools::jumpToURL(fnd::URL::URLWithString(QString::fromLatin1(link))); };
  struct Case {
    const char* link;
    std::function<bool(const ui::ViewController::Ptr&)> isScreen;
  };
  const Case cases[] = {
      {"https://pages.example/a", [](const auto& s) { return std::dynamic_pointer_cast<KRWebViewController>(s) != nullptr; }},
      {"omeladao://open?post_id=56", [](const auto& s) { return std::dynamic_pointer_cast<OMTreeViewController>(s) != nullptr; }},
      {"omeladao://open?comment_id=34", [](const auto& s) { return std::dynamic_pointer_cast<OMBudViewController>(s) != nullptr; }},
      {"omeladao://open?block_id=12", [](const auto& s) { return std::dynamic_pointer_cast<OMGroveViewController>(s) != nullptr; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.link);
    ASSERT_TRUE(jump(c.link));
    settle();
    const auto nav = std::dynamic_pointer_cast<ui::NavigationController>(bare->presentedViewController());
    ASSERT_TRUE(nav);
    EXPECT_FALSE(nav->isNavigationBarHidden());
    ASSERT_EQ(nav->viewControllers().size(), 1u);
    EXPECT_TRUE(c.isScreen(nav->topViewController()));
    EXPECT_EQ(KRAppDelegate::topVC(), nav->topViewController());
    // Its way back: the first item on the left of its bar.
    ASSERT_FALSE(nav->navigationBar()->leftViews().empty());
    // The grove's first visit shows its planting guide over everything; a tap sends it away.
    if (const auto guide = driver().findView(
            [](const ui::View& v) { return dynamic_cast<const ui::SpotlightOverlay*>(&v) != nullptr; })) {
      driver().tap(guide);
      settle();
    }
    driver().tap(nav->navigationBar()->leftViews().front());
    settle();
    EXPECT_EQ(bare->presentedViewController(), nullptr);
  }
}

TEST_F(AppWiringTest, ScreensOnScreenAreRecordedAsPageViews) {
  auto& analytics = clients::AnalyticsClient::shared();
  analytics.resetForTests();
  clients::AnalyticsSettings settings;
  settings.appKey = QStringLiteral("test-key");
  settings.logPath = tempPath(QStringLiteral("analytics.jsonl"));
  ASSERT_TRUE(analytics.start(settings));
  feedTab()->pushViewController(KRNoteDetailViewController::initWithNoteId(QJsonValue(3)), false);
  settle();
  feedTab()->popViewControllerAnimated(false);
  settle();
  QFile log(settings.logPath);
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  const QString lines = QString::fromUtf8(log.readAll());
  QStringList pages;
  for (const QString& line : lines.split(u'\n', Qt::SkipEmptyParts)) {
    const QJsonObject record = QJsonDocument::fromJson(line.toUtf8()).object();
    if (record.value(QStringLiteral("page")) == QStringLiteral("KRNoteDetailViewController")) {
      pages << record.value(QStringLiteral("kind")).toString();
    }
  }
  EXPECT_EQ(pages, (QStringList{QStringLiteral("page_begin"), QStringLiteral("page_end")})) << lines.toStdString();
  analytics.resetForTests();
}

}  // namespace
