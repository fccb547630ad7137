/*
 * Tests the bridge through which a web page calls the app: a page opens an address whose scheme is
 * followed by an encoded JSON envelope, and the bridge answers with a script that calls one of the
 * page's functions. The fixture builds such addresses, hands them over together with the address
 * of the page that sent them, and collects the answer scripts in a list. The tests cover which
 * hosts receive the token or are heard, how answers are escaped, and the copy, device, payment and
 * picture calls. Payment and uploads answer later, so those tests run the event loop before
 * looking at the list.
 */
#include "Classes/discover/KRWebBridge.h"
#include "Classes/shell/helpers/KRAppConfiguration.h"
#include "Platform/Clients/Payment/PaymentClient.h"
#include "Platform/Foundation/Pasteboard.h"
#include "tests/Classes/Http/Upload/CloudStoreFixture.h"
#include "tests/standin/StandinTestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUrl>

namespace {

QString bridgeAddress(const QJsonObject& envelope, bool upperCase = false) {
  return QString::fromLatin1(upperCase ? "NORVURL://" : "norvurl://") +
         QString::fromLatin1(QUrl::toPercentEncoding(QString::fromUtf8(QJsonDocument(envelope).toJson(QJsonDocument::Compact))));
}

// Undoes the script string of an answer "name('...');": what the page's callback receives.
QJsonObject answerOf(const QString& script, QString* name = nullptr) {
  // The first (' ends the callback name, because a valid name holds neither character.
  const auto open = script.indexOf(QLatin1String("('"));
  if (name != nullptr) *name = script.left(open);
  // Cuts the two characters of (' in front and the three of '); behind. For ok('{}'); the size is
  // 9 and open is 2, which leaves 9 - 2 - 2 - 3 = 2 characters, the {}.
  const QString quoted = script.mid(open + 2, script.size() - open - 2 - 3);
  QString text;
  for (qsizetype i = 0; i < quoted.size(); ++i) {
    if (quoted[i] != QLatin1Char('\\')) {
      text += quoted[i];
      continue;
    }
    const QChar next = quoted[++i];
    if (next == QLatin1Char('n')) text += QLatin1Char('\n');
    else if (next == QLatin1Char('r')) text += QLatin1Char('\r');
    else if (next == QLatin1Char('u')) {
      // Here i stands on the u and the four hex digits follow it. Adding 4 puts i on the last
      // digit, and the loop's own step moves past it.
      text += QChar(quoted.mid(i + 1, 4).toUShort(nullptr, 16));
      i += 4;
    } else text += next;
  }
  return QJsonDocument::fromJson(text.toUtf8()).object();
}

class KRWebBridgeTest : public media_test::MediaRoad {
 protected:
  void SetUp() override {
    // The service's hosts are read once per program: the stand-in's must be in place first.
    service_ = &standin_test::coupleStandin();
    MediaRoad::SetUp();
    page_ = QStringLiteral("http://%1/mall/goods/show").arg(service_->hostAndPort());
    bridge_ = std::make_shared<KRWebBridge>([this](const QString& script) { scripts_ << script; });
    clients::PaymentClient::shared().resetForTests();
  }

  void TearDown() override {
    // The override outlives a test, so the list of extra web hosts is emptied here; otherwise a
    // host added by one test would still be accepted in the next.
    KRAppConfiguration::overrideSection(QStringLiteral("couple_service"), QJsonObject{{QStringLiteral("web_hosts"), QJsonArray()}});
    clients::PaymentClient::shared().resetForTests();
    MediaRoad::TearDown();
  }

  // An empty page stands for the fixture's own page. A test that needs a truly empty page address
  // has to call processURL itself.
  bool call(const QJsonObject& envelope, const QString& page = {}) {
    return bridge_->processURL(bridgeAddress(envelope), page.isEmpty() ? page_ : page);
  }

  standin::CoupleService* service_ = nullptr;
  QString page_;
  std::shared_ptr<KRWebBridge> bridge_;
  QStringList scripts_;
};

TEST_F(KRWebBridgeTest, TokenGoesOnlyToServiceHostsAndIsEncoded) {
  // Adds a host by configuration, so that the table can check it next to the built-in ones.
  KRAppConfiguration::overrideSection(QStringLiteral("couple_service"),
                                      QJsonObject{{QStringLiteral("web_hosts"), QJsonArray{QStringLiteral("mall.korrin.test")}}});
  const QString api = QStringLiteral("http://") + service_->hostAndPort();
  struct Case {
    QString address;
    QString token;
    QString expected;
  };
  // The token joins with ? or, after an existing query, with &, and is percent-encoded so that its
  // own & or = cannot split the query. An address that already has an access_token stays as it is,
  // without fromapp too. Hosts match whole or after a dot: a.krn.example is accepted, xkrn.example
  // is not. A known host inside the query, or as the front part of a longer host, does not count,
  // and neither does another scheme such as ftp.
  const Case cases[] = {
      {api + "/mall/goods/show", "tk", api + "/mall/goods/show?access_token=tk&fromapp=1"},
      {api + "/qa.html?platform=0", "tk", api + "/qa.html?platform=0&access_token=tk&fromapp=1"},
      {api + "/qa.html?access_token=old", "tk", api + "/qa.html?access_token=old"},
      {"http://LAB.korrin.test/p", "a+b/c=&d e", "http://LAB.korrin.test/p?access_token=a%2Bb%2Fc%3D%26d%20e&fromapp=1"},
      {"https://mall.korrin.test/x?y=1", "tk", "https://mall.korrin.test/x?y=1&access_token=tk&fromapp=1"},
      {"http://a.krn.example/s", "tk", "http://a.krn.example/s?access_token=tk&fromapp=1"},
      {"http://xkrn.example/s", "tk", "http://xkrn.example/s"},
      {"http://evil.example/steal", "tk", "http://evil.example/steal"},
      {"http://lab.korrin.test.evil.example/", "tk", "http://lab.korrin.test.evil.example/"},
      {"http://evil.example/?next=http://lab.korrin.test/", "tk", "http://evil.example/?next=http://lab.korrin.test/"},
      {"ftp://lab.korrin.test/f", "tk", "ftp://lab.korrin.test/f"},
      {api + "/mall/goods/show", "", api + "/mall/goods/show"},
      {"", "tk", ""},
      // The settings' web host (help, join us) is the service's own.
      {"http://www.korrin.norvale.example/join_us.html", "tk",
       "http://www.korrin.norvale.example/join_us.html?access_token=tk&fromapp=1"},
      {"http://www.korrin.norvale.example.evil.example/", "tk", "http://www.korrin.norvale.example.evil.example/"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(KRWebBridge::addressWithToken(c.address, c.token).toStdString(), c.expected.toStdString());
  }
}

TEST_F(KRWebBridgeTest, CallbackNamesMustBePlainAndAnswersArriveUnaltered) {
  // A name is one or more identifiers joined by single dots; $ and _ may start one.
  for (const char* good : {"ok", "page.answers.done", "$cb", "_x1"}) {
    EXPECT_TRUE(KRWebBridge::answerScript(QString::fromLatin1(good), {}).has_value()) << good;
  }
  // The name is placed in the script unquoted, so anything beyond a plain path could run as code.
  // The entry with a trailing newline matters because a pattern closed with $ alone would still
  // match it.
  for (const char* bad : {"", "alert(1);x", "a'b", "a..b", "1abc", "a b", "x)//", "ok\n", "a.", "a[0]"}) {
    EXPECT_FALSE(KRWebBridge::answerScript(QString::fromLatin1(bad), {}).has_value()) << bad;
  }
  // Holds what could end the string or the script early: a quote, a closing script tag, line
  // breaks, a backslash, and U+2028 and U+2029, which older JavaScript treats as line ends inside
  // a string.
  const QJsonObject nasty{{QStringLiteral("error"),
                           QStringLiteral("it's'); alert(1); ('</script>\n\r\\ \u2028\u2029 done")}};
  const QString script = *KRWebBridge::answerScript(QStringLiteral("fail"), nasty);
  // Drops the 6 characters of fail(' and the 3 of '); to keep only the text between the quotes,
  // hence size - 9.
  const QString inside = script.mid(6, script.size() - 9);
  EXPECT_TRUE(script.startsWith(QLatin1String("fail('")) && script.endsWith(QLatin1String("');")));
  for (const QString& raw : {QStringLiteral("\n"), QStringLiteral("\r"), QStringLiteral("</"), QString(QChar(0x2028))}) {
    EXPECT_FALSE(inside.contains(raw));
  }
  // Looks for a quote after an even number of backslashes, zero included, as such a quote would
  // close the string. One backslash before it escapes the quote and does not match; two only
  // escape each other, so that quote would match.
  EXPECT_FALSE(inside.contains(QRegularExpression(QStringLiteral("(^|[^\\\\])(\\\\\\\\)*'"))));
  // Escaping must also be reversible: undoing it has to give back the very same object.
  EXPECT_EQ(answerOf(script), nasty);
}

TEST_F(KRWebBridgeTest, EnvelopesAreReadAndDispatched) {
  // The scheme counts only at the start of the address. An ordinary address returns true, while
  // the table below expects false for every bridge address, even a broken or unknown one.
  EXPECT_TRUE(bridge_->processURL(QStringLiteral("http://example.com/norvurl://x"), page_));

  struct Case {
    const char* label;
    QString address;
    QStringList scripts;
  };
  const QJsonObject copy{{"call", "copyText"}, {"args", QJsonObject{{"text", "复制 'me'"}, {"echoMsg", 7}}}, {"success", "ok"}};
  QJsonObject capitals = copy;
  capitals["call"] = QStringLiteral("COPYTEXT");
  QJsonObject argsAsText = copy;
  // The arguments may also come as JSON text inside the envelope; the result must equal that of
  // the object form.
  argsAsText["args"] = QStringLiteral("{\"text\":\"复制 'me'\",\"echoMsg\":7}");
  // echoMsg returns as the number 7, not as text, and the double quotes need no escaping inside a
  // single-quoted string.
  const QString copied = QStringLiteral("ok('{\"echoMsg\":7}');");
  const Case cases[] = {
      {"plain", bridgeAddress(copy), {copied}},
      {"name in capitals", bridgeAddress(capitals), {copied}},
      {"scheme in capitals", bridgeAddress(copy, true), {copied}},
      {"args as text", bridgeAddress(argsAsText), {copied}},
      {"no call", bridgeAddress({{"args", QJsonObject{{"text", "x"}}}, {"success", "ok"}}), {}},
      {"broken JSON", QStringLiteral("norvurl://%7Bcall"), {}},
      {"broken args text", bridgeAddress({{"call", "copyText"}, {"args", "{x"}, {"success", "ok"}}), {}},
      {"unknown", bridgeAddress({{"call", "format"}, {"failure", "fail"}}),
       {QStringLiteral("fail('{\"error\":\"Cannot process function format. Function not found\"}');")}},
      {"no success name", bridgeAddress({{"call", "copyText"}, {"args", QJsonObject{{"text", "x"}}}}), {}},
      {"copy without text", bridgeAddress({{"call", "copyText"}, {"success", "ok"}}), {}},
      {"crafted callback", bridgeAddress({{"call", "copyText"}, {"args", QJsonObject{{"text", "x"}}}, {"success", "alert(document.cookie)//"}}), {}},
  };
  for (const Case& c : cases) {
    scripts_.clear();
    EXPECT_FALSE(bridge_->processURL(c.address, page_)) << c.label;
    // Joining the lists compares number, order and content in one step; a case that expects no
    // script compares with an empty string.
    EXPECT_EQ(scripts_.join(QLatin1Char('|')).toStdString(), c.scripts.join(QLatin1Char('|')).toStdString()) << c.label;
  }
  // The last rows that copy have a missing or a refused callback name, yet their text is on the
  // pasteboard: copying does not depend on being able to answer.
  EXPECT_EQ(fnd::Pasteboard::generalPasteboard()->string(), QStringLiteral("x"));

  scripts_.clear();
  ASSERT_FALSE(call({{"call", "callDeviceInfo"}, {"success", "ok"}}));
  // No event loop runs in between, so the device facts must have been answered within the call
  // itself.
  ASSERT_EQ(scripts_.size(), 1);
  const QJsonObject facts = answerOf(scripts_.front());
  EXPECT_EQ(facts.value("networkType").toString(), QStringLiteral("WIFI"));
  EXPECT_FALSE(facts.value("osVersion").toString().isEmpty());
  EXPECT_TRUE(facts.contains("deviceType"));
}

TEST_F(KRWebBridgeTest, PagesOfOtherHostsAreNotHeard) {
  // A known text goes in first, so that a copy made for a foreign page would show.
  fnd::Pasteboard::generalPasteboard()->setString(QStringLiteral("mine"));
  captureConsole();
  const QJsonObject copy{{"call", "copyText"}, {"args", QJsonObject{{"text", "secret-arg"}}}, {"success", "ok"}};
  for (const char* page : {"http://evil.example/", "http://xkrn.example/", "data:text/html,x", "about:blank", ""}) {
    // The address is still consumed, hence false, but nothing is carried out. The bridge is called
    // directly because call() would replace the empty page with the fixture's own.
    EXPECT_FALSE(bridge_->processURL(bridgeAddress(copy), QString::fromLatin1(page))) << page;
  }
  EXPECT_TRUE(scripts_.isEmpty());
  EXPECT_EQ(fnd::Pasteboard::generalPasteboard()->string(), QStringLiteral("mine"));
  EXPECT_FALSE(consoleLines().join(QLatin1Char('\n')).contains(QLatin1String("secret-arg")));
}

TEST_F(KRWebBridgeTest, PaymentAnswersWithTheClientsResult) {
  const QJsonObject charge{{"id", "ch_1"}, {"channel", "alipay"}, {"amount", 100}, {"credential", QJsonObject{{"alipay", QJsonObject{{"orderInfo", "o"}}}}}};
  const QJsonObject envelope{{"call", "goToPay"}, {"args", QJsonObject{{"data", charge}}}, {"success", "ok"}, {"failure", "fail"}};
  // Outcomes are used up in the order queued: the first payment succeeds and the second is
  // cancelled.
  clients::PaymentClient::shared().queueOutcome(clients::PaymentClient::Outcome::Success);
  clients::PaymentClient::shared().queueOutcome(clients::PaymentClient::Outcome::Cancel);
  call(envelope);
  ASSERT_TRUE(runUntil([&] { return scripts_.size() == 1; }));
  EXPECT_EQ(scripts_.front(), QStringLiteral("ok('{\"result\":\"ok\"}');"));
  ASSERT_EQ(clients::PaymentClient::shared().charges().size(), 1U);
  // The charge has to reach the payment client exactly as the page sent it, nested credential
  // included.
  EXPECT_EQ(clients::PaymentClient::shared().charges().front(), QJsonValue(charge));

  call(envelope);
  ASSERT_TRUE(runUntil([&] { return scripts_.size() == 2; }));
  QString name;
  const QString error = answerOf(scripts_.back(), &name).value("error").toString();
  EXPECT_EQ(name, QStringLiteral("fail"));
  // A cancelled payment goes to the failure callback, and the page can tell it from other errors
  // by the code in the text.
  EXPECT_TRUE(error.contains(QStringLiteral("code=%1").arg(int(clients::PaymentErrorCode::Cancelled)))) << error.toStdString();
}

TEST_F(KRWebBridgeTest, PictureUploadsAnswerOnceForTheWholeCall) {
  std::vector<QByteArray> picked;
  // Each picture repeats its own letter, a, b or c, so the stored bytes show which picture an
  // address belongs to.
  for (int i = 0; i < 3; ++i) picked.push_back(QByteArray(2048, char('a' + i)));
  KRWebBridge::Hooks hooks;
  hooks.pickPictures = [&](int, bool, std::function<void(std::optional<std::vector<QByteArray>>)> done) { done(picked); };
  bridge_->setHooks(hooks);
  const QJsonObject envelope{{"call", "uploadPictures"},
                             {"args", QJsonObject{{"maxCnt", 3}, {"echoMsg", "e1"}}},
                             {"success", "ok"},
                             {"failure", "fail"}};

  call(envelope);
  ASSERT_TRUE(runUntil([&] { return !scripts_.isEmpty(); }, 20));
  // Keeps the loop running after the first answer, so that an answer per picture instead of per
  // call would be noticed.
  runUntil([] { return false; }, 0.3);
  ASSERT_EQ(scripts_.size(), 1);
  QString name;
  // The result is JSON text inside the JSON answer, so it is parsed a second time.
  const QJsonObject result =
      QJsonDocument::fromJson(answerOf(scripts_.front(), &name).value("result").toString().toUtf8()).object();
  EXPECT_EQ(name, QStringLiteral("ok"));
  EXPECT_EQ(result.value("echoMsg").toString(), QStringLiteral("e1"));
  const QJsonArray urls = result.value("urls").toArray();
  // Addresses and states alternate: picture i has its address at 2 * i and its state at 2 * i + 1,
  // which makes six entries for three pictures.
  ASSERT_EQ(urls.size(), 6);
  for (int i = 0; i < 3; ++i) {
    const QString address = urls[2 * i].toString();
    EXPECT_EQ(urls[2 * i + 1].toString(), QStringLiteral("success"));
    ASSERT_TRUE(address.startsWith(QStringLiteral("http://") + store_->downloadHost(standin::CloudStore::kNoteBucket) + "/"));
    // In picture order: each address holds its own picture's bytes.
    EXPECT_EQ(store_->object(standin::CloudStore::kNoteBucket, QUrl(address).path().mid(1)).data, picked[i]) << i;
  }

  scripts_.clear();
  // A failing upload must turn the whole call into one failure answer, with no separate success
  // for the other pictures.
  store_->uploadService().injectFault(standin::Fault::httpStatus(QStringLiteral("/"), 500, 0));
  call(envelope);
  ASSERT_TRUE(runUntil([&] { return !scripts_.isEmpty(); }, 20));
  runUntil([] { return false; }, 0.5);
  ASSERT_EQ(scripts_.size(), 1);
  const QString error = answerOf(scripts_.front(), &name).value("error").toString();
  EXPECT_EQ(name, QStringLiteral("fail"));
  EXPECT_EQ(QJsonDocument::fromJson(error.toUtf8()).object(),
            (QJsonObject{{"echoMsg", "e1"}, {"errMsg", ""}, {"errCode", 1}}));
  // The page is told of the error through its callback, so the app shows no message of its own.
  EXPECT_TRUE(toastTexts().isEmpty());

  scripts_.clear();
  // An empty optional means that no pictures were chosen. The page then hears nothing, neither
  // success nor failure.
  hooks.pickPictures = [&](int, bool, std::function<void(std::optional<std::vector<QByteArray>>)> done) { done(std::nullopt); };
  bridge_->setHooks(hooks);
  call(envelope);
  runUntil([] { return false; }, 0.2);
  EXPECT_TRUE(scripts_.isEmpty());
}

// A page's numbers that no int holds reach the picker as no limit, never as whatever a cast makes of them.
TEST_F(KRWebBridgeTest, PictureLimitsFromAPageAreTakenOnlyWhenAnIntHoldsThem) {
  std::vector<int> limits;
  KRWebBridge::Hooks hooks;
  hooks.pickPictures = [&](int maxCount, bool, std::function<void(std::optional<std::vector<QByteArray>>)> done) {
    limits.push_back(maxCount);
    done(std::nullopt);
  };
  bridge_->setHooks(hooks);
  // Fractions lose their decimals, a number given as text is read, and a negative value passes
  // unchanged. 2147483648 is one more than a 32-bit int can hold, and 4294967296 is 2 to the power
  // of 32; both become 0, as do the huge values of either sign.
  const std::pair<QJsonValue, int> cases[] = {
      {9, 9}, {2.9, 2}, {-3, -3}, {QStringLiteral("7"), 7}, {1e300, 0}, {-1e300, 0}, {4294967296.0, 0}, {2147483648.0, 0},
  };
  for (const auto& [given, expected] : cases) {
    SCOPED_TRACE(QJsonDocument(QJsonArray{given}).toJson(QJsonDocument::Compact).toStdString());
    limits.clear();
    call(QJsonObject{{"call", "uploadPictures"}, {"args", QJsonObject{{"maxCnt", given}}}, {"success", "ok"}});
    // The picker must still be opened once for a limit that was dropped; only the number is
    // ignored, not the call.
    ASSERT_EQ(limits.size(), 1U);
    EXPECT_EQ(limits.front(), expected);
  }
}

}  // namespace
