#include "tests/support/UIDriver.h"

#include "Platform/UI/Controllers/AlertView.h"
#include "Platform/UI/Views/WebView.h"
#include "Platform/UI/Web/QtWebEngine.h"
#include "tests/Platform/Web/PageTouchProbe.h"
#include "tests/support/WebTestProgram.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHostAddress>
#include <QTcpServer>
#include <QUrl>
#include <QWindow>

#include <algorithm>
#include <optional>
#include <utility>

namespace {

using korrintest::TestCase;

// A red page with a green box at (20, 20, 100, 100) points; tapping it turns it blue and sets the title.
const QString kPage = QStringLiteral(
    "<html><head><title>start</title></head><body style='margin:0;background:#ff0000'>"
    "<div id=box style='position:absolute;left:20px;top:20px;width:100px;height:100px;background:#00ff00'"
    " onclick=\"this.style.background='#0000ff';document.title='tapped'\"></div>"
    "<input id=field style='position:absolute;left:20px;top:200px;width:200px;height:40px'>"
    "<a id=next href='http://127.0.0.1:9/next' style='position:absolute;left:20px;top:300px'>next</a>"
    "<a id=bridge href='norvurl://%7B%22call%22%3A%22copyText%22%2C%22args%22%3A%7B%22text%22%3A%22a%2Fb%20%27x%22%7D%7D'"
    " style='position:absolute;left:20px;top:400px;width:100px;height:40px;display:block'>bridge</a>"
    "</body></html>");

class WebViewTest : public korrintest::UITestCase {
 protected:
  void SetUp() override {
    UITestCase::SetUp();
    web = std::make_shared<ui::WebView>(ui::Rect(0, 0, 375, 667));
    window()->addSubview(web);
    ui::WebView::Delegate delegate;
    delegate.shouldStartLoad = [this](const QString& address) {
      asked << address;
      return !refuse;
    };
    delegate.progress = [this](double fraction) { fractions.push_back(fraction); };
    delegate.didFinishLoad = [this] { ++finished; };
    web->setDelegate(delegate);
  }

  void TearDown() override {
    web.reset();
    UITestCase::TearDown();
  }

  // Loaded, with a picture delivered since the load began: the engine may send its last picture before the load's
  // end reaches us, and none after while the page stays still.
  void loadTestPage() {
    const int before = finished;
    const auto frames = web->frameCount();
    web->loadHTMLString(kPage, QStringLiteral("http://127.0.0.1:9/"));
    ASSERT_TRUE(TestCase::runUntil([&] { return finished > before; }, 30));
    ASSERT_TRUE(TestCase::runUntil([&] { return web->frameCount() > frames; }, 10));
    // The page's plain red, below everything on it.
    ASSERT_TRUE(korrintest::waitUntilPageTakesTouches(driver(), web, {300, 560}));
  }

  // The answer outlives a wait that gives up, so a late one lands nowhere harmful.
  QVariant evaluate(const QString& script) {
    const auto answer = korrintest::askPage(web, script);
    EXPECT_TRUE(TestCase::runUntil([&] { return answer->done; }, 10));
    return answer->value;
  }

  ui::WebView::Ptr web;
  QStringList asked;
  bool refuse = false;
  std::vector<double> fractions;
  int finished = 0;
};

TEST_F(WebViewTest, PageIsDrawnIntoTheWindowAndTouchesReachIt) {
  loadTestPage();
  // Chromium rasterizes a page in tiles, so the first frames after the load may still miss some of them.
  QImage shot = driver().screenshot();
  const double scale = shot.width() / 375.0;
  ASSERT_TRUE(TestCase::runUntil(
      [&] {
        shot = driver().screenshot();
        return shot.pixelColor(int(60 * scale), int(60 * scale)) == QColor(0, 255, 0);
      },
      10));
  shot.save(tempPath(QStringLiteral("web.png")));
  EXPECT_EQ(shot.pixelColor(int(200 * scale), int(60 * scale)), QColor(255, 0, 0));
  ASSERT_FALSE(fractions.empty());
  EXPECT_DOUBLE_EQ(fractions.back(), 1.0);

  driver().tapAt({60, 60});
  ASSERT_TRUE(TestCase::runUntil([&] { return web->pageTitle() == QStringLiteral("tapped"); }, 10));
  ASSERT_TRUE(TestCase::runUntil(
      [&] { return driver().screenshot().pixelColor(int(60 * scale), int(60 * scale)) == QColor(0, 0, 255); }, 10));
}

TEST_F(WebViewTest, InsetsKeepThePageAndItsTouchesInTheRest) {
  // Bars over the top 64 points and the bottom 49, as a navigation and a tab bar cover a browser screen.
  web->setContentInset({64, 0, 49, 0});
  loadTestPage();
  QImage shot;
  double scale = 2;
  ASSERT_TRUE(TestCase::runUntil(
      [&] {
        shot = driver().screenshot();
        scale = shot.width() / 375.0;
        return shot.pixelColor(int(60 * scale), int((64 + 60) * scale)) == QColor(0, 255, 0);
      },
      10));
  shot.save(tempPath(QStringLiteral("web-inset.png")));
  // The page starts at the inset: the box's top edge and the page's red above it; nothing of it under the bars.
  EXPECT_EQ(shot.pixelColor(int(60 * scale), int((64 + 21) * scale)), QColor(0, 255, 0));
  EXPECT_EQ(shot.pixelColor(int(60 * scale), int((64 + 19) * scale)), QColor(255, 0, 0));
  EXPECT_NE(shot.pixelColor(int(200 * scale), int(30 * scale)), QColor(255, 0, 0));
  EXPECT_NE(shot.pixelColor(int(200 * scale), int(640 * scale)), QColor(255, 0, 0));
  // Laid out in the rest, at the view's width.
  EXPECT_EQ(evaluate(QStringLiteral("window.innerHeight")).toInt(), 667 - 64 - 49);
  EXPECT_EQ(evaluate(QStringLiteral("window.innerWidth")).toInt(), 375);

  // A touch on the box where it is drawn, near its top edge, reaches it.
  driver().tapAt({60, 64 + 25});
  ASSERT_TRUE(TestCase::runUntil([&] { return web->pageTitle() == QStringLiteral("tapped"); }, 10));

  // Taken back, the page fills the view again.
  web->setContentInset({});
  web->layoutIfNeeded();
  EXPECT_TRUE(TestCase::runUntil([&] { return evaluate(QStringLiteral("window.innerHeight")).toInt() == 667; }, 10));
}

TEST_F(WebViewTest, KeysGoToTheFocusedField) {
  loadTestPage();
  driver().tapAt({100, 220});
  ASSERT_TRUE(TestCase::runUntil(
      [&] { return evaluate(QStringLiteral("document.activeElement.id")).toString() == QStringLiteral("field"); }, 10));
  web->sendKey(Qt::Key_A, QStringLiteral("a"));
  web->sendKey(Qt::Key_B, QStringLiteral("b"));
  EXPECT_TRUE(TestCase::runUntil(
      [&] { return evaluate(QStringLiteral("document.getElementById('field').value")).toString() == QStringLiteral("ab"); },
      10));
}

TEST_F(WebViewTest, NavigationHookDecidesAndSeesBridgeAddressesAsWritten) {
  loadTestPage();
  asked.clear();
  refuse = true;
  driver().tapAt({30, 305});
  ASSERT_TRUE(TestCase::runUntil([&] { return !asked.isEmpty(); }, 10));
  EXPECT_EQ(asked.front(), QStringLiteral("http://127.0.0.1:9/next"));
  EXPECT_EQ(evaluate(QStringLiteral("document.title")).toString(), QStringLiteral("start"));
  EXPECT_FALSE(web->canGoBack());

  asked.clear();
  driver().tapAt({50, 420});
  ASSERT_TRUE(TestCase::runUntil([&] { return !asked.isEmpty(); }, 10));
  EXPECT_EQ(asked.front(),
            QStringLiteral("norvurl://%7B%22call%22%3A%22copyText%22%2C%22args%22%3A%7B%22text%22%3A%22a%2Fb%20%27x%22%7D%7D"));
  // window.open with a bridge address opens nothing either.
  asked.clear();
  evaluate(QStringLiteral("window.open('NORVURL://%7B%7D'); 1"));
  ASSERT_TRUE(TestCase::runUntil([&] { return !asked.isEmpty(); }, 10));
  EXPECT_EQ(asked.front(), QStringLiteral("NORVURL://%7B%7D"));
}

TEST_F(WebViewTest, HiddenFramesWithBridgeAddressesAreHeardOnce) {
  loadTestPage();
  asked.clear();
  refuse = true;
  // The ways pages call out through frames: a new frame given its address before or after joining the page, one
  // frame kept and pointed again and again, and markup. A frame with a web address is the page's own business.
  evaluate(QStringLiteral(
      "var a = document.createElement('iframe'); a.style.display = 'none'; a.src = 'norvurl://%7B%22n%22%3A1%7D';"
      "document.body.appendChild(a); document.body.removeChild(a);"
      "var b = document.createElement('iframe'); document.body.appendChild(b); b.setAttribute('src', 'NORVURL://%7B%22n%22%3A2%7D');"
      "b.src = 'norvurl://%7B%22n%22%3A3%7D';"
      "var holder = document.createElement('div'); holder.innerHTML = '<p><iframe src=\"norvurl://%7B%22n%22%3A4%7D\"></iframe></p>';"
      "document.body.appendChild(holder);"
      "var web = document.createElement('iframe'); web.src = 'about:blank'; document.body.appendChild(web);"
      // A container that joins the page first and gets its frame after, in the same step.
      "var late = document.createElement('div'); document.body.appendChild(late);"
      "var f = document.createElement('iframe'); f.src = 'norvurl://%7B%22n%22%3A5%7D'; late.appendChild(f); 1"));
  ASSERT_TRUE(TestCase::runUntil([&] { return asked.size() >= 5; }, 10));
  // Pointed again at the same address later, a frame is heard again; this one also marks the end.
  evaluate(QStringLiteral("b.src = 'norvurl://%7B%22n%22%3A3%7D'; 1"));
  ASSERT_TRUE(TestCase::runUntil([&] { return asked.size() >= 6; }, 10));
  EXPECT_EQ(asked, QStringList({QStringLiteral("norvurl://%7B%22n%22%3A1%7D"), QStringLiteral("NORVURL://%7B%22n%22%3A2%7D"),
                                QStringLiteral("norvurl://%7B%22n%22%3A3%7D"), QStringLiteral("norvurl://%7B%22n%22%3A4%7D"),
                                QStringLiteral("norvurl://%7B%22n%22%3A5%7D"), QStringLiteral("norvurl://%7B%22n%22%3A3%7D")}));
  EXPECT_EQ(evaluate(QStringLiteral("document.title")).toString(), QStringLiteral("start"));
}

TEST_F(WebViewTest, ChannelOpensOnlyWebAndBridgeAddresses) {
  loadTestPage();
  asked.clear();
  int started = 0;
  ui::WebView::Delegate delegate;
  delegate.shouldStartLoad = [this](const QString& address) {
    asked << address;
    return true;
  };
  delegate.didStartLoad = [&] { ++started; };
  delegate.didFinishLoad = [this] { ++finished; };
  delegate.didFailLoad = [this](bool) { ++finished; };  // nothing listens on port 9
  web->setDelegate(delegate);
  // A page may talk to the channel itself rather than through links; the bridge address comes last, as a mark.
  evaluate(QStringLiteral(
      "new QWebChannel(qt.webChannelTransport, function (channel) {"
      "  ['file:///etc/hostname', 'data:text/html,<title>data</title>', 'javascript:document.title=1', 'about:blank',"
      "   'NORVURL://%7B%7D'].forEach(function (u) { channel.objects.korrin.open(u); });"
      "}); 1"));
  ASSERT_TRUE(TestCase::runUntil([&] { return !asked.isEmpty(); }, 10));
  EXPECT_EQ(asked, QStringList{QStringLiteral("NORVURL://%7B%7D")});
  EXPECT_EQ(evaluate(QStringLiteral("document.title")).toString(), QStringLiteral("start"));
  EXPECT_EQ(started, 0);
  EXPECT_EQ(web->currentAddress(), QStringLiteral("http://127.0.0.1:9/"));

  // A web address is asked about and loaded like any link's.
  const int before = finished;
  evaluate(QStringLiteral(
      "new QWebChannel(qt.webChannelTransport, function (channel) { channel.objects.korrin.open('http://127.0.0.1:9/web'); }); 1"));
  ASSERT_TRUE(TestCase::runUntil([&] { return finished > before; }, 30));
  EXPECT_EQ(asked.back(), QStringLiteral("http://127.0.0.1:9/web"));
  // Where it failed, the failure page takes its place at its address.
  EXPECT_TRUE(TestCase::runUntil([&] { return web->currentAddress() == QStringLiteral("http://127.0.0.1:9/web"); }, 10))
      << web->currentAddress().toStdString();
}

TEST_F(WebViewTest, PageDialogsOpenNoWindowOfTheirOwn) {
  loadTestPage();
  evaluate(QStringLiteral("alert('hello'); document.title = confirm('sure?') + ' ' + prompt('name?', 'x'); 1"));
  ASSERT_TRUE(TestCase::runUntil([] { return !ui::AlertView::visibleAlerts().empty(); }, 10));
  EXPECT_EQ(ui::AlertView::visibleAlerts().front()->message(), QStringLiteral("hello"));
  EXPECT_EQ(web->pageTitle(), QStringLiteral("false null"));
  for (QWindow* window : QGuiApplication::topLevelWindows()) EXPECT_FALSE(window->isVisible()) << window->objectName().toStdString();
  EXPECT_TRUE(driver().pressAlertButton(0));
  EXPECT_TRUE(ui::AlertView::visibleAlerts().empty());

  // The page does not wait for its alert: while one shows, the page's further alerts are dropped, so a loop of
  // them leaves one alert on the phone; once it is answered, the next alert shows.
  evaluate(QStringLiteral("for (var i = 0; i < 200; ++i) alert('loop ' + i); 1"));
  ASSERT_TRUE(TestCase::runUntil([] { return !ui::AlertView::visibleAlerts().empty(); }, 10));
  evaluate(QStringLiteral("alert('while it shows'); 1"));
  ASSERT_EQ(ui::AlertView::visibleAlerts().size(), 1u);
  EXPECT_EQ(ui::AlertView::visibleAlerts().front()->message(), QStringLiteral("loop 0"));
  EXPECT_TRUE(driver().pressAlertButton(0));
  evaluate(QStringLiteral("alert('after'); 1"));
  ASSERT_TRUE(TestCase::runUntil([] { return !ui::AlertView::visibleAlerts().empty(); }, 10));
  ASSERT_EQ(ui::AlertView::visibleAlerts().size(), 1u);
  EXPECT_EQ(ui::AlertView::visibleAlerts().front()->message(), QStringLiteral("after"));
  EXPECT_TRUE(driver().pressAlertButton(0));

  // Nor does the page's context menu (the menu key on a field).
  driver().tapAt({100, 220});
  ASSERT_TRUE(TestCase::runUntil(
      [&] { return evaluate(QStringLiteral("document.activeElement.id")).toString() == QStringLiteral("field"); }, 10));
  web->sendKey(Qt::Key_Menu);
  EXPECT_FALSE(TestCase::runUntil([] { return QApplication::activePopupWidget() != nullptr; }, 1.0));
  for (QWindow* window : QGuiApplication::topLevelWindows()) EXPECT_FALSE(window->isVisible()) << window->objectName().toStdString();
}

// A red page with a select of three options (their rows magenta) at the given CSS top; picking one sets the title.
// Touching anywhere else on the page sets the title to "elsewhere".
class SelectListTest : public WebViewTest {
 protected:
  void loadSelectPage(int selectTop) {
    const int before = finished;
    web->loadHTMLString(
        QStringLiteral("<html><head><title>none</title></head><body style='margin:0;background:#ff0000'"
                       " onclick='if (event.target === document.body) document.title = \"elsewhere\"'>"
                       "<select style='position:absolute;left:20px;top:%1px;width:200px;height:40px'"
                       " onchange='document.title = this.value'>"
                       "<option style='background:#ff00ff'>one</option><option style='background:#ff00ff'>two</option>"
                       "<option style='background:#ff00ff'>three</option></select></body></html>")
            .arg(selectTop),
        QStringLiteral("http://127.0.0.1:9/"));
    ASSERT_TRUE(TestCase::runUntil([&] { return finished > before; }, 30));
    ASSERT_TRUE(korrintest::waitUntilPageTakesTouches(driver(), web, {300, 300}));
  }

  // Window points of the list's magenta rows (the first option's row shows the choice, in another colour) in the
  // column x = 100, once they are drawn; nothing when they are not.
  std::optional<std::pair<double, double>> magentaRows() {
    const QImage shot = driver().screenshot();
    const double scale = shot.width() / 375.0;
    int top = -1;
    int bottom = -1;
    for (int y = 0; y < shot.height(); ++y) {
      if (shot.pixelColor(int(100 * scale), y) != QColor(255, 0, 255)) continue;
      if (top < 0) top = y;
      bottom = y;
    }
    if (top < 0 || bottom - top < 20 * scale) return std::nullopt;
    return std::make_pair(top / scale, bottom / scale);
  }

  // Taps the select and waits for its list's rows.
  std::pair<double, double> openList(const ui::Point& select, const QString& shotName) {
    driver().tapAt(select);
    std::optional<std::pair<double, double>> rows;
    EXPECT_TRUE(TestCase::runUntil([&] { return (rows = magentaRows()).has_value(); }, 10));
    driver().screenshot(tempPath(shotName));
    return rows.value_or(std::make_pair(-1.0, -1.0));
  }
};

TEST_F(SelectListTest, ListIsDrawnInTheViewAndTakesTouches) {
  loadSelectPage(20);
  const auto rows = openList({100, 40}, QStringLiteral("select.png"));
  EXPECT_GT(rows.first, 60);  // under the select's box
  // Nothing of the engine's is a window of its own, the list included.
  for (QWindow* window : QGuiApplication::topLevelWindows()) EXPECT_FALSE(window->isVisible()) << window->objectName().toStdString();

  driver().tapAt({100, rows.first + 3});
  ASSERT_TRUE(TestCase::runUntil([&] { return web->pageTitle() == QStringLiteral("two"); }, 10));
  EXPECT_TRUE(TestCase::runUntil([&] { return !magentaRows(); }, 10));

  // A touch beside an open list closes it and reaches nothing else.
  driver().tapAt({100, 40});
  ASSERT_TRUE(TestCase::runUntil([&] { return magentaRows().has_value(); }, 10));
  driver().tapAt({300, 600});
  EXPECT_TRUE(TestCase::runUntil([&] { return !magentaRows(); }, 10));
  EXPECT_EQ(web->pageTitle(), QStringLiteral("two"));
  driver().tapAt({300, 600});
  EXPECT_TRUE(TestCase::runUntil([&] { return web->pageTitle() == QStringLiteral("elsewhere"); }, 10));
}

TEST_F(SelectListTest, ListNearThePageEndIsDrawnOnThePage) {
  loadSelectPage(615);
  const auto rows = openList({100, 635}, QStringLiteral("select-low.png"));
  EXPECT_GT(rows.first, 0);
  EXPECT_LE(rows.second, 667);
  driver().tapAt({100, rows.first + 3});
  EXPECT_TRUE(TestCase::runUntil([&] { return web->pageTitle() == QStringLiteral("two"); }, 10));
}

TEST_F(WebViewTest, BackReloadAndScriptResults) {
  loadTestPage();
  EXPECT_EQ(evaluate(QStringLiteral("({a: [1, 'x'], b: null})")).toMap().value(QStringLiteral("a")).toList().size(), 2);
  EXPECT_EQ(evaluate(QStringLiteral("6 * 7")).toInt(), 42);

  int before = finished;
  web->loadHTMLString(QStringLiteral("<html><head><title>second</title></head><body></body></html>"),
                      QStringLiteral("http://127.0.0.1:9/second"));
  ASSERT_TRUE(TestCase::runUntil([&] { return finished > before && web->pageTitle() == QStringLiteral("second"); }, 30));
  EXPECT_TRUE(web->canGoBack());
  EXPECT_EQ(web->currentAddress(), QStringLiteral("http://127.0.0.1:9/second"));

  before = finished;
  evaluate(QStringLiteral("document.title = 'changed'; 1"));
  web->reload();
  ASSERT_TRUE(TestCase::runUntil([&] { return finished > before; }, 30));
  EXPECT_TRUE(TestCase::runUntil([&] { return web->pageTitle() == QStringLiteral("second"); }, 10));

  before = finished;
  web->goBack();
  ASSERT_TRUE(TestCase::runUntil([&] { return finished > before && web->pageTitle() == QStringLiteral("start"); }, 30));
  EXPECT_FALSE(web->canGoBack());
}

// A page is loading from the moment it is asked for until its load ends: the engine says a load began only a while
// after the ask (long at its first start on a busy machine), a picture of the page as it was may come meanwhile, and
// the end of a load that a newer ask replaced may come before the newer one begins. A caller that waits for the
// load to end (the tour, the tests) must not find the old page.
TEST_F(WebViewTest, APageIsLoadingFromItsAskUntilItsLoadEnds) {
  int started = 0;
  ui::WebView::Delegate delegate;
  delegate.shouldStartLoad = [this](const QString&) { return !refuse; };
  delegate.didStartLoad = [&] { ++started; };
  delegate.didFinishLoad = [this] { ++finished; };
  web->setDelegate(delegate);
  loadTestPage();
  // A server that takes the connection and never answers: its page loads until a newer ask replaces it.
  QTcpServer silent;
  ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
  const QString first = QStringLiteral("http://127.0.0.1:9/");
  const QString second = QStringLiteral("http://127.0.0.1:9/second");
  const QString third = QStringLiteral("http://127.0.0.1:9/third");
  const struct {
    const char* what;
    std::function<void()> ask;
    QString address;  // once the load ended
  } cases[] = {
      {"a page", [&] { web->loadHTMLString(QStringLiteral("<title>second</title>"), second); }, second},
      {"a reload", [&] { web->reload(); }, second},
      {"back", [&] { web->goBack(); }, first},
      {"an address the page's hook refuses",
       [&] {
         refuse = true;
         web->loadRequest(QStringLiteral("http://127.0.0.1:9/next"));
       },
       first},
      {"a page asked for while another loads",
       [&] {
         refuse = false;
         const int before = started;
         web->loadRequest(QStringLiteral("http://127.0.0.1:%1/never").arg(silent.serverPort()));
         ASSERT_TRUE(TestCase::runUntil([&] { return started > before; }, 30));
         web->loadHTMLString(QStringLiteral("<title>third</title>"), third);
       },
       third},
  };
  for (const auto& c : cases) {
    c.ask();
    EXPECT_TRUE(web->isLoading()) << c.what;
    ASSERT_TRUE(TestCase::runUntil([&] { return !web->isLoading(); }, 30)) << c.what;
    EXPECT_EQ(web->currentAddress().toStdString(), c.address.toStdString()) << c.what;
  }
}

TEST_F(WebViewTest, AFingerThatMovesScrollsThePageAndSelectsNothing) {
  const int before = finished;
  web->loadHTMLString(QStringLiteral("<html><head><title>long</title></head><body style='margin:0'>"
                                     "<a href='http://127.0.0.1:9/next' style='display:block;height:200px'>link</a>"
                                     "<p style='font-size:30px;margin:0'>%1</p></body></html>")
                          .arg(QStringLiteral("一段很长的文字 ").repeated(300)),
                      QStringLiteral("http://127.0.0.1:9/"));
  ASSERT_TRUE(TestCase::runUntil([&] { return finished > before; }, 30));
  ASSERT_TRUE(korrintest::waitUntilPageTakesTouches(driver(), web, {200, 300}));
  const auto scrollY = [&] { return evaluate(QStringLiteral("window.scrollY")).toDouble(); };
  ASSERT_EQ(scrollY(), 0);

  // Up by 300 points over text: the page follows the finger and no text is chosen.
  driver().pan({200, 500}, {200, 200}, 0.3, 15);
  ASSERT_TRUE(TestCase::runUntil([&] { return scrollY() > 150; }, 10)) << scrollY();
  EXPECT_EQ(evaluate(QStringLiteral("String(window.getSelection())")).toString(), QString());
  const double down = scrollY();
  // Back down by half as much: it turns back.
  driver().pan({200, 200}, {200, 350}, 0.3, 15);
  EXPECT_TRUE(TestCase::runUntil([&] { return scrollY() < down - 50; }, 10)) << scrollY();

  // A drag that starts on a link follows no link; a finger that stays on it does.
  evaluate(QStringLiteral("window.scrollTo(0, 0); 1"));
  ASSERT_TRUE(TestCase::runUntil([&] { return scrollY() == 0; }, 10));
  asked.clear();
  refuse = true;
  driver().pan({100, 150}, {100, 20}, 0.3, 10);
  ASSERT_TRUE(TestCase::runUntil([&] { return scrollY() > 60; }, 10)) << scrollY();
  TestCase::runUntil([] { return false; }, 0.5);
  EXPECT_TRUE(asked.isEmpty()) << asked.join(' ').toStdString();
  const double linkBottom = evaluate(QStringLiteral("document.querySelector('a').getBoundingClientRect().bottom")).toDouble();
  ASSERT_GT(linkBottom, 30);
  driver().tapAt({100, linkBottom - 20});
  ASSERT_TRUE(TestCase::runUntil([&] { return !asked.isEmpty(); }, 10));
  EXPECT_EQ(asked.front(), QStringLiteral("http://127.0.0.1:9/next"));
}

TEST_F(WebViewTest, AnAddressThatCannotBeReachedShowsTheFailureInChinese) {
  int failed = 0;
  ui::WebView::Delegate delegate;
  delegate.shouldStartLoad = [this](const QString& address) {
    asked << address;
    return true;
  };
  delegate.didFinishLoad = [this] { ++finished; };
  delegate.didFailLoad = [&](bool) { ++failed; };
  web->setDelegate(delegate);
  // A port that was free a moment ago refuses the connection.
  quint16 port = 0;
  {
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    port = probe.serverPort();
  }
  const QString address = QStringLiteral("http://127.0.0.1:%1/gone").arg(port);
  web->loadRequest(address);
  ASSERT_TRUE(TestCase::runUntil([&] { return failed == 1 && web->pageTitle() == QStringLiteral("无法打开网页"); }, 30));
  const QString text = evaluate(QStringLiteral("document.body.innerText")).toString();
  EXPECT_TRUE(text.contains(QStringLiteral("请检查网络"))) << text.toStdString();
  EXPECT_FALSE(text.contains(QStringLiteral("reached"))) << text.toStdString();
  // The failure keeps the address it failed at; the page that had it asked for it once.
  EXPECT_EQ(web->currentAddress(), address);
  EXPECT_EQ(asked, QStringList{address});
  ASSERT_TRUE(TestCase::runUntil([&] { return !web->isLoading(); }, 10));

  // A reload tries the address again, and fails again.
  web->reload();
  ASSERT_TRUE(TestCase::runUntil([&] { return failed == 2; }, 30));
  EXPECT_EQ(asked, (QStringList{address, address}));
  ASSERT_TRUE(TestCase::runUntil([&] { return !web->isLoading() && web->pageTitle() == QStringLiteral("无法打开网页"); }, 30));
  // Failure pages and failed tries are nowhere to go back to.
  EXPECT_FALSE(web->canGoBack());
}

TEST_F(WebViewTest, BackFromAFailureSkipsTheFailedTriesToTheLastPageThatLoaded) {
  int started = 0;
  ui::WebView::Delegate delegate;
  delegate.shouldStartLoad = [](const QString&) { return true; };
  delegate.didStartLoad = [&] { ++started; };
  delegate.didFinishLoad = [this] { ++finished; };
  web->setDelegate(delegate);
  loadTestPage();
  quint16 port = 0;
  {
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    port = probe.serverPort();
  }
  // Each try is two loads: the address, then the failure page in its place.
  for (int tries = 1; tries <= 3; ++tries) {
    const int before = started;
    if (tries == 1) {
      web->loadRequest(QStringLiteral("http://127.0.0.1:%1/gone").arg(port));
    } else {
      web->reload();
    }
    ASSERT_TRUE(TestCase::runUntil(
        [&] {
          return started >= before + 2 && !web->isLoading() && web->pageTitle() == QStringLiteral("无法打开网页");
        },
        30))
        << tries;
    EXPECT_TRUE(web->canGoBack()) << tries;
  }
  web->goBack();
  ASSERT_TRUE(TestCase::runUntil([&] { return !web->isLoading() && web->pageTitle() == QStringLiteral("start"); }, 30));
  EXPECT_FALSE(web->canGoBack());
}

TEST(WebViewWithoutEngine, StaysBlankAndAnswersNothing) {
  // Programs that never install the engine still build screens with web views.
  auto factoryWas = ui::hasWebEngine();
  ui::setWebEngineFactory({});
  auto view = std::make_shared<ui::WebView>(ui::Rect(0, 0, 100, 100));
  view->loadRequest(QStringLiteral("http://127.0.0.1:9/"));
  bool answered = false;
  view->evaluateJavaScript(QStringLiteral("1"), [&](const QVariant&) { answered = true; });
  EXPECT_FALSE(answered);
  EXPECT_FALSE(view->canGoBack());
  EXPECT_TRUE(view->lastFrame().isNull());
  if (factoryWas) ui::QtWebEngine::install();
}

// The engine is a module opened at the first web view. One that cannot be opened is said on the console once,
// whichever web views asked, and their pages stay blank; the usual module still serves the views made after.
class WebEngineModule : public TestCase {};

TEST_F(WebEngineModule, OneThatCannotBeOpenedIsSaidOnceAndItsPagesStayBlank) {
  const QString missing = QStringLiteral("/nonexistent/libkorrin_web_engine.so");
  const QString notALibrary = QStringLiteral(KORRIN_TESTS_DIR "/lsan-web.supp");
  captureConsole();
  for (const QString& module : {missing, notALibrary}) {
    SCOPED_TRACE(module.toStdString());
    const auto linesBefore = consoleLines().size();
    ui::QtWebEngine::setModule(module);
    std::vector<ui::WebView::Ptr> views;
    for (int i = 0; i < 2; ++i) {
      auto view = std::make_shared<ui::WebView>(ui::Rect(0, 0, 100, 100));
      view->loadHTMLString(QStringLiteral("<title>blank</title>"), QStringLiteral("http://127.0.0.1:9/"));
      views.push_back(view);
    }
    (void)runUntil([] { return false; }, 0.3);
    ui::QtWebEngine::setModule({});
    for (const auto& view : views) {
      EXPECT_FALSE(view->isLoading());
      EXPECT_TRUE(view->pageTitle().isEmpty());
      EXPECT_TRUE(view->lastFrame().isNull());
    }
    const QStringList lines = consoleLines().mid(linesBefore);
    ASSERT_EQ(lines.size(), 1) << lines.join(u'\n').toStdString();
    EXPECT_TRUE(lines.front().startsWith(QStringLiteral("web: the web engine is not available"))) << lines.front().toStdString();
    EXPECT_TRUE(lines.front().contains(module)) << lines.front().toStdString();
  }
  auto view = std::make_shared<ui::WebView>(ui::Rect(0, 0, 100, 100));
  view->loadHTMLString(QStringLiteral("<title>served</title>"), QStringLiteral("http://127.0.0.1:9/"));
  EXPECT_TRUE(runUntil([&] { return view->pageTitle() == QStringLiteral("served"); }, 30));
}

}  // namespace
