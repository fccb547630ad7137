/*
 * Checks the shared tools for cache paths, upload object names, time texts and link routing. The
 * path, name and time tests run with a set zone, locale and clock, because expected texts are
 * worked out from these and from the signed-in user. The link tests swap in a recorder for the
 * screens and ask the application object which links went to the system. The appeal tests add a
 * signed-in couple and stored notices, since the store decides whether an appeal may open. Session
 * and recorded links are shared state, so the fixtures undo them after each test.
 */
#include "Classes/shell/services/Tools.h"

#include "tests/Classes/AppEnvironmentForTests.h"

#include "Classes/Model/KRRestLover.h"
#include "Classes/Model/KRRestUser.h"
#include "Classes/Model/KRUserInfo.h"
#include "Classes/Model/community/OMRestUser.h"
#include "Classes/community/services/OMUserInfo.h"
#include "Classes/shell/helpers/NSString+Extension.h"

#include "Classes/DB/KRStoreEngine.h"
#include "Classes/DB/rows/OMBird.h"
#include "Platform/Foundation/Application.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Crypto.h"
#include "Platform/Foundation/Device.h"
#include "Platform/Foundation/FileManager.h"
#include "Platform/Foundation/Locale.h"
#include "Platform/Foundation/Sandbox.h"
#include "Platform/Foundation/TimeZone.h"
#include "Platform/UI/Controllers/AlertView.h"
#include "tests/support/TestCase.h"
#include "tests/support/UIDriver.h"

#include <QRegularExpression>
#include <QSet>

namespace {

QString sha1(const QString& text) { return fnd::Crypto::sha1Hex(text.toUtf8()); }
QString md5(const QString& text) { return fnd::Crypto::md5Hex(text.toUtf8()); }

// 2015-01-02 10:00 in Shanghai.
constexpr double kNow = 1420164000;

class ToolsTest : public korrintest::TestCase {
 protected:
  void SetUp() override {
    TestCase::SetUp();
    // Day words and dates depend on the zone, so a failed switch stops the test here instead of
    // giving wrong dates later.
    ASSERT_TRUE(fnd::TimeZone::setCurrent("Asia/Shanghai"));
    fnd::Locale::setCurrent(fnd::Locale("zh_CN"));
    fnd::Clock::setVirtualNow(kNow);
  }
  // The user holders are shared by the whole process: clearing both keeps a signed-in user from
  // changing the names in a later test.
  void TearDown() override {
    KRUserInfo::shareInfo()->setMe(nullptr);
    OMUserInfo::shareInfo()->setUser(nullptr);
    fnd::TimeZone::setCurrent(savedZone_);
    fnd::Locale::setCurrent(savedLocale_);
    TestCase::TearDown();
  }

 private:
  // Read during construction, before SetUp switches the zone, so TearDown can put the earlier one
  // back.
  fnd::TimeZone savedZone_ = fnd::TimeZone::current();
  fnd::Locale savedLocale_ = fnd::Locale::current();
};

// The pattern must cover the whole text, so an extra character before the prefix or after the
// extension fails the match.
bool matches(const QString& text, const QString& pattern) {
  return QRegularExpression(QRegularExpression::anchoredPattern(pattern)).match(text).hasMatch();
}

}  // namespace

TEST_F(ToolsTest, DirectoriesLiveInDocumentsAndAreMadeWhenMissing) {
  EXPECT_EQ(Tools::getDocumentPath(), fnd::Sandbox::documentsPath());
  EXPECT_EQ(Tools::expressionPath(), fnd::Sandbox::documentsPath() + "/expression");
  EXPECT_TRUE(fnd::FileManager::isDirectory(Tools::expressionPath()));
  EXPECT_EQ(Tools::resourcePath(), fnd::Sandbox::documentsPath() + "/resource");
  // The path is written out here, so this check does not create the directory itself: the
  // resourcePath call above must have.
  EXPECT_TRUE(fnd::FileManager::isDirectory(fnd::Sandbox::documentsPath() + "/resource"));
}

TEST_F(ToolsTest, CacheFilesOfLinksKeepTheTextAndLowerTheExtension) {
  const auto upper = *fnd::URL::URLWithString("http://cdn.example.com/a/Photo.JPG");
  const auto lower = *fnd::URL::URLWithString("http://cdn.example.com/a/Photo.jpg");
  const QString upperPath = Tools::locationPathWithURL(upper);
  // The hash covers the link exactly as written, case included, while the extension is added in
  // lower case. Links that differ only in case therefore get separate files.
  EXPECT_EQ(upperPath, Tools::resourcePath() + "/" + md5("http://cdn.example.com/a/Photo.JPG") + ".jpg");
  EXPECT_NE(upperPath, Tools::locationPathWithURL(lower));
  EXPECT_TRUE(Tools::locationPathWithURL(lower).endsWith(".jpg"));
  EXPECT_EQ(Tools::locationPathWithURL(*fnd::URL::URLWithString("http://cdn.example.com/a/voice")),
            Tools::resourcePath() + "/" + md5("http://cdn.example.com/a/voice"));

  EXPECT_EQ(Tools::defaultHeadPathWith("", 1), std::nullopt);
  // The number is appended to the name before hashing, so lily with 2 hashes the text lily2.
  EXPECT_EQ(Tools::defaultHeadPathWith("lily", 2), Tools::resourcePath() + "/" + md5("lily2"));
}

TEST_F(ToolsTest, CoupleObjectNamesByKindAndAccount) {
  // With nobody signed in, the owner part is the SHA-1 of the device identifier followed by the
  // SHA-1 of a fixed word.
  const QString deviceOwner = sha1(fnd::Device::identifier() + sha1("velkrun"));
  struct Case {
    int kind;
    QString prefix;
    QString extension;
  };
  const std::vector<Case> cases = {{1, "image", "jpg"},  {2, "avatar", "jpg"}, {3, "audio", "amr"}, {4, "video", "mp4"},
                                   {5, "photos", "jpg"}, {0, "", ""},          {6, "", ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    const QString name = Tools::getKRResourceNameWith(static_cast<KRResourceFileKind>(c.kind), 1);
    // The name is prefix, underscore, 40 hex digits for the owner, 32 hex digits that change per
    // call, a dot and the extension.
    EXPECT_TRUE(matches(name, QString("%1_%2[0-9a-f]{32}\\.%3").arg(c.prefix, deviceOwner, c.extension)))
        << name.toStdString();
  }

  // A numeric id is hashed as its decimal text and a text id as it stands, in both cases in place
  // of the device identifier.
  KRUserInfo::shareInfo()->setMe(std::make_shared<KRRestUser>(QJsonObject{{"id", 10086}, {"nickname", "a"}}));
  EXPECT_TRUE(
      Tools::getKRResourceNameWith(KRResourceFileKindImage, 1).startsWith("image_" + sha1("10086" + sha1("velkrun"))));
  KRUserInfo::shareInfo()->setMe(std::make_shared<KRRestUser>(QJsonObject{{"id", "u-7"}}));
  EXPECT_TRUE(
      Tools::getKRResourceNameWith(KRResourceFileKindAudio, 1).startsWith("audio_" + sha1("u-7" + sha1("velkrun"))));
  KRUserInfo::shareInfo()->setMe(std::make_shared<KRRestUser>(QJsonObject{{"nickname", "a"}}));
  EXPECT_TRUE(Tools::getKRResourceNameWith(KRResourceFileKindImage, 1).startsWith("image_" + deviceOwner));
  EXPECT_EQ(Tools::deviceIdentifier(), Tools::deviceIdentifier());
  EXPECT_EQ(Tools::deviceIdentifier(), fnd::Device::identifier());
}

TEST_F(ToolsTest, CommunityObjectNames) {
  const QString deviceOwner = sha1(fnd::Device::identifier() + sha1("triveldon"));
  EXPECT_TRUE(matches(Tools::getOMResourceNameWith(1, 1), "image_" + deviceOwner + "[0-9a-f]{32}\\.jpg"));
  EXPECT_TRUE(matches(Tools::getOMResourceNameWith(2, 1), "avatar_" + deviceOwner + "[0-9a-f]{32}\\.jpg"));
  // Kind 3 means audio for couple names, but here it has neither prefix nor extension; the
  // underscore and dot remain.
  EXPECT_TRUE(matches(Tools::getOMResourceNameWith(3, 1), "_" + deviceOwner + "[0-9a-f]{32}\\."));
  // The signed-in community user's `hashID` once it has an id.
  OMUserInfo::shareInfo()->setUser(std::make_shared<OMRestUser>(QJsonValue(QJsonObject{{"nickname", "a"}})));
  EXPECT_TRUE(Tools::getOMResourceNameWith(2, 1).startsWith("avatar_" + deviceOwner));
  const auto user = std::make_shared<OMRestUser>(QJsonValue(QJsonObject{{"id", 77}}));
  OMUserInfo::shareInfo()->setUser(user);
  // Without this the next check could pass on the device fallback.
  ASSERT_NE(user->hashID(), deviceOwner);
  EXPECT_TRUE(Tools::getOMResourceNameWith(2, 1).startsWith("avatar_" + user->hashID()));
}

// Index and second alone collide (index 2 now equals index 1 a second later, and many uploads share a
// second); every name must be new.
TEST_F(ToolsTest, ObjectNamesNeverRepeat) {
  // Cuts out the 32 digits after the owner: in image_ the underscore is at 5, the owner fills 6 to
  // 45, and the part starts at 5 + 41 = 46.
  const auto timePart = [](const QString& name) { return name.mid(name.indexOf('_') + 41, 32); };
  const QString twoNow = timePart(Tools::getKRResourceNameWith(KRResourceFileKindImage, 2));
  const QString oneNow = timePart(Tools::getKRResourceNameWith(KRResourceFileKindImage, 1));
  fnd::Clock::setVirtualNow(kNow + 1);
  const QString oneLater = timePart(Tools::getKRResourceNameWith(KRResourceFileKindImage, 1));
  EXPECT_NE(twoNow, oneLater);
  EXPECT_NE(oneNow, twoNow);

  QSet<QString> names;
  for (int i = 0; i < 10000; ++i) {
    // Indexes cycle through 1 to 9 while the clock is not moved, so the 10000 calls share few
    // index and second pairs and uniqueness must come from something else.
    names.insert(Tools::getKRResourceNameWith(KRResourceFileKindPhotos, 1 + i % 9));
  }
  EXPECT_EQ(names.size(), 10000);
  for (const QString& name : names) {
    ASSERT_TRUE(matches(name, "photos_[0-9a-f]{72}\\.jpg"));
  }
}

TEST_F(ToolsTest, FeedbackPictureNameAndVersion) {
  const QString owner = sha1(fnd::Device::identifier() + sha1("velkrun"));
  EXPECT_EQ(Tools::getFeedbackImageName(), "Feedback_Image_iPhone_" + owner + "_1420164000.jpg");
  EXPECT_EQ(Tools::appVersion(), fnd::Bundle::shortVersionString());
}

TEST_F(ToolsTest, RelativeTimeTexts) {
  const auto now = static_cast<qint64>(kNow);
  struct Case {
    qint64 ago;
    const char* expected;
  };
  // Units are cut down: 3599 seconds are 59 minutes, not an hour, and 86399 are 23 hours. Future
  // times read as just now. From four full days (345600) the text turns into month and day: 2
  // January less four days is 12-29.
  const std::vector<Case> cases = {
      {0, "刚刚"},        {59, "刚刚"},       {-500, "刚刚"},      {60, "1分钟前"},
      {3599, "59分钟前"}, {3600, "1小时前"},  {86399, "23小时前"}, {86400, "一天前"},
      {172800, "两天前"}, {259200, "三天前"}, {345599, "三天前"},  {345600, "12-29"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Tools::translateTimestampToRelativeTime(now - c.ago), QString::fromUtf8(c.expected)) << c.ago;
  }
  // Zero stands for no time at all, not for 1970.
  EXPECT_EQ(Tools::translateTimestampToRelativeTime(0), std::nullopt);
  EXPECT_EQ(Tools::translateTimestampToExplicitTime(0), std::nullopt);
  EXPECT_FALSE(Tools::createTimeInOneHour(0));
  EXPECT_TRUE(Tools::createTimeInOneHour(now - 3599));
  EXPECT_FALSE(Tools::createTimeInOneHour(now - 3600));
  // Only the age has a limit, below 3600 seconds, so a time two hours ahead counts as recent.
  EXPECT_TRUE(Tools::createTimeInOneHour(now + 7200));
}

TEST_F(ToolsTest, ExplicitTimeTextsTakeTheYearTestFirst) {
  // Now is 2 January 2015, 10:00 in Shanghai.
  struct Case {
    qint64 at;
    const char* expected;
  };
  // Day words follow the calendar, not elapsed hours: 21:05 on 1 January is under 13 hours ago and
  // still reads as yesterday.
  const std::vector<Case> cases = {
      {1420163700, "今天 09:55"},            // 2015-01-02 09:55
      {1420117500, "昨天 21:05"},            // 2015-01-01 21:05
      {1420031100, "2014年12月31日 21:05"},  // not 前天: another year
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Tools::translateTimestampToExplicitTime(c.at), QString::fromUtf8(c.expected));
  }
  // In March the days just before lie in the same year, so the year test no longer decides. 10
  // March 10:07 is 47 hours 53 minutes ago, yet two calendar days back; 9 March is past the last
  // day word and gets month and day.
  fnd::Clock::setVirtualNow(1426125600);  // 2015-03-12 10:00
  EXPECT_EQ(Tools::translateTimestampToExplicitTime(1425953220), QString::fromUtf8("前天 10:07"));
  EXPECT_EQ(Tools::translateTimestampToExplicitTime(1425866820), QString::fromUtf8("03月09日 10:07"));
}

namespace {

// Link routing: what each link opens, in the order the routes are tried. The screens asked for are recorded
// (the wiring tests open them).
class ToolsLinkTest : public korrintest::TestCase {
 protected:
  void SetUp() override {
    TestCase::SetUp();
    fnd::Application::sharedApplication()->resetForTests();
  }
  void TearDown() override {
    fnd::Application::sharedApplication()->resetForTests();
    TestCase::TearDown();
  }
  static bool jump(const QString& text) { return Tools::jumpToURL(fnd::URL::URLWithString(text)); }
  korrintest::LinkScreensRecorder links_;
  // Takes links_, so it must be declared after it: members are built in this order and destroyed
  // in reverse, which ends the installation before the recorder goes away.
  AppEnvironment::Installed linksInstalled_{links_};
  std::vector<KRLinkTarget>& opened_ = links_.opened;
};

TEST_F(ToolsLinkTest, RoutesEachKindOfLink) {
  using Kind = KRLinkTarget::Kind;
  struct Case {
    const char* link;
    // True means the link was recognised, even when it opened nothing, as with a bad id.
    bool handled;
    std::optional<Kind> screen;  // the screen asked for, if any
    const char* screenText;      // its link or id
    const char* systemOpened;    // what the system was asked to open, if anything
  };
  const Case cases[] = {
      {"https://example.com/a?b=1", true, Kind::WebPage, "https://example.com/a?b=1", nullptr},
      {"http://example.com", true, Kind::WebPage, "http://example.com", nullptr},
      // Only the scheme is rewritten: the same word in the path stays.
      {"browser://example.com/browser?x=browser", true, std::nullopt, nullptr, "http://example.com/browser?x=browser"},
      {"mailto:a@example.com", true, std::nullopt, nullptr, "mailto:a@example.com"},
      {"viderodazizi://media.example/viderodazizi.mp4", true, Kind::Movie, "http://media.example/viderodazizi.mp4",
       nullptr},
      {"omeladao://open?post_id=12&comment_id=7", true, Kind::Tree, "12", nullptr},
      {"omeladao://open?comment_id=7", true, Kind::Bud, "7", nullptr},
      {"omeladao://open?block_id=3", true, Kind::Grove, "3", nullptr},
      // Ids that are not plain numbers count as absent: the next key decides, or nothing opens.
      {"omeladao://open?post_id=12%20or%201=1&block_id=3", true, Kind::Grove, "3", nullptr},
      {"omeladao://open?post_id=1/../2", true, std::nullopt, nullptr, nullptr},
      {"omeladao://open?post_id=", true, std::nullopt, nullptr, nullptr},
      {"omeladao://open", true, std::nullopt, nullptr, nullptr},
      {"omeladao://appeal?bird_id=55&reason=%E5%A5%BD", true, Kind::Appeal, "55", nullptr},
      {"omeladao://appeal?bird_id=55'", true, std::nullopt, nullptr, nullptr},
      {"omeladao://other?post_id=1", false, std::nullopt, nullptr, nullptr},
      {"unknown://x", false, std::nullopt, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.link);
    opened_.clear();
    fnd::Application::sharedApplication()->resetForTests();
    EXPECT_EQ(jump(QString::fromUtf8(c.link)), c.handled);
    if (c.screen) {
      ASSERT_EQ(opened_.size(), 1U);
      EXPECT_EQ(opened_[0].kind, *c.screen);
      // Web pages and movies carry a link; the other screens carry an id.
      const bool byLink = *c.screen == Kind::WebPage || *c.screen == Kind::Movie;
      EXPECT_EQ(byLink ? opened_[0].url.toString(QUrl::FullyEncoded) : opened_[0].id, QString::fromUtf8(c.screenText));
    } else {
      EXPECT_TRUE(opened_.empty());
    }
    const QList<QUrl> system = fnd::Application::sharedApplication()->openedURLs();
    if (c.systemOpened) {
      ASSERT_EQ(system.size(), 1);
      EXPECT_EQ(system[0].toString(QUrl::FullyEncoded), QString::fromUtf8(c.systemOpened));
    } else {
      EXPECT_TRUE(system.isEmpty());
    }
  }
}

// The one check that links and the service road both use before an id reaches a path or the store.
TEST(DecimalID, OnlyWholeNonNegativeNumbersAndDigitTextsPass) {
  struct Case {
    QJsonValue id;
    std::optional<QString> expected;
  };
  // Numbers must stay below 9.0e15, which lies under 2^53, so a double holds each whole value
  // exactly. Texts may have up to 18 digits, which fit a signed 64-bit integer, and keep leading
  // zeros: 007 stays 007.
  const Case cases[] = {
      {QJsonValue(12), QStringLiteral("12")},
      {QJsonValue(0), QStringLiteral("0")},
      {QJsonValue(8999999999999999.0), QStringLiteral("8999999999999999")},
      {QJsonValue(9.0e15), std::nullopt},
      {QJsonValue(-1), std::nullopt},
      {QJsonValue(1.5), std::nullopt},
      {QStringLiteral("12"), QStringLiteral("12")},
      {QStringLiteral("007"), QStringLiteral("007")},
      {QStringLiteral("123456789012345678"), QStringLiteral("123456789012345678")},
      {QStringLiteral("1234567890123456789"), std::nullopt},
      {QStringLiteral(""), std::nullopt},
      {QStringLiteral("12 or 1=1"), std::nullopt},
      {QStringLiteral("1/../2"), std::nullopt},
      {QStringLiteral("-3"), std::nullopt},
      {QStringLiteral("١٢"), std::nullopt},  // digits of another script
      {QJsonValue(QJsonValue::Null), std::nullopt},
      {QJsonValue(true), std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NSString_Extension::decimalID(c.id), c.expected) << c.id.toVariant().toString().toStdString();
  }
}

TEST_F(ToolsLinkTest, AppealCarriesTheQueryAsWritten) {
  ASSERT_TRUE(jump(QStringLiteral("omeladao://appeal?bird_id=55&reason=%E5%A5%BD&flag")));
  ASSERT_EQ(opened_.size(), 1U);
  // The percent escapes stay undecoded, and flag is dropped because it has no equals sign.
  const QMap<QString, QString> expected{{"bird_id", "55"}, {"reason", "%E5%A5%BD"}};
  EXPECT_EQ(opened_[0].query, expected);
}

TEST_F(ToolsLinkTest, AnInstalledApplicationClaimsOurOwnSchemesFirst) {
  // Once an application claims the scheme, the link goes to the system and no screen is asked for,
  // though post_id=12 would otherwise open one.
  fnd::Application::sharedApplication()->addInstalledScheme(QStringLiteral("omeladao"));
  EXPECT_TRUE(jump(QStringLiteral("omeladao://open?post_id=12")));
  EXPECT_TRUE(opened_.empty());
  ASSERT_EQ(fnd::Application::sharedApplication()->openedURLs().size(), 1);
}

TEST_F(ToolsLinkTest, NothingOrEmptyIsNotHandled) {
  EXPECT_FALSE(Tools::jumpToURL(std::nullopt));
  EXPECT_FALSE(jump(QString()));
  EXPECT_TRUE(opened_.empty());
  EXPECT_TRUE(fnd::Application::sharedApplication()->openedURLs().isEmpty());
}

// An appeal about a notice whose appeal was already sent opens nothing and says so; any other opens the screen.
class ToolsAppealTest : public korrintest::UITestCase {
 protected:
  void SetUp() override {
    UITestCase::SetUp();
    // A signed-in couple: the store reads its account from the session.
    const auto info = KRUserInfo::shareInfo();
    info->setAccess_token(QStringLiteral("token"));
    info->setMe(std::make_shared<KRRestUser>(QJsonObject{{"id", 41}, {"email", "a@korrin.test"}, {"gender", 1}}));
    info->setOther(std::make_shared<KRRestUser>(QJsonObject{{"id", 42}}));
    info->setLover(std::make_shared<KRRestLover>(QJsonObject{{"id", 1}}));
  }
  // The order matters: the store is closed while the session it reads its account from still
  // exists, and the base class is torn down last.
  void TearDown() override {
    for (const auto& alert : ui::AlertView::visibleAlerts()) alert->removeFromSuperview();
    if (const auto engine = KRStoreEngine::shareInstance()) engine->closeDB();
    KRUserInfo::shareInfo()->clear();
    UITestCase::TearDown();
  }
  // ASSERT_TRUE needs a function without a return value, and on failure it leaves only this
  // helper, not the test.
  static void storeNotice(int id, bool appealed) {
    auto row = std::make_shared<OMBird>();
    row->setId(id);
    row->setType(100);
    row->setIs_read(0);
    row->setCreate_timestamp(1425953220);
    row->setContent(QStringLiteral("{\"msg_detail\":{\"content\":\"x\"}}"));
    // A stored msg_content_id is what marks the notice as appealed; otherwise the field is left
    // unset.
    if (appealed) row->setMsg_content_id(1);
    ASSERT_TRUE(KRStoreEngine::shareInstance()->insertModel(row));
  }
  [[nodiscard]] QStringList openedIds() const {
    QStringList ids;
    for (const auto& target : links_.opened) ids << target.id;
    return ids;
  }
  korrintest::LinkScreensRecorder links_;
  AppEnvironment::Installed linksInstalled_{links_};
};

TEST_F(ToolsAppealTest, ANoticeAlreadyAppealedIsToldNotOpened) {
  storeNotice(55, true);
  storeNotice(56, false);
  EXPECT_TRUE(Tools::jumpToURL(fnd::URL::URLWithString(QStringLiteral("omeladao://appeal?bird_id=55"))));
  advance(0.5);
  EXPECT_TRUE(openedIds().isEmpty());
  ASSERT_EQ(ui::AlertView::visibleAlerts().size(), 1U);
  EXPECT_EQ(ui::AlertView::visibleAlerts().front()->message(), QStringLiteral("您已经申诉过了哦~"));
  // The alert must go before the next links, or the final check for no alerts would fail on it.
  EXPECT_TRUE(driver().tapAlertButton(QStringLiteral("确定")));
  advance(0.5);

  // 56 is stored without an appeal and 57 is not stored at all; both open, so an unknown notice
  // does not block an appeal.
  for (const char* link : {"omeladao://appeal?bird_id=56", "omeladao://appeal?bird_id=57"}) {
    EXPECT_TRUE(Tools::jumpToURL(fnd::URL::URLWithString(QString::fromLatin1(link))));
  }
  EXPECT_EQ(openedIds(), (QStringList{QStringLiteral("56"), QStringLiteral("57")}));
  EXPECT_TRUE(ui::AlertView::visibleAlerts().empty());
}

}  // namespace
