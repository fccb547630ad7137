#include "tests/Classes/shell/MainInterfaceFixture.h"
#include "tests/support/WebTestProgram.h"
#include "tests/Platform/Web/PageTouchProbe.h"
#include "tests/Classes/account/ConfigurationScope.h"

#include "Classes/DB/KRStoreCatalogue.h"
#include "Classes/DB/rows/KRPlugin.h"
#include "Classes/account/KRRegisterViewController.h"
#include "Classes/discover/KRDiscoverViewController.h"
#include "Classes/discover/KRWebPageScreens.h"
#include "Classes/settings/KRSettingViewController.h"
#include "Platform/Clients/Payment/PaymentClient.h"
#include "Platform/Foundation/Pasteboard.h"
#include "Platform/UI/Animation/Animator.h"
#include "Platform/UI/Controllers/NavigationBar.h"
#include "Platform/UI/Controllers/NavigationController.h"
#include "Platform/UI/Controllers/NavigationItem.h"
#include "Platform/UI/Lists/TableView.h"
#include "Platform/UI/Views/FrameScheduler.h"
#include "Libraries/KRTabBarController/KRTabBarController.h"
#include "standin/couple/RouteHelpers.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QWidget>

#include <cmath>
#include <utility>
#include <vector>

namespace {

const testing::Environment* const kServices = testing::AddGlobalTestEnvironment(new MainInterfaceServices);

// The browser screens on pages the couple stand-in serves, rendered by the real engine.
class WebScreensTest : public MainInterface {
 protected:
  void SetUp() override {
    MainInterface::SetUp();
    (void)kServices;
    clients::PaymentClient::shared().resetForTests();
  }
  void TearDown() override {
    clients::PaymentClient::shared().resetForTests();
    MainInterface::TearDown();
  }

  template <typename Screen>
  std::shared_ptr<Screen> open(std::shared_ptr<Screen> screen) {
    mount(screen);
    EXPECT_TRUE(runUntil([&] { return !screen->webView()->isLoading() && screen->webView()->frameCount() > 0 &&
                                      !screen->webView()->currentAddress().isEmpty(); }, 30));
    return screen;
  }

  QVariant evaluate(const ui::WebView::Ptr& web, const QString& script) {
    const auto answer = korrintest::askPage(web, script);
    EXPECT_TRUE(runUntil([&] { return answer->done; }, 10));
    return answer->value;
  }

  // What the page's callbacks received: [callback, text] pairs.
  QVariantList answers(const ui::WebView::Ptr& web) { return evaluate(web, QStringLiteral("window.answers")).toList(); }

  // Where a point of the page is on screen: the page starts below the bars that cover its view.
  static ui::Point onPage(const ui::WebView::Ptr& web, double x, double y) {
    return web->convertPointToView({x + web->contentInset().left, y + web->contentInset().top}, nullptr);
  }

  // The bottom edge of a navigation bar on screen, in points.
  static double barBottom(ui::NavigationController& nav) {
    const auto bar = nav.navigationBar();
    return bar->convertRectToView(bar->bounds(), nullptr).maxY();
  }

  QString serviceAddress(const QString& path) const {
    return QStringLiteral("http://%1%2").arg(standin_test::coupleStandin().hostAndPort(), path);
  }
};

// Whether this process has mapped the web engine's module.
bool engineMapped() {
  QFile maps(QStringLiteral("/proc/self/maps"));
  return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libkorrin_web_engine.so");
}

// The engine's pages made so far in this process, closed ones included (the loop is turned by hand here, so a
// closed page's widget, let go through deferred deletion, stays).
int enginePages() {
  int pages = 0;
  for (const QWidget* widget : QApplication::allWidgets()) pages += widget->inherits("QWebEngineView") ? 1 : 0;
  return pages;
}

// Pixels two frames of the window differ in.
int differingPixels(const QImage& a, const QImage& b) {
  if (a.size() != b.size()) return a.width() * a.height();
  int n = 0;
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) n += a.pixel(x, y) != b.pixel(x, y) ? 1 : 0;
  }
  return n;
}

// A run opens the web engine at its first page, which holds the main thread up for a long while. The tap on
// 发现's first row is answered first: each frame of the pushed screen sliding in is drawn and shown before the
// engine opens, and the page loads behind the screen once it stands. Defined first in its program, so that it runs
// before any other case has opened the engine.
TEST_F(WebScreensTest, TheFirstPageOfARunAnswersItsTapBeforeTheEngineOpens) {
  ASSERT_FALSE(engineMapped()) << "an earlier case opened the engine: this one must run first in its process";
  // Frames drawn as a desktop window draws them: it listens for the screen's asking.
  const struct Listening {
    int id = ui::FrameScheduler::addListener([](double) {});
    ~Listening() { ui::FrameScheduler::removeListener(id); }
  } listening;
  driver().tap(menu_->tabBar()->items()[2]);
  settle();
  const auto nav = std::dynamic_pointer_cast<ui::NavigationController>(drawer_->viewControllers().at(2));
  ASSERT_NE(nav, nullptr);
  const QImage discover = driver().screenshot().copy();
  const auto cell = discover_->tableView()->cellForRowAtIndexPath(ui::IndexPath(0, 0));
  ASSERT_NE(cell, nullptr);

  driver().tap(cell);
  const auto page = std::dynamic_pointer_cast<KRBookViewController>(nav->topViewController());
  ASSERT_NE(page, nullptr);
  EXPECT_FALSE(engineMapped()) << "the tap opened the engine before its answer was drawn";
  EXPECT_TRUE(page->webView()->isLoading());
  QImage frame = driver().screenshot().copy();
  int frames = 1;
  // The push's frames, a display beat apart; after each the loop turns, as the desktop window's does. The slide
  // and the bar's fade begin where they stand, so the tap shows from the next beat on.
  while (ui::Animator::shared().needsFrames() && frames < 120) {
    EXPECT_FALSE(engineMapped()) << "the engine opened while the push slid in, after " << frames << " frames";
    advance(1.0 / 60);
    frame = driver().screenshot().copy();
    ++frames;
    if (frames == 2) EXPECT_GT(differingPixels(discover, frame), 0) << "a beat after the tap, nothing of it shows";
  }
  // The screen stands: the list is gone, and the page is still on its way.
  EXPECT_GT(differingPixels(discover, frame), frame.width() * frame.height() / 4);
  EXPECT_FALSE(engineMapped());

  ASSERT_TRUE(runUntil([&] { return !page->webView()->isLoading() && page->webView()->frameCount() > 0; }, 30));
  EXPECT_TRUE(engineMapped());
  EXPECT_TRUE(page->webView()->currentAddress().startsWith(serviceAddress(QStringLiteral("/mall/goods/show"))))
      << page->webView()->currentAddress().toStdString();
}

// Every later page too: making a page and starting its load hold the main thread up long enough to miss frames of
// the push, so 使用帮助's tap is answered by its screen sliding in whole, frame by frame, and the page is made and
// loads once the screen stands.
TEST_F(WebScreensTest, TheHelpPageIsMadeOnceItsScreenStands) {
  ConfigurationScope configuration;
  configuration.set(QStringLiteral("settings"), {{QStringLiteral("web_host"), standin_test::coupleStandin().hostAndPort()}});
  // A page of the run was opened and left: the engine is open.
  driver().tap(menu_->tabBar()->items()[2]);
  settle();
  const auto discoverNav = std::dynamic_pointer_cast<ui::NavigationController>(drawer_->viewControllers().at(2));
  ASSERT_NE(discoverNav, nullptr);
  driver().tap(discover_->tableView()->cellForRowAtIndexPath(ui::IndexPath(0, 0)));
  settle();
  const auto mall = std::dynamic_pointer_cast<KRBookViewController>(discoverNav->topViewController());
  ASSERT_NE(mall, nullptr);
  ASSERT_TRUE(runUntil([&] { return !mall->webView()->isLoading() && !mall->webView()->currentAddress().isEmpty(); }, 30));
  discoverNav->popViewControllerAnimated(false);
  settle();

  // From here frames are drawn as a desktop window draws them.
  const struct Listening {
    int id = ui::FrameScheduler::addListener([](double) {});
    ~Listening() { ui::FrameScheduler::removeListener(id); }
  } listening;
  driver().tap(menu_->tabBar()->items()[3]);
  settle();
  const auto nav = std::dynamic_pointer_cast<ui::NavigationController>(drawer_->viewControllers().at(3));
  ASSERT_NE(nav, nullptr);
  window_->layoutIfNeeded();
  const auto row = settings_->tableView()->cellForRowAtIndexPath(ui::IndexPath(0, 1));
  ASSERT_NE(row, nullptr);
  const int pages = enginePages();
  driver().tap(row);
  const auto help = std::dynamic_pointer_cast<KRQuestionViewController>(nav->topViewController());
  ASSERT_NE(help, nullptr);
  EXPECT_TRUE(help->webView()->isLoading());
  (void)driver().screenshot();
  int frames = 1;
  while (ui::Animator::shared().needsFrames() && frames < 120) {
    if (enginePages() != pages) {
      ADD_FAILURE() << "the page was made while its screen slid in, after " << frames << " frames";
      break;
    }
    advance(1.0 / 60);
    (void)driver().screenshot();
    ++frames;
  }
  EXPECT_GT(frames, 5) << "the screen did not slide in";

  ASSERT_TRUE(runUntil([&] { return !help->webView()->isLoading() && !help->webView()->currentAddress().isEmpty(); }, 30));
  EXPECT_EQ(enginePages(), pages + 1);
  EXPECT_TRUE(help->webView()->currentAddress().startsWith(serviceAddress(QStringLiteral("/qa.html?platform=0&version="))))
      << help->webView()->currentAddress().toStdString();
}

TEST_F(WebScreensTest, MallPagePaysThroughTheBridgeWithATouch) {
  // Only the mall's own mark is the page's to clear; the table starts with the mall alone.
  ASSERT_TRUE(engine()->deleteModel<KRPlugin>());
  auto plugin = std::make_shared<KRPlugin>();
  plugin->setTitle(QStringLiteral("晴川手札"));
  plugin->setIs_new(1);
  ASSERT_TRUE(engine()->insertModel(plugin));

  auto mall = open(std::make_shared<KRBookViewController>());
  EXPECT_TRUE(mall->url().startsWith(serviceAddress(QStringLiteral("/mall/goods/show?access_token="))));
  EXPECT_TRUE(mall->url().endsWith(QLatin1String("&fromapp=1")));
  EXPECT_EQ(engine()->selectCountModel<KRPlugin>(KRStoreCatalogue::newPlugins()), 0);
  EXPECT_TRUE(runUntil([&] { return mall->title() == QStringLiteral("晴川商城"); }, 10));

  // The goods picture the service serves fills the top of the page (neither the page's white nor the pink its
  // box shows before the picture arrives), under the navigation bar.
  const ui::Point picturePoint = onPage(mall->webView(), 100, 100);
  QImage shot;
  QColor picture;
  EXPECT_TRUE(runUntil([&] {
    shot = driver().screenshot();
    const double scale = shot.width() / 375.0;
    picture = shot.pixelColor(int(picturePoint.x * scale), int(picturePoint.y * scale));
    return picture != QColor(Qt::white) && picture != QColor(0xf4, 0xb6, 0xc2);
  }, 10));
  shot.save(tempPath(QStringLiteral("mall.png")));
  // The navigation bar stays on top of the page.
  EXPECT_NE(shot.pixelColor(int(shot.width() / 2), 10), picture);

  // Below the page's state line, where the page has nothing.
  ASSERT_TRUE(korrintest::waitUntilPageTakesTouches(driver(), mall->webView(), onPage(mall->webView(), 187, 500)));
  driver().tapAt(onPage(mall->webView(), 187, 354));
  ASSERT_TRUE(runUntil([&] { return !answers(mall->webView()).isEmpty(); }, 10));
  const QVariantList first = answers(mall->webView()).front().toList();
  EXPECT_EQ(first.value(0).toString(), QStringLiteral("ok"));
  EXPECT_EQ(first.value(1).toString(), QStringLiteral("{\"result\":\"ok\"}"));
  ASSERT_EQ(clients::PaymentClient::shared().charges().size(), 1U);
  EXPECT_EQ(clients::PaymentClient::shared().charges().front().toObject().value("id").toString(), QStringLiteral("ch_mall_1"));
}

TEST_F(WebScreensTest, AnswersReachThePageUnalteredAndCraftedNamesGetNone) {
  auto page = open(std::make_shared<KRActivityViewController>(serviceAddress(QStringLiteral("/web/companion"))));
  const auto web = page->webView();
  const QString nasty = QStringLiteral("it's'); alert(1); ('</script>\\n \u2028 \"q\"");
  evaluate(web, QStringLiteral("korrinCall('copyText', {text: 'copied', echoMsg: %1}, 'ok'); 1")
                    .arg(QString::fromUtf8(QJsonDocument(QJsonArray{nasty}).toJson(QJsonDocument::Compact)).mid(1).chopped(1)));
  ASSERT_TRUE(runUntil([&] { return !answers(web).isEmpty(); }, 10));
  const QString text = answers(web).front().toList().value(1).toString();
  EXPECT_EQ(QJsonDocument::fromJson(text.toUtf8()).object().value("echoMsg").toString(), nasty);
  EXPECT_EQ(fnd::Pasteboard::generalPasteboard()->string(), QStringLiteral("copied"));

  for (const char* name : {"alert(1)//", "ok;window.hacked=1;ok", "window['ok']"}) {
    evaluate(web, QStringLiteral("korrinCall('callDeviceInfo', {}, %1); 1")
                      .arg(QString::fromUtf8(QJsonDocument(QJsonArray{QString::fromLatin1(name)}).toJson(QJsonDocument::Compact)).mid(1).chopped(1)));
  }
  evaluate(web, QStringLiteral("korrinCall('nothing', {}, 'ok', 'fail'); 1"));
  ASSERT_TRUE(runUntil([&] { return answers(web).size() == 2; }, 10));
  EXPECT_EQ(answers(web).back().toList().value(1).toString(),
            QStringLiteral("{\"error\":\"Cannot process function nothing. Function not found\"}"));
  EXPECT_FALSE(evaluate(web, QStringLiteral("window.hacked === 1")).toBool());
}

TEST_F(WebScreensTest, HiddenFrameCallsReachTheBridge) {
  auto page = open(std::make_shared<KRActivityViewController>(serviceAddress(QStringLiteral("/web/companion"))));
  const auto web = page->webView();
  fnd::Pasteboard::generalPasteboard()->setString(QStringLiteral("mine"));
  evaluate(web, QStringLiteral(
                    "var f = document.createElement('iframe'); f.style.display = 'none';"
                    "f.src = 'norvurl://' + encodeURIComponent(JSON.stringify({call: 'copyText', args: {text: 'framed', echoMsg: 7}, success: 'ok'}));"
                    "document.body.appendChild(f); 1"));
  ASSERT_TRUE(runUntil([&] { return !answers(web).isEmpty(); }, 10));
  EXPECT_EQ(answers(web).front().toList().value(1).toString(), QStringLiteral("{\"echoMsg\":7}"));
  EXPECT_EQ(fnd::Pasteboard::generalPasteboard()->string(), QStringLiteral("framed"));
}

TEST_F(WebScreensTest, PagesOfAnotherHostGetNoTokenAndNoBridge) {
  // The same server under another name is another site.
  QString other = serviceAddress(QStringLiteral("/mall/goods/show"));
  other.replace(QStringLiteral("127.0.0.1"), QStringLiteral("localhost"));
  auto page = open(std::make_shared<KRActivityViewController>(other));
  EXPECT_EQ(page->url(), other);
  fnd::Pasteboard::generalPasteboard()->setString(QStringLiteral("mine"));
  evaluate(page->webView(), QStringLiteral("korrinCall('copyText', {text: 'theirs'}, 'ok', 'fail'); 1"));
  // The tap below is heard by the page, so what it does not do shows.
  ASSERT_TRUE(korrintest::waitUntilPageTakesTouches(driver(), page->webView(), onPage(page->webView(), 187, 500)));
  driver().tapAt(onPage(page->webView(), 187, 354));
  runUntil([] { return false; }, 1.0);
  EXPECT_TRUE(answers(page->webView()).isEmpty());
  EXPECT_TRUE(clients::PaymentClient::shared().charges().empty());
  EXPECT_EQ(fnd::Pasteboard::generalPasteboard()->string(), QStringLiteral("mine"));
}

TEST_F(WebScreensTest, LinksMoveInHistoryAndTheHelpPageKeepsItsTitle) {
  auto help = open(std::make_shared<KRQuestionViewController>(serviceAddress(QStringLiteral("/qa.html?platform=0"))));
  EXPECT_EQ(help->title(), QStringLiteral("使用帮助"));
  EXPECT_TRUE(help->navigationItem()->leftBarButtonItems().empty());

  auto companion = std::make_shared<KRActivityViewController>(serviceAddress(QStringLiteral("/web/companion")));
  nav_->pushViewController(companion, false);
  settle();
  ASSERT_TRUE(runUntil([&] { return companion->title() == QStringLiteral("zove"); }, 30));
  ASSERT_TRUE(runUntil([&] { return !companion->webView()->isLoading() && companion->webView()->frameCount() > 0; }, 10));
  ASSERT_TRUE(korrintest::waitUntilPageTakesTouches(driver(), companion->webView(), onPage(companion->webView(), 187, 500)));
  driver().tapAt(onPage(companion->webView(), 60, 200));

  ASSERT_TRUE(runUntil([&] { return companion->title() == QStringLiteral("电影 1"); }, 30));
  ASSERT_TRUE(runUntil([&] { return companion->navigationItem()->leftBarButtonItems().size() == 1; }, 10));
  EXPECT_EQ(companion->navigationItem()->leftBarButtonItems().front()->title(), QStringLiteral("后退"));
  companion->webView()->goBack();
  ASSERT_TRUE(runUntil([&] { return companion->title() == QStringLiteral("zove") && companion->navigationItem()->leftBarButtonItems().empty(); }, 30));
}

// The rows of a picture that hold dark (text) pixels, as a mask per row.
std::vector<std::vector<bool>> darkRows(const QImage& image, int top, int bottom) {
  std::vector<std::vector<bool>> rows;
  for (int y = top; y < bottom; ++y) {
    std::vector<bool> row(image.width());
    for (int x = 0; x < image.width(); ++x) row[x] = image.pixelColor(x, y).lightness() < 120;
    rows.push_back(std::move(row));
  }
  return rows;
}

// The first run of rows with dark pixels at or below `from`: [first, end).
std::pair<int, int> firstTextBand(const QImage& image, int from) {
  const auto hasDark = [&](int y) {
    for (int x = 0; x < image.width(); ++x) {
      if (image.pixelColor(x, y).lightness() < 120) return true;
    }
    return false;
  };
  int y = from;
  while (y < image.height() && !hasDark(y)) ++y;
  const int first = y;
  while (y < image.height() && hasDark(y)) ++y;
  return {first, y};
}

TEST_F(WebScreensTest, TheAgreementsHeadingShowsBelowTheBar) {
  ConfigurationScope configuration;
  configuration.set(QStringLiteral("account"),
                    {{QStringLiteral("static_web_host"), standin_test::coupleStandin().hostAndPort()}});
  // The sign-up page opens the agreement in the browser with a bar of its own.
  auto signUp = std::make_shared<KRRegisterViewController>();
  mount(signUp);
  driver().tap(signUp->protocolLabel());
  settle();
  const auto nav = std::dynamic_pointer_cast<ui::NavigationController>(signUp->presentedViewController());
  ASSERT_NE(nav, nullptr);
  const auto browser = std::dynamic_pointer_cast<KRWebViewController>(nav->topViewController());
  ASSERT_NE(browser, nullptr);
  const auto web = browser->webView();
  ASSERT_TRUE(runUntil([&] { return !web->isLoading() && web->frameCount() > 0 && browser->title() == QStringLiteral("用户协议"); }, 30));
  // The web view keeps the screen's frame, under the translucent bar.
  EXPECT_EQ(web->convertRectToView(web->bounds(), nullptr).minY(), 0);

  // The page's first line of text, its heading, in the engine's picture; then the same rows on screen, as the
  // first text below the bar (with the page under the bar they would be hidden, and the first text there would
  // be the paragraph after it).
  QImage frame;
  std::pair<int, int> heading;
  ASSERT_TRUE(runUntil([&] {
    frame = web->lastFrame();
    heading = firstTextBand(frame, 0);
    return heading.second > heading.first;
  }, 10));
  QImage shot;
  const double bottom = barBottom(*nav);
  std::pair<int, int> below;
  EXPECT_TRUE(runUntil([&] {
    shot = driver().screenshot();
    if (shot.width() != frame.width()) return false;
    below = firstTextBand(shot, int(std::ceil(bottom * shot.width() / 375.0)));
    return below.second - below.first == heading.second - heading.first &&
           darkRows(shot, below.first, below.second) == darkRows(frame, heading.first, heading.second);
  }, 10)) << "heading rows " << heading.first << ".." << heading.second << ", first text below the bar "
          << below.first << ".." << below.second;
  shot.save(tempPath(QStringLiteral("agreement.png")));
}

TEST_F(WebScreensTest, ALinkAtThePagesTopTakesATouchBelowTheBar) {
  auto page = std::make_shared<KRActivityViewController>(QString());
  mount(page);
  const auto web = page->webView();
  web->loadHTMLString(QStringLiteral("<html><head><title>top</title></head><body style='margin:0'>"
                                     "<a href='/web/film/1' style='display:block;height:30px;background:#e0245e'>"
                                     "电影</a></body></html>"),
                      serviceAddress(QStringLiteral("/")));
  ASSERT_TRUE(runUntil([&] { return !web->isLoading() && web->frameCount() > 0 && page->title() == QStringLiteral("top"); }, 30));
  // The link's strip is drawn right below the bar, and a touch there follows it (through the browser's own
  // decision on the address).
  const double bottom = barBottom(*nav_);
  QImage shot;
  EXPECT_TRUE(runUntil([&] {
    shot = driver().screenshot();
    const double scale = shot.width() / 375.0;
    return shot.pixelColor(int(187 * scale), int((bottom + 2) * scale)) == QColor(0xe0, 0x24, 0x5e) &&
           shot.pixelColor(int(187 * scale), int((bottom + 28) * scale)) == QColor(0xe0, 0x24, 0x5e);
  }, 10));
  ASSERT_TRUE(korrintest::waitUntilPageTakesTouches(driver(), web, {187, 500}));
  // What the finger needs besides: the page's own layout, not only its picture, has the link under the point.
  const ui::Point tap{187, bottom + 25};
  const ui::Point pageOrigin = onPage(web, 0, 0);
  const QString linkUnderFinger =
      QStringLiteral("(function () { var e = document.elementFromPoint(%1, %2);"
                     "  return !!(e && e.closest('a')) && window.scrollY === 0; })()")
          .arg(tap.x - pageOrigin.x)
          .arg(tap.y - pageOrigin.y);
  ASSERT_TRUE(runUntil([&] { return evaluate(web, linkUnderFinger).toBool(); }, 30));
  const auto hit = window_->hitTest(tap, nullptr);
  ASSERT_EQ(hit, web) << "the touch would go to another view";
  driver().tapAt(tap);
  // The film page's load (its poster is drawn by the stand-in on request) may take a while on a busy machine.
  EXPECT_TRUE(runUntil([&] { return page->title() == QStringLiteral("电影 1"); }, 60))
      << "title " << page->title().toStdString() << ", address " << web->currentAddress().toStdString()
      << (web->isLoading() ? ", still loading" : "");
}

TEST_F(WebScreensTest, EveryPlugInTheServiceListsOpensItsPageFromTheDiscoverTab) {
  // Both live in Shanghai; the weather page tells the same sky as the cover.
  standin_->database().change("UPDATE users SET city = ? WHERE lovers_id = ?", {QStringLiteral("上海:上海"), couple_.loversId});
  const QJsonObject sky = standin::couple_routes::weatherFor(QStringLiteral("上海:上海"));
  // The feed's first load stored the service's plug-ins.
  const auto stored = engine()->selectModel<KRPlugin>(KRStoreCatalogue::pluginsWithoutBook());
  ASSERT_TRUE(stored.has_value());
  const auto& plugins = *stored;
  ASSERT_EQ(plugins.size(), 3u);
  driver().tap(menu_->tabBar()->items()[2]);
  settle();
  const auto nav = std::dynamic_pointer_cast<ui::NavigationController>(drawer_->viewControllers().at(2));
  ASSERT_NE(nav, nullptr);
  const struct {
    QString title;
    QString path;
    QString shows;
  } expected[] = {
      {QStringLiteral("天气"), QStringLiteral("/plugin/weather"),
       QStringLiteral("上海 · %1 · %2°").arg(sky.value(QStringLiteral("condition")).toString()).arg(sky.value(QStringLiteral("temp")).toInt())},
      {QStringLiteral("晨间问候"), QStringLiteral("/plugin/sunshine"), QStringLiteral("早安")},
      {QStringLiteral("礼物小店"), QStringLiteral("/plugin/mall"), QStringLiteral("送给TA")},
  };
  for (int row = 0; row < 3; ++row) {
    const auto& want = expected[row];
    SCOPED_TRACE(want.title.toStdString());
    window_->layoutIfNeeded();
    const auto cell = discover_->tableView()->cellForRowAtIndexPath(ui::IndexPath(row, 2));
    ASSERT_NE(cell, nullptr);
    driver().tap(cell);
    settle();
    const auto page = std::dynamic_pointer_cast<KRActivityViewController>(nav->topViewController());
    ASSERT_NE(page, nullptr);
    const auto web = page->webView();
    ASSERT_TRUE(runUntil([&] { return !web->isLoading() && page->title() == want.title; }, 30)) << page->title().toStdString();
    EXPECT_TRUE(web->currentAddress().startsWith(serviceAddress(want.path + QStringLiteral("?access_token="))))
        << web->currentAddress().toStdString();
    const QString text = evaluate(web, QStringLiteral("document.body.innerText")).toString();
    EXPECT_TRUE(text.contains(want.shows)) << text.toStdString();
    // Its buttons are written in the page's face, not the engine's own for controls.
    const QString faces =
        evaluate(web, QStringLiteral(
                          "(function () { var body = getComputedStyle(document.body).fontFamily;"
                          "  return Array.from(document.querySelectorAll('button,input'))"
                          "    .map(function (e) { return e.textContent + ':' + getComputedStyle(e).fontFamily; })"
                          "    .filter(function (f) { return !f.endsWith(':' + body); }).join('|'); })()"))
            .toString();
    EXPECT_EQ(faces, QString()) << "controls in another face than the page's";
    // The plug-in's icon is the service's picture too.
    EXPECT_TRUE(plugins[row]->icon().toString().startsWith(serviceAddress(QStringLiteral("/plugin/icons/"))));
    nav->popViewControllerAnimated(false);
    settle();
  }
}

}  // namespace
