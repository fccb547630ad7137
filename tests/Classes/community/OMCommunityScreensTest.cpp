#include "Classes/community/OMCommunityScreens.h"
#include "Classes/community/groves/OMGroveCell.h"
#include "Classes/community/groves/OMGroveViewController.h"
#include "Classes/community/main/OMMainViewController.h"
#include "Classes/community/messages/OMNotificationCenterViewController.h"
#include "Classes/community/profile/OMMyScoreViewController.h"
#include "Classes/community/profile/OMProfileViewController.h"
#include "Classes/community/profile/OMRankListViewController.h"
#include "Classes/community/profile/OMScoreRuleViewController.h"
#include "Classes/community/trees/OMBudViewController.h"
#include "Classes/community/trees/OMCreateViewController.h"
#include "Classes/community/trees/OMTreeViewController.h"
#include "Classes/discover/KRWebViewController.h"
#include "Classes/shell/services/Tools.h"
#include "Classes/shell/widgets/KRSliderTitleView.h"
#include "Libraries/KRInfiniteScrolling/UIScrollView+KRInfiniteScrolling.h"
#include "Libraries/KRTabBarController/KRTabBarController.h"
#include "Platform/Foundation/Device.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Net/ImageCache.h"
#include "Platform/UI/Controllers/AlertView.h"
#include "Platform/UI/Controllers/NavigationController.h"
#include "Platform/UI/Controllers/NavigationItem.h"
#include "Platform/UI/Lists/SearchBar.h"
#include "Platform/UI/Views/FrameDamage.h"
#include "Platform/UI/Widgets/PullToRefreshView.h"
#include "Platform/UI/Widgets/SpotlightOverlay.h"
#include "tests/Classes/community/CommunityListFixture.h"
#include "tests/support/KeyboardDriver.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <cmath>

namespace {

class CommunityFront : public CommunityLists {
 protected:
  void SetUp() override {
    CommunityLists::SetUp();
    fnd::UserDefaults::standardUserDefaults()->setBool(true, QLatin1String(OMGroveViewController::kGuideKey));
  }
  void TearDown() override {
    // Answers still on their way end here, not in a later test.
    runUntil([] { return false; }, 0.5);
    nav_.reset();
    CommunityLists::TearDown();
  }

  // Turns the loop until the service has answered and the screen settled.
  bool settleUntil(const std::function<bool()>& condition) {
    const bool met = runUntil(condition, 10);
    advance(0.6);
    return met;
  }
  [[nodiscard]] int rows(const std::shared_ptr<ui::TableView>& table) const { return table->numberOfRowsInSection(0); }
  [[nodiscard]] static bool spinning(const std::shared_ptr<ui::TableView>& table) {
    const auto pull = ui::PullToRefreshView::pullToRefreshViewOf(*table);
    return pull && pull->isRefreshing();
  }
  // A pixel of the window's picture, in points.
  static QColor pixel(const QImage& shot, double x, double y) {
    const double scale = double(shot.width()) / 375.0;
    return shot.pixelColor(int(x * scale), int(y * scale));
  }
  [[nodiscard]] int groveRows() {
    return int(community_->database().queryOne("SELECT COUNT(*) AS n FROM groves")->value("n").toInteger());
  }

  // The pages links ask for are recorded, not opened (the wiring tests open them).
  korrintest::LinkScreensRecorder linkScreens_;
  AppEnvironment::Installed linkScreensInstalled_{linkScreens_};
  // The program's own environment, for the cases that follow a link to its screen.
  AppEnvironment programLinks_;
  [[nodiscard]] QStringList pages() const { return linkScreens_.openedURLs(); }
};

TEST_F(CommunityFront, TheTabRootShowsItsCachesFirstRefreshesGrovesAndLoadsAPageWhenShown) {
  using Cache = OMCacheManager;
  const auto cache = Cache::shareManager();
  cache->writeToCache({QJsonObject{{"image_host", ""}, {"image_path", "b.jpg"}}}, Cache::OMCacheTypeBanner, {});
  cache->writeToCache({QJsonObject{{"id", 1}, {"name", "缓存林"}}, QJsonObject{{"id", 2}, {"name", "缓存林二"}}},
                      Cache::OMCacheTypeGrove, {});
  cache->writeToCache({QJsonObject{{"id", 9}, {"title", "缓存推荐"}}}, Cache::OMCacheTypeRecommendTree, {});
  community_->service().injectFault(standin::Fault::delay("/api/v3/block/", 1.0));
  const auto root = show(std::make_shared<OMMainViewController>());
  ASSERT_TRUE(runUntil([&] { return rows(root->tableView()) == 3; }, 5));
  EXPECT_EQ(rows(root->tableView2()), 1);
  EXPECT_TRUE(callsTo("/api/v3/post/recommend/").empty());
  ASSERT_TRUE(settleUntil([&] { return rows(root->tableView()) == groveRows() + 1; }));
  EXPECT_FALSE(spinning(root->tableView()));
  EXPECT_EQ(root->groveDataSource()->bannerModels().size(), 2u);
  const auto cover = root->groveDataSource()->coverCell();
  ASSERT_TRUE(cover);
  EXPECT_EQ(cover->pageControl()->numberOfPages(), 2);

  const QImage shot = driver_->screenshot();
  // The carousel fills the width under the bar; a grove row's white card follows it.
  EXPECT_NE(pixel(shot, 187, 64 + 20 + 40), QColor(Qt::white));
  EXPECT_EQ(pixel(shot, 200, 64 + 187.5 + 30), QColor(Qt::white));

  // The recommended page: switching logs, pauses the carousel and loads the page quietly.
  const auto title = std::dynamic_pointer_cast<ui::View>(
      root->sliderTitleView()->viewWithTag(KRSliderTitleView::kTagBase + 1));
  driver_->tap(title);
  ASSERT_TRUE(settleUntil([&] { return rows(root->tableView2()) > 1; }));
  EXPECT_EQ(root->pageType(), 1);
  EXPECT_TRUE(events_.contains("4_omela_main_mode_switch|"));
  EXPECT_EQ(callsTo("/api/v3/post/recommend/").size(), 1u);
  EXPECT_EQ(cover->scrollView()->animationTimer()->fireDate(), fnd::Timer::distantFuture());
  EXPECT_FALSE(spinning(root->tableView2()));
  // It rests at its top: the first card wholly below the bar.
  EXPECT_EQ(root->tableView2()->contentOffset().y, OMMainViewController::kTopOffset);
  root->view()->layoutIfNeeded();
  const auto first = root->tableView2()->cellForRowAtIndexPath(ui::IndexPath(0, 0));
  ASSERT_TRUE(first);
  EXPECT_GE(first->convertRectToView(first->bounds(), nullptr).origin.y, 64.0);

  driver_->tap(std::dynamic_pointer_cast<ui::View>(root->sliderTitleView()->viewWithTag(KRSliderTitleView::kTagBase)));
  advance(0.6);
  EXPECT_EQ(root->pageType(), 0);
  EXPECT_NEAR(cover->scrollView()->animationTimer()->fireDate().timeIntervalSinceNow(), 3.0, 0.7);
}

// Opened first while the service fails, the tab rests on its placeholder; each later showing of the tab (a touch
// on its item after another tab) tries again until a list came, and then no more.
TEST_F(CommunityFront, AFirstLoadThatFailedIsTriedAgainWhenTheTabShowsAgain) {
  auto failing = standin::Fault::httpStatus(QStringLiteral("/api/v3/block/"), 500, 500);
  failing.count = 2;
  community_->service().injectFault(failing);
  const auto root = std::make_shared<OMMainViewController>();
  const auto communityTab = ui::NavigationController::withRootViewController(root);
  const auto other = std::make_shared<ui::ViewController>();
  other->setTitle(QStringLiteral("别处"));
  const auto tabs = std::make_shared<KRTabBarController>();
  tabs->setViewControllers(std::vector<ui::ViewController::Ptr>{communityTab, other});
  window_->setRootViewController(tabs);
  advance(0.1);
  ASSERT_TRUE(settleUntil([&] { return callsTo("/api/v3/block/").size() == 1 && !spinning(root->tableView()); }));
  EXPECT_EQ(rows(root->tableView()), 1) << "only the carousel's placeholder";
  const auto tapTab = [&](std::size_t index) {
    driver_->tap(tabs->tabBar()->items()[index]);
    advance(0.3);
  };
  tapTab(1);
  tapTab(0);
  ASSERT_TRUE(settleUntil([&] { return callsTo("/api/v3/block/").size() == 2 && !spinning(root->tableView()); }));
  EXPECT_EQ(rows(root->tableView()), 1);
  tapTab(1);
  tapTab(0);
  ASSERT_TRUE(settleUntil([&] { return rows(root->tableView()) == groveRows() + 1; }));
  EXPECT_EQ(callsTo("/api/v3/block/").size(), 3u);
  tapTab(1);
  tapTab(0);
  runUntil([] { return false; }, 1);
  EXPECT_EQ(callsTo("/api/v3/block/").size(), 3u) << "a loaded page waits for a pull";
}

TEST_F(CommunityFront, AGroveRowShowsTodaysCountInItsColoursOverItsBottomLine) {
  const qint64 now = standin::CommunityService::nowSeconds();
  plant(QStringLiteral("今天的树"), now);
  plant(QStringLiteral("今天的第二棵"), now);
  const auto root = show(std::make_shared<OMMainViewController>());
  ASSERT_TRUE(settleUntil([&] { return rows(root->tableView()) == groveRows() + 1; }));
  const auto& groves = root->groveDataSource()->groveModels();
  const auto mine = std::find_if(groves.begin(), groves.end(),
                                 [&](const auto& g) { return fnd::integerValueOf(g->id()) == groveId_; });
  ASSERT_NE(mine, groves.end());
  const int row = int(mine - groves.begin()) + 1;
  const auto table = root->tableView();
  table->scrollToRowAtIndexPath(ui::IndexPath::indexPathForRow(row, 0), ui::TableViewScrollPosition::Middle, false);
  advance(0.1);
  const auto cell = std::dynamic_pointer_cast<OMGroveCell>(table->cellForRowAtIndexPath({row, 0}));
  ASSERT_TRUE(cell);
  EXPECT_EQ(cell->countLabel()->text(), QStringLiteral("今日: 2"));
  EXPECT_EQ(cell->groveLabel()->textColor(), ui::Color::fromHex(0x333333));
  EXPECT_EQ(cell->treeTitleLabel()->textColor(), ui::Color::fromHex(0x9a9a9a));

  // The bottom line runs from under the name to the right edge, in the separator colour.
  const QImage shot = driver_->screenshot();
  const double scale = double(shot.width()) / 375.0;
  const ui::Rect frame = cell->convertRectToView(cell->bounds(), nullptr);
  const int lineRow = int(std::ceil((frame.maxY() - 0.5) * scale));
  const auto at = [&](double x, int y) { return shot.pixelColor(int(x * scale), y); };
  const double nameX = cell->groveLabel()->frame().origin.x;
  EXPECT_EQ(at(nameX + 2, lineRow), QColor(0xe1, 0xe1, 0xe1));
  EXPECT_EQ(at(370, lineRow), QColor(0xe1, 0xe1, 0xe1));
  EXPECT_EQ(at(nameX - 8, lineRow), QColor(Qt::white));
  EXPECT_EQ(at(200, lineRow - int(2 * scale)), QColor(Qt::white));
}

TEST_F(CommunityFront, TheCarouselTurnsEveryThreeSecondsWrapsAroundAndReportsTheMiddlePage) {
  struct Taps : OMMainCoverCellDelegate {
    std::vector<int> indexes;
    void coverScrollViewClicked(int index) override { indexes.push_back(index); }
  };
  auto taps = std::make_shared<Taps>();
  const auto cell = OMMainCoverCell::make(QStringLiteral("cover"));
  cell->setFrame({0, 64, 375, 187.5});
  window_->addSubview(cell);
  cell->layoutIfNeeded();
  cell->setDelegate(taps);
  cell->scrollView()->setAnimationDuration(3.0);
  cell->setCoverArray({QUrl(), QUrl(), QUrl(), QUrl()});
  const auto carousel = cell->scrollView();
  EXPECT_EQ(carousel->totalPageCount(), 4);
  EXPECT_EQ(carousel->validNextPageIndex(-1), 3);
  EXPECT_EQ(carousel->validNextPageIndex(4), 0);
  EXPECT_EQ(carousel->contentViews().size(), 3u);
  advance(2.9);
  EXPECT_EQ(carousel->currentPageIndex(), 0);
  for (int expected : {1, 2, 3, 0, 1}) {
    advance(3.0);
    EXPECT_EQ(carousel->currentPageIndex(), expected);
    EXPECT_EQ(cell->pageControl()->currentPage(), expected);
    EXPECT_DOUBLE_EQ(carousel->scrollView()->contentOffset().x, 375);
  }
  driver_->tapAt({187, 64 + 90});
  advance(0.5);
  ASSERT_EQ(taps->indexes, std::vector<int>{1});
  cell->scorllBegin(false);
  const int paused = carousel->currentPageIndex();
  advance(10);
  EXPECT_EQ(carousel->currentPageIndex(), paused);
  cell->scorllBegin(true);
  advance(3.5);
  EXPECT_EQ(carousel->currentPageIndex(), carousel->validNextPageIndex(paused + 1));
  // One banner still turns, onto itself.
  cell->setCoverArray({QUrl()});
  advance(3.5);
  EXPECT_EQ(carousel->currentPageIndex(), 0);
  EXPECT_EQ(cell->pageControl()->numberOfPages(), 1);
  cell->removeFromSuperview();
}

// A turn of the banner draws the banner and nothing else of the window, each frame of the slide drawn in part and
// equal to the same frame drawn whole.
TEST_F(CommunityFront, ATurnOfTheBannerDrawsOnlyTheBanner) {
  const auto cell = OMMainCoverCell::make(QStringLiteral("cover"));
  cell->setFrame({0, 64, 375, 187.5});
  window_->addSubview(cell);
  cell->layoutIfNeeded();
  cell->scrollView()->setAnimationDuration(3.0);
  cell->setCoverArray({QUrl(), QUrl(), QUrl()});
  const bool checking = ui::FrameDamage::checking();
  ui::FrameDamage::setChecking(true);
  ui::FrameDamage::resetCheck();
  advance(1);
  (void)window_->renderImage();
  advance(1.9);
  (void)window_->renderImage();
  const int page = cell->scrollView()->currentPageIndex();
  const double banner = 375 * 187.5;
  int partial = 0;
  for (int beat = 0; beat < 60; ++beat) {
    advance(1.0 / 60);
    (void)window_->renderImage();
    EXPECT_FALSE(ui::FrameDamage::lastWasWhole()) << "beat " << beat;
    const QRect drawn = ui::FrameDamage::lastDrawn().boundingRect();
    if (drawn.isEmpty()) continue;
    ++partial;
    // The window's pictures are at scale 2: four pixels a point; the edges' few pixels besides.
    EXPECT_LE(drawn.width() * drawn.height() / 4.0, banner * 1.05) << "beat " << beat;
  }
  EXPECT_NE(cell->scrollView()->currentPageIndex(), page) << "the banner turned";
  EXPECT_GT(partial, 10);
  EXPECT_EQ(ui::FrameDamage::firstMismatch().toStdString(), "");
  ui::FrameDamage::setChecking(checking);
  ui::FrameDamage::resetCheck();
  cell->removeFromSuperview();
}

// The tab root's banner through turns, its pictures already in the image cache (downloaded before): every frame
// shows a picture across the banner, never the background through a fade of the picture that slid in.
TEST_F(CommunityFront, EveryFrameOfABannersTurnShowsAPicture) {
  auto& db = community_->database();
  db.change("UPDATE banners SET image_host = 'banner.omela.test' WHERE image_host = ''");
  struct Restore {
    standin::Database& db;
    ~Restore() { db.change("UPDATE banners SET image_host = '' WHERE image_host = 'banner.omela.test'"); }
  } restore{db};
  const QList<QColor> colours{QColor(200, 40, 40), QColor(40, 160, 60), QColor(40, 70, 200), QColor(230, 180, 20)};
  int k = 0;
  for (const auto& row : db.query("SELECT image_path FROM banners ORDER BY id")) {
    QImage bitmap(750, 375, QImage::Format_RGB32);
    bitmap.fill(colours[k++ % colours.size()]);
    const QUrl url(QStringLiteral("http://banner.omela.test/%1").arg(row.value(QStringLiteral("image_path")).toString()));
    net::ImageCache::sharedImageCache()->storeImage(ui::Image::make(bitmap, 2), std::nullopt,
                                                    net::ImageCache::cacheKeyForURL(url));
  }
  const int pages = std::min<int>(k, colours.size());
  ASSERT_GE(pages, 2);
  const auto root = show(std::make_shared<OMMainViewController>());
  ASSERT_TRUE(settleUntil([&] {
    const auto cover = root->groveDataSource()->coverCell();
    return cover && int(cover->coverArray().size()) == pages;
  }));
  const auto cover = root->groveDataSource()->coverCell();
  const ui::Rect banner = cover->convertRectToView(cover->bounds(), nullptr);
  const auto isPicture = [&](QColor c) {
    return std::any_of(colours.begin(), colours.begin() + pages, [&](const QColor& p) {
      return std::abs(c.red() - p.red()) <= 2 && std::abs(c.green() - p.green()) <= 2 &&
             std::abs(c.blue() - p.blue()) <= 2;
    });
  };
  const int start = cover->scrollView()->currentPageIndex();
  int turns = 0;
  int last = start;
  for (int beat = 0; beat < 60 * 7; ++beat) {
    advance(1.0 / 60);
    const QImage shot = window_->renderImage();
    // Across the banner's middle row: the edge where two pictures meet may blend a pixel, nothing more.
    int other = 0;
    for (double x = 2; x < banner.width() - 2; x += 1) {
      if (!isPicture(pixel(shot, x, banner.midY()))) ++other;
    }
    ASSERT_LE(other, 2) << "beat " << beat << ": the banner showed no picture";
    if (cover->scrollView()->currentPageIndex() != last) ++turns, last = cover->scrollView()->currentPageIndex();
  }
  EXPECT_GE(turns, 2) << "the banner turned";
}

TEST_F(CommunityFront, ABannerOpensItsLinkElseItsCheckedTreeAndNothingOutsideTheList) {
  const qint64 treeId = plant(QStringLiteral("横幅上的一棵树"), 1700000000);
  const auto root = show(std::make_shared<OMMainViewController>());
  OMMainGroveDataSource::Content content;
  for (const QJsonObject& banner :
       {QJsonObject{{"url", "http://127.0.0.1/page.html"}, {"post", QJsonObject{{"id", 5}}}},
        QJsonObject{{"url", ""}, {"post", QJsonObject{{"id", treeId}}}},
        QJsonObject{{"post", QJsonObject{{"id", "7/../../x"}}}}, QJsonObject{}}) {
    content.banners.push_back(OMRestBanner::initWithDictionary(banner));
  }
  root->groveDataSource()->apply(content);
  for (int index : {0, 2, 3, 4, -1}) root->coverScrollViewClicked(index);
  EXPECT_EQ(pages(), QStringList{"http://127.0.0.1/page.html"});
  EXPECT_EQ(nav_->viewControllers().size(), 1u);
  root->coverScrollViewClicked(1);
  const auto tree = top<OMTreeViewController>();
  ASSERT_TRUE(tree);
  EXPECT_EQ(fnd::integerValueOf(tree->tree_id()), treeId);
  EXPECT_EQ(tree->source(), "banner");
  EXPECT_EQ(tree->cindex(), 1);
  EXPECT_EQ(nav_->viewControllers().size(), 2u);
  EXPECT_TRUE(events_.contains("4_omela_banner_clicked|1"));
  ASSERT_TRUE(settleUntil([&] { return tree->tree() != nullptr; }));
  EXPECT_EQ(tree->tree()->title().toString(), QStringLiteral("横幅上的一棵树"));
}

TEST_F(CommunityFront, AGroveOpensByEachWayAndAMissingGroveEndsItsRefresh) {
  plant(QStringLiteral("林中第一棵树"), 1700000000);
  struct Case {
    const char* name;
    bool withGrove;
    std::optional<QString> source;
    std::optional<int> cindex;
    QString click;
  };
  const Case cases[] = {
      {"groves page", true, QStringLiteral("block"), 2, "block"},
      {"my score", true, std::nullopt, std::nullopt, "none"},
      {"link", false, QStringLiteral("link"), std::nullopt, "link"},
      {"tree", false, QStringLiteral("post_9"), std::nullopt, "post_9"},
  };
  const QString path = QStringLiteral("/api/v3/block/%1/").arg(groveId_);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    community_->service().clearCalls();
    std::shared_ptr<OMGroveViewController> screen;
    if (c.source == QLatin1String("link")) {
      // A link's grove opens through the program's link router, over the screen on top.
      show(std::make_shared<KRSecondViewController>());
      const AppEnvironment::Installed program{programLinks_};
      ASSERT_TRUE(Tools::jumpToURL(fnd::URL::URLWithString(QStringLiteral("omeladao://open?block_id=%1").arg(groveId_))));
      screen = top<OMGroveViewController>();
      ASSERT_TRUE(screen);
      EXPECT_EQ(screen->grove_id(), QJsonValue(QString::number(groveId_)));
    } else {
      screen = std::make_shared<OMGroveViewController>();
      if (c.withGrove) {
        screen->setGrove(grove());
      } else {
        screen->setGrove_id(QString::number(groveId_));
      }
      screen->setSource(c.source);
      screen->setCindex(c.cindex);
      show(screen);
    }
    const QString name = QStringLiteral("林%1").arg(groveId_);
    ASSERT_TRUE(settleUntil([&] {
      const auto& shown = screen->groveNormalDataSource()->grove();
      return shown && shown->name().toString() == name && rows(screen->tableView1()) == 2 &&
             !spinning(screen->tableView1());
    }));
    const auto asked = callsTo(path);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].query.value("click").toString(), c.click);
    EXPECT_EQ(asked[0].query.value("cindex").toString(), c.cindex ? QString::number(*c.cindex) : QString());
    EXPECT_EQ(screen->groveNormalDataSource()->grove()->name().toString(), QStringLiteral("林%1").arg(groveId_));
    EXPECT_EQ(screen->search()->groveSearchDataSource()->block_id().toVariant().toLongLong(), groveId_);
    // The strong page waits at its top, below the bar.
    EXPECT_EQ(screen->tableView2()->contentOffset().y, -OMGroveViewController::kTopInset);
  }

  // A grove the service does not know: one request, and the spinner stops.
  community_->service().clearCalls();
  auto missing = std::make_shared<OMGroveViewController>();
  missing->setGrove_id(QStringLiteral("99999999"));
  show(missing);
  runUntil([&] { return !callsTo("/api/v3/block/99999999/").empty(); }, 5);
  advance(1.0);
  runUntil([] { return false; }, 0.3);
  driver_->pan({187, 200}, {187, 400});
  runUntil([] { return false; }, 0.3);
  advance(1.0);
  EXPECT_FALSE(spinning(missing->tableView1()));
  EXPECT_LE(callsTo("/api/v3/block/99999999/").size(), 2u);
}

TEST_F(CommunityFront, AnIdThatIsNotADecimalIdOpensNoScreen) {
  show(std::make_shared<KRSecondViewController>());
  const auto budWithId = [](const QJsonValue& id) {
    return std::shared_ptr<KRRestfulModel>(OMRestBud::initWithDictionary(QJsonObject{{"id", id}}));
  };
  for (const QJsonValue& id : {QJsonValue(QStringLiteral("7/../x")), QJsonValue(QStringLiteral("12 or 1=1")),
                               QJsonValue(QString()), QJsonValue(-3), QJsonValue(1.5), QJsonValue()}) {
    SCOPED_TRACE(QJsonDocument(QJsonArray{id}).toJson(QJsonDocument::Compact).toStdString());
    EXPECT_FALSE(OMCommunityScreens::tree(nav_, {id, QStringLiteral("link"), std::nullopt}));
    EXPECT_FALSE(OMCommunityScreens::bud(nav_, {id, 0, nullptr, nullptr, QString()}));
    EXPECT_FALSE(OMCommunityScreens::bud(nav_, {QJsonValue(5), 1, budWithId(id), nullptr, QString()}));
    EXPECT_EQ(OMCommunityScreens::groveScreen(id), nullptr);
  }
  EXPECT_EQ(nav_->viewControllers().size(), 1u);
  // Without a stack nothing opens either.
  EXPECT_FALSE(OMCommunityScreens::webPage(nullptr, QUrl(QStringLiteral("http://127.0.0.1/")), QString()));
  EXPECT_TRUE(callsTo(QStringLiteral("/api/v3/block/%1/").arg(groveId_)).empty());
}

TEST_F(CommunityFront, TheTabRootsAvatarAndMessageButtonOpenTheProfileAndTheNotificationCentre) {
  const auto root = show(std::make_shared<OMMainViewController>());
  root->coverUserClicked();
  auto profile = top<OMProfileViewController>();
  ASSERT_TRUE(profile);
  EXPECT_FALSE(profile->showNicknameAlert());
  back();

  // Without a community user the message button asks for one first and leads to the profile.
  root->messageCenterClicked();
  advance(0.3);
  auto alerts = ui::AlertView::visibleAlerts();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0]->message(), QStringLiteral("请先完善个人信息哦"));
  alerts[0]->dismissWithClickedButtonIndex(1);
  profile = top<OMProfileViewController>();
  ASSERT_TRUE(profile);
  EXPECT_TRUE(profile->showNicknameAlert());
  back();

  const qint64 me = seedCommunityUser();
  OMUserInfo::shareInfo()->setUser(std::make_shared<OMRestUser>(QJsonObject{{"id", me}}));
  root->messageCenterClicked();
  EXPECT_TRUE(top<OMNotificationCenterViewController>());
  EXPECT_TRUE(events_.contains("4_omela_main_message|"));
}

TEST_F(CommunityFront, TheGroveListsOpenTreesSearchAndShowTheirPicture) {
  for (int i = 0; i < 3; ++i) plant(QStringLiteral("林中树%1号很长的标题").arg(i), 1700000000 + i, 0, i == 0);
  auto screen = std::make_shared<OMGroveViewController>();
  screen->setGrove(grove());
  screen->setSource(QStringLiteral("block"));
  show(screen);
  ASSERT_TRUE(settleUntil([&] {
    return screen->groveNormalDataSource()->bellModels().size() == 1 && rows(screen->tableView1()) == 5;
  }));
  const QImage shot = driver_->screenshot();
  // The profile row on the page's background, then the pinned row, then white tree cards.
  const auto& list = screen->tableView1();
  const auto treeRow = list->rectForRowAtIndexPath({2, 0});
  const double y = treeRow.origin.y - list->contentOffset().y + treeRow.size.height / 2;
  EXPECT_EQ(pixel(shot, 360, y), QColor(Qt::white));

  // Row 1 is the pinned tree, row 3 the second ordinary one.
  struct Opened {
    QJsonValue treeId;
    std::optional<QString> source;
    std::optional<int> cindex;
  };
  std::vector<Opened> opened;
  for (const int row : {1, 3}) {
    screen->didSelectRow(*list, {row, 0});
    const auto tree = top<OMTreeViewController>();
    ASSERT_TRUE(tree);
    opened.push_back({tree->tree_id(), tree->source(), tree->cindex()});
    back();
  }
  EXPECT_EQ(opened[0].source, "top");
  EXPECT_EQ(opened[0].cindex, 0);
  EXPECT_EQ(opened[1].source, QStringLiteral("block_%1").arg(groveId_));
  EXPECT_EQ(opened[1].cindex, 1);
  EXPECT_EQ(events_.count(QStringLiteral("4_omela_linzi_bell_clicked|林%1").arg(groveId_)), 2);
  EXPECT_TRUE(OMCacheManager::shareManager()->isReadWithTreeId(opened[1].treeId));

  // The search: typing does not search, the search button does, and blanks do nothing.
  const auto& bar = screen->search()->searchController()->searchBar();
  community_->service().clearCalls();
  screen->search()->search(QStringLiteral(" \t "));
  screen->search()->textDidChange(*bar, QStringLiteral("林中"));
  runUntil([] { return false; }, 0.2);
  EXPECT_TRUE(callsTo("/api/v3/post/search/").empty());
  screen->search()->search(QStringLiteral(" 林中树 "));
  ASSERT_TRUE(settleUntil([&] { return screen->search()->groveSearchDataSource()->treeModels().size() == 3; }));
  EXPECT_EQ(screen->search()->groveSearchDataSource()->searchKey(), QStringLiteral("林中树"));
  screen->search()->textDidChange(*bar, QString());
  EXPECT_EQ(rows(screen->search()->searchResultTableView()), 0);
}

// The pinned tree leads the new list; pulled and then dragged up at its end, page after page, the list shows it
// once more in its strip and nowhere else, and every tree once, also where reply times are shared across a
// page's end.
TEST_F(CommunityFront, AGrovePulledAndDraggedAtItsEndShowsEachTreeOnce) {
  const QString pinned = QStringLiteral("置顶的林中树");
  plant(pinned, 1600000000, 0, true);
  QStringList expected{pinned};
  for (int i = 0; i < 24; ++i) plant(QStringLiteral("林中树%1号").arg(i), 1700000000 - i / 4);
  // Four trees to a time; the later planted first within one.
  for (int group = 0; group < 6; ++group) {
    for (int k = 3; k >= 0; --k) expected.append(QStringLiteral("林中树%1号").arg(group * 4 + k));
  }
  auto screen = std::make_shared<OMGroveViewController>();
  screen->setGrove(grove());
  show(screen);
  const auto& list = screen->tableView1();
  const auto& source = screen->groveNormalDataSource();
  ASSERT_TRUE(settleUntil([&] { return source->bellModels().size() == 1 && !source->treeModels().empty(); }));

  driver_->pan({187, 200}, {187, 450}, 0.6, 12);
  ASSERT_TRUE(settleUntil([&] { return !spinning(list); }));
  const auto more = UIScrollView_KRInfiniteScrolling::bottomInfiniteScrollingView(*list);
  ASSERT_TRUE(more);
  for (int drag = 0; drag < 20 && more->enabled(); ++drag) {
    driver_->pan({187, 600}, {187, 150}, 0.3, 10);
    settleUntil([&] { return more->state() == KRInfiniteScrollingStateStopped; });
  }
  EXPECT_FALSE(more->enabled()) << "the list reached its end";
  EXPECT_EQ(titles(source->treeModels()), expected);
  EXPECT_EQ(source->bellModels().front()->title().toString(), pinned);
}

// A grove opened with one tree gets eleven more from the partner. The pull on the short list asks for a next page
// too, by the one tree's cursor; its empty answer must not end the paging of the ten the pull brought, so a drag
// at the end still reaches the oldest tree, each tree once.
TEST_F(CommunityFront, AShortGrovePulledAfterThePartnerPlantedStillPagesToItsOldestTree) {
  plant(QStringLiteral("最早的树"), 1690000000);
  auto screen = std::make_shared<OMGroveViewController>();
  screen->setGrove(grove());
  show(screen);
  const auto& list = screen->tableView1();
  const auto& source = screen->groveNormalDataSource();
  ASSERT_TRUE(settleUntil([&] { return source->treeModels().size() == 1 && !spinning(list); }));
  const auto more = UIScrollView_KRInfiniteScrolling::bottomInfiniteScrollingView(*list);
  ASSERT_TRUE(more);

  QStringList expected;
  for (int i = 0; i < 11; ++i) plant(QStringLiteral("新种的树%1号").arg(i), 1700000000 + i);
  for (int i = 10; i >= 0; --i) expected.append(QStringLiteral("新种的树%1号").arg(i));
  expected.append(QStringLiteral("最早的树"));

  driver_->pan({187, 200}, {187, 450}, 0.6, 12);
  waitUntil([&] { return !spinning(list) && more->state() == KRInfiniteScrollingStateStopped; }, 10);
  EXPECT_FALSE(spinning(list));
  EXPECT_EQ(more->state(), KRInfiniteScrollingStateStopped);
  EXPECT_EQ(titles(source->treeModels()), expected.mid(0, 10));
  EXPECT_TRUE(more->enabled()) << "a full page came: there may be more";

  for (int drag = 0; drag < 6 && more->enabled(); ++drag) {
    driver_->pan({187, 600}, {187, 150}, 0.3, 10);
    waitUntil([&] { return more->state() == KRInfiniteScrollingStateStopped; }, 10);
  }
  EXPECT_EQ(titles(source->treeModels()), expected);
  EXPECT_FALSE(more->enabled()) << "the list reached its end";
}

TEST_F(CommunityFront, ThePlantGuideShowsOnceAndThePlantButtonOpensPlanting) {
  fnd::UserDefaults::standardUserDefaults()->setBool(false, QLatin1String(OMGroveViewController::kGuideKey));
  fnd::Device::setModelIdentifier(QStringLiteral("iPhone7,2"));
  const auto overlay = [this] {
    return driver_->findView([](const ui::View& v) { return dynamic_cast<const ui::SpotlightOverlay*>(&v) != nullptr; });
  };
  auto first = std::make_shared<OMGroveViewController>();
  first->setGrove_id(groveId_);
  show(first);
  advance(0.1);
  EXPECT_FALSE(overlay());
  advance(0.2);
  ASSERT_TRUE(overlay());
  EXPECT_TRUE(fnd::UserDefaults::standardUserDefaults()->boolForKey(QLatin1String(OMGroveViewController::kGuideKey)));
  driver_->tapAt({20, 300});
  advance(0.5);
  EXPECT_FALSE(overlay());
  first->plantTree();
  advance(1.0);
  const auto presented = std::dynamic_pointer_cast<ui::NavigationController>(first->presentedViewController());
  ASSERT_TRUE(presented);
  const auto planting = std::dynamic_pointer_cast<OMCreateViewController>(presented->topViewController());
  ASSERT_TRUE(planting);
  EXPECT_EQ(fnd::integerValueOf(planting->grove_id()), groveId_);
  first->dismissViewControllerAnimated(false);
  advance(0.6);

  auto second = std::make_shared<OMGroveViewController>();
  second->setGrove_id(groveId_);
  show(second);
  advance(1.0);
  EXPECT_FALSE(overlay());
}

TEST_F(CommunityFront, TheRankListPutsTheUserFirstAndKeepsItsRowsOnFailure) {
  const qint64 me = seedCommunityUser();
  for (int i = 0; i < 2; ++i) {
    community_->database().insert(
        "INSERT INTO trees(block_id, user_id, title, content, create_timestamp, last_reply_timestamp) "
        "VALUES(?, ?, '我的树写得很长', '内容', ?, ?)",
        {groveId_, me, QDateTime::currentSecsSinceEpoch(), QDateTime::currentSecsSinceEpoch()});
  }
  community_->database().insert(
      "INSERT INTO trees(block_id, user_id, title, content, create_timestamp, last_reply_timestamp) "
      "VALUES(?, 1, '别人的树很长很长', '内容', ?, ?)",
      {groveId_, QDateTime::currentSecsSinceEpoch(), QDateTime::currentSecsSinceEpoch()});
  auto rank = std::make_shared<OMRankListViewController>();
  rank->setBlock_id(QString::number(groveId_));
  show(rank);
  ASSERT_TRUE(settleUntil([&] { return rank->rankInfos().size() == 3; }));
  EXPECT_DOUBLE_EQ(rank->rankInfos()[0]->size().height, 75);
  EXPECT_FALSE(spinning(rank->tableView()));
  const QImage shot = driver_->screenshot();
  // The own card's white band, then the grey list.
  EXPECT_EQ(pixel(shot, 200, 64 + 5), QColor(Qt::white));
  EXPECT_EQ(pixel(shot, 200, 64 + 75 + 20), QColor(0xF5, 0xF7, 0xFA));

  community_->service().injectFault(standin::Fault::retWithNullData("/api/v2/rank/", 30004, "无"));
  ui::PullToRefreshView::pullToRefreshViewOf(*rank->tableView())->startRefreshing(false);
  runUntil([&] { return !spinning(rank->tableView()); }, 10);
  EXPECT_EQ(rank->rankInfos().size(), 3u);
  // So does a reply without the list and the user's own row (ret 0, no data).
  community_->service().injectFault(standin::Fault::httpStatus("/api/v2/rank/", 200, 0));
  ui::PullToRefreshView::pullToRefreshViewOf(*rank->tableView())->startRefreshing(false);
  runUntil([&] { return !spinning(rank->tableView()); }, 10);
  EXPECT_EQ(rank->rankInfos().size(), 3u);
  rank->showScoreDetail();
  const auto rules = top<KRWebViewController>();
  ASSERT_TRUE(rules);
  EXPECT_TRUE(rules->url().startsWith(OMScoreRuleViewController::rulesURL().toString())) << rules->url().toStdString();
  EXPECT_EQ(rules->title(), QStringLiteral("积分规则"));
  EXPECT_EQ(OMScoreRuleViewController::rulesURL().path(), "/rank_rules.html");
  EXPECT_TRUE(pages().isEmpty());

  // Without a checked grove id nothing is asked and the spinner stops.
  community_->service().clearCalls();
  auto bad = std::make_shared<OMRankListViewController>();
  bad->setBlock_id(QStringLiteral("1/../2"));
  show(bad);
  advance(1.0);
  EXPECT_TRUE(callsTo("/api/v2/rank/credit/block/").empty());
  EXPECT_FALSE(spinning(bad->tableView()));
}

TEST_F(CommunityFront, MyScoreListsEachGroveShowsTheCacheNextTimeAndOpensTheGrove) {
  const qint64 me = seedCommunityUser();
  OMUserInfo::shareInfo()->setUser(std::make_shared<OMRestUser>(QJsonObject{{"id", me}}));
  auto score = show(std::make_shared<OMMyScoreViewController>());
  ASSERT_TRUE(settleUntil([&] { return int(score->scoreModels().size()) == groveRows(); }));
  const auto cell = std::dynamic_pointer_cast<OMMyScoreCell>(score->tableView()->cellForRowAtIndexPath({0, 0}));
  ASSERT_TRUE(cell);
  EXPECT_EQ(cell->labels()[8]->text(), "另一半:0");
  OMListSupport::waitForCacheWrites();

  // A reply without "block_credit" (ret 0, no data) keeps the rows and the file.
  community_->service().injectFault(standin::Fault::httpStatus("/api/v2/credit/", 200, 0));
  score->fetchNewData();
  runUntil([] { return false; }, 1.0);
  EXPECT_EQ(int(score->scoreModels().size()), groveRows());
  OMListSupport::waitForCacheWrites();

  community_->service().injectFault(standin::Fault::delay("/api/v2/credit/", 2.0));
  auto again = show(std::make_shared<OMMyScoreViewController>());
  EXPECT_EQ(int(again->scoreModels().size()), groveRows());
  again->didSelectRowAtIndexPath(*again->tableView(), {0, 0});
  advance(0.6);
  EXPECT_TRUE(std::dynamic_pointer_cast<OMGroveViewController>(nav_->topViewController()));
  runUntil([] { return false; }, 2.5);
}

// Random touches once left a search with no way out: a drag that began on the bar scrolled the list under the
// overlays, the bar and its Cancel went out of sight and the results covered the screen.
TEST_F(CommunityFront, ARunningTreeSearchKeepsItsBarInSightThroughDragsAndCancelEndsIt) {
  const auto root = show(std::make_shared<OMMainViewController>());
  ASSERT_TRUE(settleUntil([&] { return rows(root->tableView()) == groveRows() + 1; }));
  const auto& list = root->tableView();
  const auto& bar = root->search()->searchController()->searchBar();
  const auto barInWindow = [&] { return bar->convertRectToView(bar->bounds(), nullptr); };
  // A slow pull uncovers the bar tucked under the navigation bar.
  driver_->pan({187, 300}, {187, 344}, 1.0, 20);
  advance(0.6);
  ASSERT_GE(barInWindow().minY(), 60.0);
  driver_->tapAt({120, barInWindow().midY()});
  advance(0.6);
  ASSERT_TRUE(root->search()->searchController()->isActive());
  const ui::Rect searching = barInWindow();
  EXPECT_GE(searching.minY(), 0.0);

  // A fling up and a drag down, both begun on the bar.
  driver_->swipe({60, searching.midY()}, {60, searching.midY() + 400}, 0.1);
  advance(1.0);
  driver_->pan({60, searching.midY()}, {60, searching.midY() - 300}, 0.3, 10);
  advance(1.0);
  EXPECT_EQ(barInWindow(), searching);
  EXPECT_TRUE(bar->showsCancelButton());

  window_->layoutIfNeeded();
  driver_->tap(bar->cancelButton());
  advance(1.0);
  EXPECT_FALSE(root->search()->searchController()->isActive());
  EXPECT_FALSE(nav_->isNavigationBarHidden());
  // The list scrolls again.
  const double before = list->contentOffset().y;
  driver_->pan({187, 500}, {187, 300}, 0.5, 10);
  advance(1.0);
  EXPECT_NE(list->contentOffset().y, before);
}

// A tree opened from the search results once came up without a navigation bar (the search had set it aside), so
// nothing led back. The tree brings its bar; its back button returns to the results, still searching.
TEST_F(CommunityFront, ATreeOpenedFromTheSearchHasItsBarAndBackReturnsToTheSearch) {
  // A word no other case plants: the service keeps what earlier cases planted.
  for (int i = 0; i < 2; ++i) plant(QStringLiteral("星河栈道%1号").arg(i), 1700000000 + i);
  for (const bool inGrove : {false, true}) {
    SCOPED_TRACE(inGrove ? "a grove" : "the groves page");
    std::shared_ptr<ui::ViewController> screen;
    std::shared_ptr<OMTreeSearchHeader> search;
    if (inGrove) {
      auto g = std::make_shared<OMGroveViewController>();
      g->setGrove(grove());
      show(g);
      ASSERT_TRUE(settleUntil([&] { return rows(g->tableView1()) >= 3; }));
      screen = g, search = g->search();
    } else {
      auto root = std::make_shared<OMMainViewController>();
      show(root);
      ASSERT_TRUE(settleUntil([&] { return rows(root->tableView()) == groveRows() + 1; }));
      screen = root, search = root->search();
    }
    const auto& bar = search->searchController()->searchBar();
    EXPECT_EQ(bar->placeholder(), QStringLiteral("搜索"));
    const auto inWindow = [](const ui::View::Ptr& v) { return v->convertRectToView(v->bounds(), nullptr); };
    driver_->pan({187, 300}, {187, 344}, 1.0, 20);
    advance(0.6);
    driver_->tapAt({120, inWindow(bar).midY()});
    advance(0.6);
    ASSERT_TRUE(search->searchController()->isActive());
    korrintest::KeyboardDriver keys(window_);
    ASSERT_TRUE(keys.type(QStringLiteral("星河栈道")));
    ASSERT_TRUE(keys.pressReturn());
    ASSERT_TRUE(settleUntil([&] { return search->groveSearchDataSource()->treeModels().size() == 2; }));
    EXPECT_TRUE(nav_->isNavigationBarHidden());

    const auto& results = search->searchResultTableView();
    window_->layoutIfNeeded();
    const ui::Rect row = results->convertRectToView(results->rectForRowAtIndexPath({0, 0}), nullptr);
    driver_->tapAt({row.midX(), row.midY()});
    const auto tree = top<OMTreeViewController>();
    ASSERT_TRUE(tree);
    EXPECT_FALSE(nav_->isNavigationBarHidden());
    const auto& navBar = nav_->navigationBar();
    window_->layoutIfNeeded();
    ASSERT_FALSE(navBar->isHidden());
    const ui::View::Ptr back = navBar->leftViews().empty() ? navBar->backButtonView() : navBar->leftViews().front();
    ASSERT_TRUE(back);
    const ui::Rect backRect = inWindow(back);
    EXPECT_GE(backRect.minY(), 0.0);
    EXPECT_FALSE(navBar->rightViews().empty()) << "the share and more buttons";
    driver_->tapAt({backRect.midX(), backRect.midY()});
    advance(0.6);

    EXPECT_EQ(nav_->topViewController(), screen);
    EXPECT_TRUE(search->searchController()->isActive());
    EXPECT_TRUE(search->searchController()->isShowingResults());
    EXPECT_TRUE(nav_->isNavigationBarHidden());
    EXPECT_EQ(rows(results), 2);
    window_->layoutIfNeeded();
    driver_->tap(bar->cancelButton());
    advance(1.0);
    EXPECT_FALSE(search->searchController()->isActive());
    EXPECT_FALSE(nav_->isNavigationBarHidden());
  }
}

}  // namespace

// The groves list rests with its search bar tucked under the bar, past the top of its short content. A tap on a
// grove row (a list at rest, nothing to catch) opens the grove and leaves the list where it was: back on it, the
// rows stand where they stood, not pulled down by the bar's height.
TEST_F(CommunityFront, AGroveOpenedByItsRowLeavesTheSearchBarTuckedUnderTheBar) {
  const auto root = show(std::make_shared<OMMainViewController>());
  ASSERT_TRUE(settleUntil([&] { return rows(root->tableView()) > 1; }));
  const auto list = root->tableView();
  const double tucked = list->contentOffset().y;
  ASSERT_GT(tucked, -list->contentInset().top) << "the search bar starts under the bar";
  const auto row = list->cellForRowAtIndexPath(ui::IndexPath(1, 0));
  ASSERT_TRUE(row);
  driver_->tap(row);
  const auto grove = top<OMGroveViewController>();
  ASSERT_TRUE(grove);
  EXPECT_DOUBLE_EQ(list->contentOffset().y, tucked);
  nav_->popViewControllerAnimated(true);
  advance(1.0);
  EXPECT_DOUBLE_EQ(list->contentOffset().y, tucked);
}
