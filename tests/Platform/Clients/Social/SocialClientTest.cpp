/*
 * Drives the shared social client with scripted applications, identities and answers, and checks
 * the responses, the request log and the account table. A request takes its completion from
 * collect(), which reserves an empty slot, and settle() then drains the main queue and returns
 * what landed in the newest slot. The client is one object for the whole process, so the fixture
 * resets it before and after a test. Later tests cover what needs no completion: callback URLs and
 * the platform badges.
 */
#include "tests/support/TestCase.h"

#include "Platform/Clients/Social/SocialClient.h"

#include "Platform/UI/Controllers/ViewController.h"
#include "Platform/UI/Drawing/Image.h"

#include <QJsonDocument>

#include <optional>
#include <vector>

namespace {

using namespace clients;

const SocialAccount kQQUser{"8F2C41", "小禾", "qq-token-1", "https://q.example/8F2C41.png"};
const SocialAccount kWeiboUser{"5517302", "云笺", "wb-token-1", ""};

class SocialClientTest : public korrintest::TestCase {
 protected:
  // The client is reset after the base set-up and, in TearDown(), before the base tear-down, so
  // both resets run while the base fixture is in place.
  void SetUp() override {
    TestCase::SetUp();
    client().resetForTests();
  }
  void TearDown() override {
    client().resetForTests();
    TestCase::TearDown();
  }

  static SocialClient& client() { return SocialClient::shared(); }

  // Collects an answer; answers arrive on the main loop, never inside the call.
  SocialClient::Completion collect() {
    // The slot is reserved before the request is made, which lets settle() tell an answer given
    // inside the call from a later one. The completion keeps the index and not a reference,
    // because a later emplace_back() may move the elements. It also holds the fixture's this, so
    // it must not run after the fixture is gone.
    answers.emplace_back();
    const std::size_t slot = answers.size() - 1;
    return [this, slot](const SocialResponse& response) { answers[slot] = response; };
  }
  // Looks at the newest slot alone, so a request has to be settled before the next collect(), and
  // at least one collect() must have come first. Empty before the drain and filled after it shows
  // that the main queue delivered the answer. If none came, the default response lets the test go
  // on to its checks instead of reading an empty optional.
  SocialResponse settle() {
    EXPECT_FALSE(answers.back().has_value()) << "answered inside the call";
    drainMainQueue();
    EXPECT_TRUE(answers.back().has_value());
    return answers.back().value_or(SocialResponse{});
  }

  // One slot for each collect(), in request order; empty until that request is answered.
  std::vector<std::optional<SocialResponse>> answers;
};

TEST_F(SocialClientTest, RequestsToAnApplicationThatIsNotInstalledFailClearly) {
  // QQ has an identity and another application is installed, so the refusals below come from the
  // missing application, not from a missing identity or an empty list.
  client().setIdentity(kSocialPlatformQQ, kQQUser);
  client().setInstalled(SocialApp::WeChat, true);
  // Operations with different parameters run through one loop because call takes just the
  // completion; platform is the raw name expected back in the response.
  struct Case {
    const char* name;
    std::function<void(SocialClient::Completion)> call;
    QString platform;
  };
  const Case cases[] = {
      {"login on QQ", [](auto done) { client().login(kSocialPlatformQQ, nullptr, std::move(done)); }, "qq"},
      {"share to QZone", [](auto done) { client().share(kSocialPlatformQZone, {"hi", {}, {}}, nullptr, std::move(done)); },
       "qzone"},
      {"follow on Weibo", [](auto done) { client().follow(kSocialPlatformSina, "4871590326", std::move(done)); }, "sina"},
      {"user info on QQ", [](auto done) { client().requestUserInfo(kSocialPlatformQQ, std::move(done)); }, "qq"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.call(collect());
    const SocialResponse response = settle();
    EXPECT_EQ(response.responseCode, kSocialResponseNotInstalled);
    EXPECT_FALSE(response.succeeded());
    EXPECT_EQ(response.platform, c.platform);
    // Stops here when there is no error, since the next lines dereference it.
    ASSERT_TRUE(response.error);
    EXPECT_EQ(response.error->domain, kSocialErrorDomain);
    EXPECT_EQ(response.error->code, kSocialResponseNotInstalled);
    EXPECT_FALSE(response.error->localizedDescription().isEmpty());
    EXPECT_FALSE(response.account);
    // A refused request is still logged, with the code it was answered with.
    EXPECT_EQ(client().requests().back().responseCode, kSocialResponseNotInstalled);
  }
  // Neither the refused login nor the refused user info put QQ's scripted identity into the table.
  EXPECT_TRUE(client().accounts().empty());
  EXPECT_TRUE(client().isInstalled(SocialApp::WeChat));
  EXPECT_FALSE(client().isInstalled(SocialApp::QQ));
}

TEST_F(SocialClientTest, ALoginAnswersWithTheScriptedIdentityAndKeepsItInTheAccountTable) {
  client().setInstalled(SocialApp::QQ, true);
  client().setInstalled(SocialApp::WeChat, true);
  client().setIdentity(kSocialPlatformQQ, kQQUser);
  // Passing a screen is what makes the logged request count as presented; a share made with a null
  // screen is logged as not presented.
  const auto screen = std::make_shared<ui::ViewController>();

  // The user backs out first: nothing is signed in.
  client().queueAnswer(SocialOperation::Login, kSocialPlatformQQ, kSocialResponseCancelled);
  client().login(kSocialPlatformQQ, screen, collect());
  EXPECT_EQ(settle().responseCode, kSocialResponseCancelled);
  EXPECT_FALSE(client().account(kSocialPlatformQQ));

  // The queued cancel was used up by one request, so the same login now falls back to the scripted
  // identity.
  client().login(kSocialPlatformQQ, screen, collect());
  const SocialResponse ok = settle();
  EXPECT_TRUE(ok.succeeded());
  EXPECT_FALSE(ok.error);
  EXPECT_EQ(ok.account, kQQUser);
  EXPECT_EQ(client().account(kSocialPlatformQQ), kQQUser);
  EXPECT_TRUE(client().requests().back().presented);

  // User info reads the platform again: a changed name shows up.
  SocialAccount renamed = kQQUser;
  renamed.userName = "小禾禾";
  // Changes the identity after the login. The new name can reach the answer only if user info
  // reads the identity again instead of the stored account, and the table must follow.
  client().setIdentity(kSocialPlatformQQ, renamed);
  client().requestUserInfo(kSocialPlatformQQ, collect());
  EXPECT_EQ(settle().account, renamed);
  EXPECT_EQ(client().account(kSocialPlatformQQ), renamed);

  // Installed, but nobody to sign in as: a failure, not an empty account.
  client().login(kSocialPlatformWechatSession, screen, collect());
  const SocialResponse none = settle();
  EXPECT_EQ(none.responseCode, kSocialResponseFailed);
  EXPECT_FALSE(client().account(kSocialPlatformWechatSession));
  // WeChat is installed but its login failed, so user info reports a missing sign-in rather than a
  // missing application.
  client().requestUserInfo(kSocialPlatformWechatSession, collect());
  EXPECT_EQ(settle().responseCode, kSocialResponseNotSignedIn);
}

TEST_F(SocialClientTest, NamesOutsideThePlatformsAreRefused) {
  // With both applications installed and QQ able to sign in, the refusals below are due to the
  // platform name alone.
  client().setInstalled(SocialApp::QQ, true);
  client().setInstalled(SocialApp::WeChat, true);
  client().setIdentity(kSocialPlatformQQ, kQQUser);
  client().login("qzone", nullptr, collect());  // QZone shares QQ's account; nobody signs in there
  EXPECT_EQ(settle().responseCode, kSocialResponseUnknownPlatform);
  client().share("facebook", {"hi", {}, {}}, nullptr, collect());
  EXPECT_EQ(settle().responseCode, kSocialResponseUnknownPlatform);
  client().login("", nullptr, collect());
  EXPECT_EQ(settle().responseCode, kSocialResponseUnknownPlatform);
  // Several platforms can share one application: the timeline belongs to WeChat as the session
  // does, and QZone belongs to QQ.
  EXPECT_EQ(SocialClient::appOfPlatform(kSocialPlatformWechatTimeline), SocialApp::WeChat);
  EXPECT_EQ(SocialClient::appOfPlatform(kSocialPlatformQZone), SocialApp::QQ);
  EXPECT_EQ(SocialClient::appOfPlatform(kSocialPlatformSina), SocialApp::Weibo);
  // Names are matched by letter case: "qq" is a platform, "QQ" is not.
  EXPECT_FALSE(SocialClient::appOfPlatform("QQ"));
}

TEST_F(SocialClientTest, SharesCarryThePlatformsLinkAndAnswerAsScripted) {
  client().setInstalled(SocialApp::WeChat, true);
  // Link and title are set per platform and not passed with the content; the client adds them to
  // the logged request.
  client().setShareLink(kSocialPlatformWechatSession, "https://share.example/?post=7", "云笺集-青禾社区");
  client().setShareLink(kSocialPlatformWechatTimeline, "https://share.example/?post=7", "");
  const auto screen = std::make_shared<ui::ViewController>();
  const auto picture = ui::Image::imageWithColor(ui::Color::red(), {4, 4});

  client().queueAnswer(SocialOperation::Share, kSocialPlatformWechatSession, kSocialResponseFailed);
  client().share(kSocialPlatformWechatSession, {"我们的树", picture, {}}, screen, collect());
  const SocialResponse refused = settle();
  EXPECT_EQ(refused.responseCode, kSocialResponseFailed);
  EXPECT_EQ(refused.error->code, kSocialResponseFailed);
  // The refusal was for one request only.
  client().share(kSocialPlatformWechatSession, {"我们的树", picture, {}}, screen, collect());
  EXPECT_TRUE(settle().succeeded());
  client().share(kSocialPlatformWechatTimeline, {"邀请", nullptr, "https://cdn.example/a.jpg"}, nullptr, collect());
  EXPECT_TRUE(settle().succeeded());

  // The log keeps call order and includes the refused share: index 0 is the refusal, 1 the repeat
  // on the session, 2 the timeline. The size is asserted first because the indexing below relies
  // on it.
  const auto& log = client().requests();
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[1].operation, SocialOperation::Share);
  EXPECT_EQ(log[1].platform, "wxsession");
  EXPECT_EQ(log[1].text, "我们的树");
  EXPECT_EQ(log[1].url, "https://share.example/?post=7");
  EXPECT_EQ(log[1].title, "云笺集-青禾社区");
  EXPECT_TRUE(log[1].hasImage);
  EXPECT_TRUE(log[1].presented);
  EXPECT_EQ(log[1].responseCode, kSocialResponseSuccess);
  EXPECT_EQ(log[2].title, "");
  // A picture given by address shows up in imageURL and leaves hasImage false; hasImage stands for
  // a picture object.
  EXPECT_EQ(log[2].imageURL, "https://cdn.example/a.jpg");
  EXPECT_FALSE(log[2].hasImage);
  EXPECT_FALSE(log[2].presented);
}

TEST_F(SocialClientTest, FollowingNeedsASignedInAccountOnThatPlatform) {
  client().setInstalled(SocialApp::Weibo, true);
  // Weibo is installed here, so the missing account decides. When the application is missing as
  // well, NotInstalled wins, as the first test shows for the same call.
  client().follow(kSocialPlatformSina, "4871590326", collect());
  EXPECT_EQ(settle().responseCode, kSocialResponseNotSignedIn);

  client().setIdentity(kSocialPlatformSina, kWeiboUser);
  client().login(kSocialPlatformSina, nullptr, collect());
  ASSERT_TRUE(settle().succeeded());
  client().follow(kSocialPlatformSina, "4871590326", collect());
  EXPECT_TRUE(settle().succeeded());
  EXPECT_EQ(client().requests().back().operation, SocialOperation::Follow);
  EXPECT_EQ(client().requests().back().followUsid, "4871590326");
}

TEST_F(SocialClientTest, HandsBackOnlyURLsOfTheConfiguredPlatforms) {
  // Without keys no scheme is ours, not even a bare prefix.
  EXPECT_FALSE(client().handleOpenURL(QUrl("tencent://response")));
  EXPECT_FALSE(client().handleOpenURL(QUrl("wb://response")));

  SocialKeys keys;
  keys.appKey = "6ad4c418c9232948bf685c4d";
  keys.wechatAppId = "wx3b7c9a1d5e2f4a6c";
  keys.qqAppId = "274939052";
  // The keys decide the accepted schemes: the WeChat id as it stands, "tencent" plus the QQ id,
  // "QQ" plus that id in hexadecimal (274939052 is 0x10633CAC), and "wb" plus the app key. QUrl
  // turns a scheme to lower case, so the comparison must not depend on the case of the hexadecimal
  // digits.
  client().setKeys(keys);
  struct Case {
    const char* url;
    bool ours;
  };
  const Case cases[] = {
      {"wx3b7c9a1d5e2f4a6c://oauth?code=1", true},
      {"tencent274939052://qzapp/mqzone/0", true},
      {"QQ10633CAC://response_from_qq?source=qq", true},  // the id in eight hexadecimal digits
      {"wb6ad4c418c9232948bf685c4d://response", true},
      {"vuvirazeruded://safepay", false},
      {"korrin://create?text=hi", false},
      {"https://example.com", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(client().handleOpenURL(QUrl(c.url)), c.ours);
  }
  // Just the four accepted URLs are kept; the two tried before the keys were set and the three
  // foreign ones leave no trace.
  EXPECT_EQ(client().handledURLs().size(), 4);
  client().applicationDidBecomeActive();
  EXPECT_EQ(client().becameActiveCount(), 1);
}

TEST_F(SocialClientTest, AScriptFromConfigurationSetsInstalledApplicationsAndIdentities) {
  const auto script = QJsonDocument::fromJson(R"({
    "installed": ["WeChat", "weibo", "fax"],
    "accounts": {
      "wxsession": {"usid": "o6_bmjrPTlm6", "userName": "演示", "accessToken": "t", "iconURL": "https://x/1.png"},
      "qzone": {"usid": "nope"},
      "sina": {"userName": "no id"}
    }
  })").object();
  // Application names are accepted in differing letter case, and "fax", which is no application,
  // does not stop the others from being installed.
  client().applyScript(script);
  EXPECT_TRUE(client().isInstalled(SocialApp::WeChat));
  EXPECT_TRUE(client().isInstalled(SocialApp::Weibo));
  EXPECT_FALSE(client().isInstalled(SocialApp::QQ));

  client().login(kSocialPlatformWechatSession, nullptr, collect());
  const SocialResponse ok = settle();
  ASSERT_TRUE(ok.succeeded());
  EXPECT_EQ(ok.account->usid, "o6_bmjrPTlm6");
  EXPECT_EQ(ok.account->userName, "演示");
  // An entry without a user id is no identity.
  client().login(kSocialPlatformSina, nullptr, collect());
  // The script did install Weibo, so the answer is Failed and not NotInstalled: the entry was
  // dropped, not the application.
  EXPECT_EQ(settle().responseCode, kSocialResponseFailed);
}

TEST_F(SocialClientTest, EachPlatformHasARoundBadgeInItsColourWithAWhiteMark) {
  struct Case {
    QString platform;
    unsigned rgb;
  };
  const Case cases[] = {{"wxsession", 0x2DC100}, {"wxtimeline", 0x2DC100}, {"qq", 0x12B7F5},
                        {"qzone", 0xF5B800},     {"sina", 0xE6162D}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.platform.toStdString());
    const auto icon = SocialClient::iconOfPlatform(c.platform);
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->size(), (ui::Size{30, 30}));
    // The badge is measured in points but the image in pixels, so at() multiplies by the scale: at
    // scale 2, point (3, 15) reads pixel (6, 30).
    const QImage& pixels = icon->cgImage();
    const double scale = icon->scale();
    const auto at = [&](double x, double y) { return pixels.pixelColor(int(x * scale), int(y * scale)); };
    EXPECT_EQ(at(0.5, 0.5).alpha(), 0) << "round: the corner stays clear";
    // The point lies 12 from the centre of a circle of radius 15, inside the badge and left of the
    // stretch searched for the mark. The mask removes the alpha byte, which rgb() puts on top.
    EXPECT_EQ(at(3, 15).rgb() & 0xFFFFFF, c.rgb);
    bool whiteMark = false;
    // Searches the middle row in half-point steps and stops at the first near-white pixel, so the
    // test does not fix the mark's shape.
    for (double x = 8; x < 22 && !whiteMark; x += 0.5) {
      const QColor p = at(x, 15);
      whiteMark = p.red() > 240 && p.green() > 240 && p.blue() > 240;
    }
    EXPECT_TRUE(whiteMark);
  }
  EXPECT_FALSE(SocialClient::iconOfPlatform("facebook"));
}

}  // namespace
