#include "tests/Classes/shell/MainInterfaceFixture.h"

#include "Classes/DB/rows/KRPlugin.h"
#include "Classes/chat/KRChatViewController.h"
#include "Classes/notes/KRQRViewController.h"
#include "Classes/shell/KRAppDelegate.h"
#include "Classes/shell/services/KRSkinManager.h"

#include "Libraries/KRTabBarController/UIViewController+KRTabBarControllerItem.h"

#include <QColor>

namespace {

class KRDrawerManagerTest : public MainInterface {
 protected:
  [[nodiscard]] const std::vector<KRTabBarItem::Ptr>& items() const { return menu_->tabBar()->items(); }
  [[nodiscard]] std::shared_ptr<ui::NavigationController> nav(int index) const {
    return std::dynamic_pointer_cast<ui::NavigationController>(drawer_->viewControllers().at(static_cast<std::size_t>(index)));
  }
  void push(int tab, const ui::ViewController::Ptr& screen) {
    nav(tab)->pushViewController(screen, true);
    settle();
  }
  void storePlugin(int id, int isNew) {
    auto row = std::make_shared<KRPlugin>();
    row->setId(id);
    row->setIs_new(isNew);
    row->setTitle(QStringLiteral("old %1").arg(id));
    ASSERT_TRUE(engine()->insertModel(row));
  }
  [[nodiscard]] QMap<qint64, qint64> plugins() const {
    QMap<qint64, qint64> out;
    for (const auto& row : engine()->selectModel<KRPlugin>().value_or(std::vector<std::shared_ptr<KRPlugin>>{})) {
      out.insert(fnd::integerValueOf(row->id()), fnd::integerValueOf(row->is_new()));
    }
    return out;
  }
  [[nodiscard]] int pluginCalls() const {
    int n = 0;
    for (const auto& call : standin_->service().calls()) n += call.path == QLatin1String("/api/v2/plugin/");
    return n;
  }
};

TEST_F(KRDrawerManagerTest, TabsAreTitledFromTheTableAndTouchesSelectThem) {
  ASSERT_EQ(items().size(), 4u);
  const QStringList titles{QStringLiteral("恋爱点滴"), QStringLiteral("青禾"), QStringLiteral("发现"), QStringLiteral("设置")};
  for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(items()[i]->title(), titles[static_cast<qsizetype>(i)]);
  EXPECT_EQ(menu_->centerItem()->title(), QStringLiteral("蜜语"));
  EXPECT_EQ(menu_->tabBar()->frame().height(), KRDrawerManager::kTabBarHeight);

  driver().tap(items()[2]);
  settle();
  EXPECT_EQ(drawer_->selectedIndex(), 2);
  EXPECT_EQ(drawer_->currentViewController(), drawer_->viewControllers()[2]);
  EXPECT_EQ(menu_->selectedIndex(), 2u);
  EXPECT_EQ(events_.filter(QStringLiteral("4_tabbar_click|")).size(), 1);

  // From code: the same index changes nothing, another one moves the bar too.
  drawer_->setSelectedIndex(2);
  EXPECT_EQ(menu_->selectedIndex(), 2u);
  drawer_->setSelectedIndex(1);
  EXPECT_EQ(menu_->selectedIndex(), 1u);
  EXPECT_EQ(drawer_->currentViewController(), drawer_->viewControllers()[1]);

  // The centre item opens the chat and never becomes a tab.
  driver().tap(menu_->centerItem());
  settle();
  const auto chat = std::dynamic_pointer_cast<KRChatViewController>(KRAppDelegate::topVC());
  ASSERT_TRUE(chat);
  chat->navigationController()->presentingViewController()->dismissViewControllerAnimated(false);
  settle();
  EXPECT_TRUE(events_.contains(QStringLiteral("4_chat_page_opened|")));
  EXPECT_EQ(drawer_->selectedIndex(), 1);

  // A sign-out leaves nothing selected for the next interface.
  drawer_->reset();
  EXPECT_EQ(drawer_->selectedIndex(), 0);
  EXPECT_EQ(drawer_->builtMenuViewController(), nullptr);
  window_->setRootViewController(nullptr);
}

TEST_F(KRDrawerManagerTest, ASecondTouchTakesTheRootsListToTheTopThenRefreshes) {
  const auto& list = feed_->tableView();
  list->setContentOffset({0, 300});
  driver().tap(items()[0]);
  settle();
  EXPECT_DOUBLE_EQ(list->contentOffset().y, KRFeedViewController::kTopOffset);
  EXPECT_EQ(feed_->refreshRequests(), 0);
  // Already at the top: the root refreshes instead.
  driver().tap(items()[0]);
  settle();
  EXPECT_EQ(feed_->refreshRequests(), 1);

  // A first touch on another tab is a selection, not a second touch; the next one is.
  driver().tap(items()[1]);
  settle();
  EXPECT_EQ(community_->refreshRequests(), 0);
  driver().tap(items()[1]);
  settle();
  EXPECT_DOUBLE_EQ(community_->tableView()->contentOffset().y, OMMainViewController::kTopOffset);
  // Roots that do not answer (discover) take the touches without effect.
  driver().tap(items()[2]);
  driver().tap(items()[2]);
  settle();
  EXPECT_EQ(drawer_->selectedIndex(), 2);
}

TEST_F(KRDrawerManagerTest, TheBarHidesAboveARootExceptWhileTheCommunitySearches) {
  drawer_->setSelectedIndex(1);
  settle();
  push(1, std::make_shared<KRSecondViewController>());
  EXPECT_TRUE(menu_->isTabBarHidden());
  nav(1)->popViewControllerAnimated(true);
  settle();
  EXPECT_FALSE(menu_->isTabBarHidden());

  community_->setIsSearching(true);
  settle();
  EXPECT_TRUE(menu_->isTabBarHidden());
  push(1, std::make_shared<KRSecondViewController>());
  nav(1)->popViewControllerAnimated(true);
  settle();
  EXPECT_TRUE(menu_->isTabBarHidden());
  community_->setIsSearching(false);
  settle();
  EXPECT_FALSE(menu_->isTabBarHidden());
}

TEST_F(KRDrawerManagerTest, TheScannerNeverStaysBelowAnotherScreen) {
  const auto scanner = std::make_shared<KRQRViewController>();
  push(0, scanner);
  EXPECT_EQ(nav(0)->topViewController(), scanner);
  const auto preview = std::make_shared<KRSecondViewController>();
  push(0, preview);
  const auto stack = nav(0)->viewControllers();
  ASSERT_EQ(stack.size(), 2u);
  EXPECT_EQ(stack[0], feed_);
  EXPECT_EQ(stack[1], preview);
}

TEST_F(KRDrawerManagerTest, BadgesComeFromTheMessageCentreAndDraw) {
  storePlugin(5, 1);
  KRMessageCenter::shareCenter()->setHasNewFeedBack(true);
  drawer_->refreshBadge();
  EXPECT_EQ(items()[0]->badgeValue(), QStringLiteral("0"));
  EXPECT_EQ(items()[1]->badgeValue(), QStringLiteral("0"));
  EXPECT_EQ(items()[2]->badgeValue(), QStringLiteral("-1"));
  EXPECT_EQ(items()[3]->badgeValue(), QStringLiteral("-1"));
  EXPECT_EQ(menu_->centerItem()->badgeValue(), QStringLiteral("0"));
  EXPECT_EQ(UIViewController_KRTabBarControllerItem::rdv_tabBarItem(*discover_), items()[2]);

  // The dot sits on the discover item in the badge colour; the settings item has one too, the feed none.
  settle();
  const QImage shot = driver().screenshot(tempPath(QStringLiteral("main-tabs.png")));
  const double s = shot.width() / window_->bounds().width();
  const auto pixel = [&](const ui::View::Ptr& item, const ui::Rect& r) {
    const ui::Point p = item->convertPointToView(r.center(), window_.get());
    return QColor(shot.pixel(int(p.x * s), int(p.y * s)));
  };
  const auto badge = KRSkinManager::shareInstance()->colorWithKey(QStringLiteral("kSkinMeunBadgeBGColor"));
  ASSERT_TRUE(badge);
  const QColor expected = badge->toQColor();
  EXPECT_EQ(pixel(items()[2], items()[2]->badgeRect()), expected);
  EXPECT_EQ(pixel(items()[3], items()[3]->badgeRect()), expected);
  EXPECT_TRUE(items()[0]->badgeRect().isEmpty());
  // The bar's background is drawn along the bottom, unlike the feed above it.
  const int barY = int((window_->bounds().height() - 5) * s);
  const int feedY = int(window_->bounds().height() / 2 * s);
  EXPECT_NE(QColor(shot.pixel(5, barY)), QColor(shot.pixel(5, feedY)));
}

TEST_F(KRDrawerManagerTest, RemoteDataReplacesThePluginsAndKeepsWhatWasNew) {
  // The feed's first load already fetched the plug-ins once; this test starts from its own table.
  ASSERT_TRUE(engine()->deleteModel<KRPlugin>());
  storePlugin(1, 1);
  storePlugin(2, 0);
  drawer_->refreshRemoteData();
  EXPECT_TRUE(drawer_->isLoadingRemoteData());
  // One at a time: a second call while the first runs sends nothing.
  drawer_->refreshRemoteData();
  ASSERT_TRUE(waitUntil([this] { return !drawer_->isLoadingRemoteData(); }));
  EXPECT_EQ(pluginCalls(), 1);
  const auto calls = standin_->service().calls();
  const auto sent = std::find_if(calls.begin(), calls.end(),
                                 [](const auto& c) { return c.path == QLatin1String("/api/v2/plugin/"); });
  ASSERT_NE(sent, calls.end());
  EXPECT_EQ(sent->query.value(QStringLiteral("ids")).toString(), QStringLiteral("1,2"));
  // The service marks only 3 new; 1 stays new from before; 2 was not and is not.
  EXPECT_EQ(plugins(), (QMap<qint64, qint64>{{1, 1}, {2, 0}, {3, 1}}));
  EXPECT_EQ(items()[2]->badgeValue(), QStringLiteral("-1"));

  // A failure keeps the table and ends the refresh.
  standin_->service().injectFault(standin::Fault::httpStatus(QStringLiteral("/api/v2/plugin/"), 500, 500));
  drawer_->refreshRemoteData();
  ASSERT_TRUE(waitUntil([this] { return !drawer_->isLoadingRemoteData(); }));
  EXPECT_EQ(plugins().size(), 3);

  // Without a valid account nothing is asked.
  const int before = pluginCalls();
  KRUserInfo::shareInfo()->setAccess_token(QString());
  drawer_->refreshRemoteData();
  EXPECT_FALSE(drawer_->isLoadingRemoteData());
  runUntil([] { return false; }, 0.2);
  EXPECT_EQ(pluginCalls(), before);
}

TEST_F(KRDrawerManagerTest, ARefreshUnderWayAtSignOutNeitherBlocksTheNextInterfaceNorWritesIntoItsStore) {
  standin_->service().injectFault(standin::Fault::delay(QStringLiteral("/api/v2/plugin/"), 1.0));
  drawer_->refreshRemoteData();
  ASSERT_TRUE(drawer_->isLoadingRemoteData());
  // Signed out while it travels; the next account's store starts without plug-ins.
  drawer_->reset();
  EXPECT_FALSE(drawer_->isLoadingRemoteData());
  ASSERT_TRUE(engine()->deleteModel<KRPlugin>());
  runUntil([] { return false; }, 1.8);
  EXPECT_TRUE(plugins().isEmpty()) << "the late reply wrote into the next store";

  drawer_->refreshRemoteData();
  EXPECT_TRUE(drawer_->isLoadingRemoteData());
  ASSERT_TRUE(waitUntil([this] { return !drawer_->isLoadingRemoteData(); }));
  EXPECT_EQ(plugins().size(), 3);
}

}  // namespace
