#include "tests/Classes/shell/MainInterfaceFixture.h"
#include "tests/support/WebTestProgram.h"

#include "Classes/DB/KRStoreCatalogue.h"
#include "Classes/DB/rows/KRPlugin.h"
#include "Classes/discover/KRWebPageScreens.h"
#include "Platform/Clients/Payment/PaymentClient.h"
#include "Platform/Foundation/Pasteboard.h"
#include "Platform/UI/Controllers/NavigationItem.h"

#include <QJsonArray>
#include <QJsonDocument>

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
    QVariant result;
    bool done = false;
    web->evaluateJavaScript(script, [&](const QVariant& value) {
      result = value;
      done = true;
    });
    EXPECT_TRUE(runUntil([&] { return done; }, 10));
    return result;
  }

  // What the page's callbacks received: [callback, text] pairs.
  QVariantList answers(const ui::WebView::Ptr& web) { return evaluate(web, QStringLiteral("window.answers")).toList(); }

  QString serviceAddress(const QString& path) const {
    return QStringLiteral("http://%1%2").arg(standin_test::coupleStandin().hostAndPort(), path);
  }
};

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
  const ui::Point onPage = mall->webView()->convertPointToView({100, 100}, nullptr);
  QImage shot;
  QColor picture;
  EXPECT_TRUE(runUntil([&] {
    shot = driver().screenshot();
    const double scale = shot.width() / 375.0;
    picture = shot.pixelColor(int(onPage.x * scale), int(onPage.y * scale));
    return picture != QColor(Qt::white) && picture != QColor(0xf4, 0xb6, 0xc2);
  }, 10));
  shot.save(tempPath(QStringLiteral("mall.png")));
  // The navigation bar stays on top of the page.
  EXPECT_NE(shot.pixelColor(int(shot.width() / 2), 10), picture);

  driver().tapAt(mall->webView()->convertPointToView({187, 354}, nullptr));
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
  driver().tapAt(page->webView()->convertPointToView({187, 354}, nullptr));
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
  driver().tapAt(companion->webView()->convertPointToView({60, 200}, nullptr));

  ASSERT_TRUE(runUntil([&] { return companion->title() == QStringLiteral("电影 1"); }, 30));
  ASSERT_TRUE(runUntil([&] { return companion->navigationItem()->leftBarButtonItems().size() == 1; }, 10));
  EXPECT_EQ(companion->navigationItem()->leftBarButtonItems().front()->title(), QStringLiteral("后退"));
  companion->webView()->goBack();
  ASSERT_TRUE(runUntil([&] { return companion->title() == QStringLiteral("zove") && companion->navigationItem()->leftBarButtonItems().empty(); }, 30));
}

}  // namespace
