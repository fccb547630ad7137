#include "tests/Classes/Http/ServiceRoadFixture.h"

#include "Classes/Http/Location/KRLocationManager.h"
#include "Classes/account/KRUserInfo+Refresh.h"
#include "Classes/chat/KRChatManager.h"
#include "Classes/shell/helpers/KRRefreshNames.h"
#include "Classes/shell/helpers/NSNotification+KRNotification.h"
#include "Classes/shell/helpers/NSString+JSON.h"
#include "Platform/Clients/IM/IMClient.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/PendingWork.h"
#include "Platform/Foundation/UserDefaults.h"
#include "tests/standin/chat/ChatServer.h"

#include <QJsonDocument>

namespace {

using namespace KRUserInfo_Refresh;

// The chat server takes the chat accounts the couple stand-in makes at sign-up, so a refresh's chat login is
// heard where it lands.
class KRProfileRefreshTest : public ServiceRoad {
 protected:
  static void SetUpTestSuite() {
    chat_.start();
    chat_.takeAccountsOf(standin_test::coupleStandin());
  }
  static void TearDownTestSuite() { chat_.stop(); }

  // Runs the base setup first, then gives the phone values that differ from what the tests expect
  // afterwards, so that a value kept and a value applied can be told apart.
  void SetUp() override {
    ServiceRoad::SetUp();
    clients::IMClient::sharedClient()->setServer(chat_.address(standin_test::ChatServer::Files::None));
    // A logged-in client should be the result of the login a refresh makes, not of one the client
    // does by itself.
    clients::IMClient::sharedClient()->setIsAutoLoginEnabled(false);
    for (const QString& name : {kKRRefreshFeedNotification, kKRRefreshSettingsNotification}) {
      fnd::NotificationCenter::defaultCenter().addObserver(name, [this](const fnd::Notification& n) {
        // Records a notice as the last dotted part of its name, then operation/type, for example
        // "feed 4/9". A notice without an operation or type is recorded with 0 in that place.
        posted_.append(QStringLiteral("%1 %2/%3")
                           .arg(n.name().section(QLatin1Char('.'), -1))
                           .arg(NSNotification_KRNotification::operation(n).value_or(0))
                           .arg(NSNotification_KRNotification::type(n).value_or(0)));
      });
    }
    info_ = KRUserInfo::shareInfo();
    // Empty settings texts mean the phone holds no copy from the service yet, which lets a test
    // wait for them to fill.
    info_->setUser_settings(QString());
    info_->setLover_settings(QString());
    info_->setPasscode(QStringLiteral("4321"));
    info_->setGroup_photo(QString());
    info_->setDeclaration(QString());
    info_->setIm_pwd(QString());
    // The switches start on, so a "0" from the service shows as a change.
    defaults()->setBool(true, QStringLiteral("kQuoteSwitch"));
    defaults()->setInteger(1, QStringLiteral("kSunshineBoySwitch"));
    defaults()->setBool(true, QStringLiteral("kSoundEffectSwitch"));
    defaults()->setString(QStringLiteral("before@korrin.test"), QStringLiteral("lastLoginEmail"));
  }
  // Logs the chat out and waits for it to finish before dropping the shared chat manager, so that
  // no login carries over into the next test.
  void TearDown() override {
    KRChatManager::shareInstance()->logoutUser();
    runUntil([] { return !clients::IMClient::sharedClient()->isLoggedIn(); }, 5);
    KRChatManager::resetSharedInstanceForTests();
    ServiceRoad::TearDown();
  }

  static bool chatLoggedIn() {
    return runUntil([] { return clients::IMClient::sharedClient()->isLoggedIn(); }, 10);
  }

  static std::shared_ptr<fnd::UserDefaults> defaults() { return fnd::UserDefaults::standardUserDefaults(); }

  void setRow(const char* sql, const QJsonArray& binds) { standin_->database().change(sql, binds); }

  // Runs a refresh to its end: the reply applied (or refused) and any write it started answered.
  void refresh() {
    // The count taken before sending proves that a request really went out. The wait ends on the
    // first notice or toast, so posted_ must be empty when this is called. A failed ASSERT here
    // leaves only this helper, and the calling test goes on.
    const auto before = standin_->service().calls().size();
    refreshInfoFromNetWork();
    ASSERT_TRUE(runUntil([&] { return !posted_.isEmpty() || !toastTexts().isEmpty(); }, 10));
    // The condition is never true, so this runs for the full time and gives a follow-up write the
    // chance to be answered.
    runUntil([&] { return false; }, 0.2);
    EXPECT_GT(standin_->service().calls().size(), before);
  }

  // The table name is joined into the text because SQL placeholders stand only for values. The row
  // must exist. Settings that do not parse as a JSON object come back as an empty object, which
  // callers polling with isEmpty read as nothing stored yet.
  [[nodiscard]] QJsonObject storedSettings(const char* table, qint64 id) {
    const auto row =
        standin_->database().queryOne(std::string("SELECT settings FROM ") + table + " WHERE id = ?", {id});
    return NSString_JSON::toDicationary(row->value(QStringLiteral("settings")).toString()).value_or(QJsonObject());
  }

  static inline standin_test::ChatServer chat_;
  std::shared_ptr<KRUserInfo> info_;
  // Starts empty in each test, because the framework builds a new fixture object for each one.
  QStringList posted_;
};

// An empty access token must stop all three entry points: the refresh, the write of my settings
// and the write of the couple's settings.
TEST_F(KRProfileRefreshTest, SignedOutSendsNothingAndLeavesTheLastEmail) {
  info_->setAccess_token(QString());
  refreshInfoFromNetWork();
  updateUserCouldSettings(*info_);
  updateLoverCouldSettingsFor(*info_, QStringLiteral("declaration"));
  // A request that is never sent gives nothing to wait for, so a fixed pause gives a wrong one
  // time to show up.
  runUntil([] { return false; }, 0.3);
  EXPECT_TRUE(standin_->service().calls().empty());
  EXPECT_EQ(defaults()->stringForKey(QStringLiteral("lastLoginEmail")).value_or(QString()),
            QStringLiteral("before@korrin.test"));
  EXPECT_TRUE(posted_.isEmpty());
}

TEST_F(KRProfileRefreshTest, ProfileFillsBothPartnersThePlaceTheChatPasswordAndTheSettings) {
  // The place is latitude:longitude. Of the city text, the part after the colon becomes the
  // location manager's city, while lover_city keeps the whole text.
  setRow("UPDATE users SET location = '31.25:121.5', city = '上海:上海' WHERE id = ?", {couple_.femaleId});
  setRow("UPDATE users SET nickname = '她' WHERE id = ?", {couple_.femaleId});
  setRow("UPDATE users SET settings = ? WHERE id = ?",
         {QStringLiteral(R"({"passcode":"2468","show_quote":"0","sound_effect":"0","sunshine":"0"})"), couple_.maleId});
  // group_photo is JSON text held as a string inside the settings JSON. It must come out as that
  // same text with one level of escaping removed, not as an object.
  setRow("UPDATE lovers SET settings = ?, fell_in_love_date = '2014-02-14' WHERE id = ?",
         {QStringLiteral(R"({"declaration":"一起走","group_photo":"{\"host\":\"h\",\"path\":\"p\"}"})"),
          couple_.loversId});
  refresh();

  EXPECT_EQ(defaults()->stringForKey(QStringLiteral("lastLoginEmail")).value_or(QString()), email_);
  EXPECT_EQ(info_->me()->id().toInteger(), couple_.maleId);
  EXPECT_EQ(info_->other()->id().toInteger(), couple_.femaleId);
  EXPECT_EQ(info_->other()->nickname().toString(), QStringLiteral("她"));
  EXPECT_EQ(info_->me()->status().toInt(), 1);  // not yet activated
  EXPECT_EQ(info_->lover()->fell_in_love_date().toString(), QStringLiteral("2014-02-14"));
  EXPECT_EQ(info_->lover_city(), QStringLiteral("上海:上海"));
  const auto location = KRLocationManager::shareManager();
  EXPECT_FLOAT_EQ(static_cast<float>(location->otherCoordinate2D().latitude), 31.25F);
  EXPECT_FLOAT_EQ(static_cast<float>(location->otherCoordinate2D().longitude), 121.5F);
  EXPECT_EQ(location->otherCity(), QStringLiteral("上海"));
  EXPECT_FALSE(info_->im_pwd().isEmpty());
  EXPECT_TRUE(chatLoggedIn()) << "the chat logs in with the password the refresh brought";
  EXPECT_EQ(info_->declaration(), QStringLiteral("一起走"));
  EXPECT_EQ(info_->group_photo(), QStringLiteral(R"({"host":"h","path":"p"})"));
  EXPECT_EQ(info_->passcode(), QStringLiteral("2468"));
  EXPECT_FALSE(info_->quoteEnable());
  EXPECT_EQ(info_->sunshineBoyEnable(), 0);
  // The service sent "0" for sound_effect, yet the phone's own value stays on.
  EXPECT_TRUE(info_->soundEffectEnable());  // only ever written
  // Comparing whole lists fixes both the order, feed before settings, and the number of notices.
  EXPECT_EQ(posted_, QStringList({"feed 4/9", "settings 4/9"}));

  // The archive holds it: a fresh read gives the same partner.
  KRUserInfo restored;
  // Reads into a separate object, so the nickname can only come from the disk and not from the
  // shared instance.
  ASSERT_TRUE(restored.unarchiveFromDisk());
  EXPECT_EQ(restored.other()->nickname().toString(), QStringLiteral("她"));
}

TEST_F(KRProfileRefreshTest, UserSettingsTextDecidesLockAndSwitches) {
  struct Case {
    const char* name;
    QString stored;
    QString passcode;
    bool quote;
    qint64 sunshine;
  };
  // In the first case the missing passcode clears the lock, while the missing sunshine keeps its
  // 1. In the second, the numeric 0 is ignored but the text "1111" is taken. Text that is no JSON
  // object leaves even the passcode alone, unlike an object that merely lacks it.
  const Case cases[] = {
      {"only the quote switch off, lock off", R"({"show_quote":"0"})", "", false, 1},
      {"a number is not a text: switch kept", R"({"show_quote":0,"passcode":"1111"})", "1111", true, 1},
      {"passcode neither text nor absent: kept", R"({"passcode":12,"sunshine":"0"})", "4321", true, 0},
      {"not JSON: nothing changes", "{passcode", "4321", true, 1},
      {"JSON but not an object: nothing changes", "[1,2]", "4321", true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Reset on every pass, since the first case leaves the passcode empty and the quote switch
    // off.
    info_->setPasscode(QStringLiteral("4321"));
    defaults()->setBool(true, QStringLiteral("kQuoteSwitch"));
    defaults()->setInteger(1, QStringLiteral("kSunshineBoySwitch"));
    applyProfileReply(*info_,
                      QJsonObject{{"user_settings", c.stored}, {"lover", QJsonObject{{"id", couple_.loversId}}}});
    // The raw text is stored as received, even when it cannot be parsed.
    EXPECT_EQ(info_->user_settings(), c.stored);
    EXPECT_EQ(info_->passcode(), c.passcode);
    EXPECT_EQ(info_->quoteEnable(), c.quote);
    EXPECT_EQ(info_->sunshineBoyEnable(), c.sunshine);
  }
}

TEST_F(KRProfileRefreshTest, ServiceWithoutMySettingsGetsThePhonesAndKeepsWhatItAddedBefore) {
  // Nothing stored on the service: the refresh pushes this phone's values.
  defaults()->setBool(false, QStringLiteral("kSoundEffectSwitch"));
  refresh();
  ASSERT_TRUE(runUntil([&] { return !storedSettings("users", couple_.maleId).isEmpty(); }, 10));
  // Switches travel as the texts "1" and "0", not as JSON booleans or numbers.
  EXPECT_EQ(storedSettings("users", couple_.maleId),
            (QJsonObject{{"passcode", "4321"}, {"show_quote", "1"}, {"sound_effect", "0"}, {"sunshine", "1"}}));
  EXPECT_EQ(posted_, QStringList({"feed 4/9", "settings 4/9"}));
  // The phone's copy was empty at setup and must fill before the next step replaces it, or a late
  // answer could overwrite the text set below.
  ASSERT_TRUE(runUntil([&] { return !info_->user_settings().isEmpty(); }, 10));

  // A key the service added survives the next write.
  info_->setUser_settings(QStringLiteral(R"({"theme":"blue","passcode":"9"})"));
  info_->setPasscode(QString());
  updateUserCouldSettings(*info_);
  // The first write had no theme, so its presence shows that the second write has landed.
  ASSERT_TRUE(runUntil([&] { return storedSettings("users", couple_.maleId).contains("theme"); }, 10));
  EXPECT_EQ(storedSettings("users", couple_.maleId).value("passcode").toString(), QStringLiteral(""));
  // The service has it; its answer reaches the phone before the test ends.
  ASSERT_TRUE(waitUntil([] { return fnd::PendingWork::count() == 0; }));
}

TEST_F(KRProfileRefreshTest, PartialReplyKeepsTheRecordsItLeavesOut) {
  // A missing partner or couple record stays as it was.
  const auto partner = info_->other();
  const auto lover = info_->lover();
  applyProfileReply(
      *info_, QJsonObject{{"user", QJsonObject{{"male", QJsonObject{{"id", couple_.maleId}, {"nickname", "他"}}}}}});
  EXPECT_EQ(info_->me()->nickname().toString(), QStringLiteral("他"));
  // Compares the objects themselves: the partner must be the same instance as before, not an equal
  // copy.
  EXPECT_EQ(info_->other(), partner);
  EXPECT_EQ(info_->lover(), lover);
  EXPECT_TRUE(info_->isValidity());
  // No chat password in the reply: cleared, and no chat login.
  EXPECT_TRUE(info_->im_pwd().isEmpty());
  runUntil([] { return false; }, 0.5);
  EXPECT_FALSE(clients::IMClient::sharedClient()->isLoggedIn());
  // Nor any settings of mine: the phone's own go up, and their write is answered before the test ends.
  const QString settingsPath = QStringLiteral("/api/v2/user/%1/settings/").arg(couple_.maleId);
  // A recorded call shows only that the write arrived at the service, so the wait for pending work
  // below is still needed for its answer.
  ASSERT_TRUE(runUntil(
      [&] {
        for (const auto& recorded : standin_->service().calls()) {
          if (recorded.path == settingsPath && recorded.method == QLatin1String("PUT")) return true;
        }
        return false;
      },
      10));
  ASSERT_TRUE(waitUntil([] { return fnd::PendingWork::count() == 0; }));
}

TEST_F(KRProfileRefreshTest, PartnerPlaceTextsOfEveryShape) {
  // An Undefined value means the key is left out of the reply, which differs from sending an empty
  // text.
  struct Case {
    QJsonValue location;
    QJsonValue city;
    bool coordinateSet;
    QString cityAfter;
  };
  // Only a text of exactly two parts is used: "30.5:114.25" sets the place and "湖北:武汉" gives "武汉".
  // One part, as in "30.5" or "北京", and three, as in "a:b:c", leave the old coordinate and city.
  const Case cases[] = {
      {"30.5:114.25", "湖北:武汉", true, "武汉"},
      {"", "北京", false, "old"},
      {QJsonValue::Undefined, QJsonValue::Undefined, false, "old"},
      {"30.5", "a:b:c", false, "old"},
  };
  auto location = KRLocationManager::shareManager();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.location.toString().toStdString());
    location->setOtherCoordinate2D({1, 2});
    location->setOtherCity(QStringLiteral("old"));
    info_->setOtherWeather(std::make_shared<KRRestWeather>());
    // A reply without user_settings makes the phone push its own, so this one carries some to keep
    // that write out of the test.
    QJsonObject reply{{"user_settings", R"({"passcode":""})"}};
    if (!c.location.isUndefined()) reply.insert("lover_location", c.location);
    if (!c.city.isUndefined()) reply.insert("lover_city", c.city);
    applyProfileReply(*info_, reply);
    // 30.5 has an exact binary form, so comparing with == is sound here, and the starting latitude
    // of 1 cannot match it.
    EXPECT_EQ(location->otherCoordinate2D().latitude == 30.5, c.coordinateSet);
    // The partner's weather survives only with a usable place; otherwise the refresh drops it.
    EXPECT_EQ(info_->otherWeather() != nullptr, c.coordinateSet);
    EXPECT_EQ(location->otherCity(), c.cityAfter);
  }
}

TEST_F(KRProfileRefreshTest, CoupleSettingsWriteSendsTheWholeObjectAndReportsEitherWay) {
  setRow("UPDATE lovers SET settings = ? WHERE id = ?", {QStringLiteral(R"({"music":"on"})"), couple_.loversId});
  // The phone's copy holds an old declaration beside music, so the write has to replace one key
  // and carry the other along.
  info_->setLover_settings(QStringLiteral(R"({"music":"on","declaration":"旧"})"));
  info_->setDeclaration(QStringLiteral("新的宣言"));
  updateLoverCouldSettingsFor(*info_, QStringLiteral("declaration"));
  ASSERT_TRUE(runUntil([&] { return !posted_.isEmpty(); }, 10));
  const QString path = QStringLiteral("/api/v2/lover/%1/settings/").arg(couple_.loversId);
  std::optional<standin::Service::RecordedCall> sent;
  for (const auto& recorded : standin_->service().calls()) {
    // Keeps the last matching call if there are several.
    if (recorded.path == path) sent = recorded;
  }
  ASSERT_TRUE(sent.has_value());
  EXPECT_EQ(sent->method, QStringLiteral("PUT"));
  EXPECT_EQ(sent->body.value("change").toString(), QStringLiteral("declaration"));
  EXPECT_EQ(storedSettings("lovers", couple_.loversId), (QJsonObject{{"music", "on"}, {"declaration", "新的宣言"}}));
  EXPECT_EQ(NSString_JSON::toDicationary(info_->lover_settings())->value("declaration").toString(),
            QStringLiteral("新的宣言"));
  EXPECT_EQ(posted_, QStringList({"feed 4/9"}));

  // A failed write still tells the feed, and the central handler shows the error.
  posted_.clear();
  standin_->service().injectFault(standin::Fault::httpStatus(QStringLiteral("/api/v2/lover/"), 500, 500));
  updateLoverCouldSettingsFor(*info_, QStringLiteral("group_photo"));
  ASSERT_TRUE(runUntil([&] { return !posted_.isEmpty(); }, 10));
  EXPECT_EQ(posted_, QStringList({"feed 4/9"}));
  EXPECT_TRUE(toastTexts().contains(QStringLiteral("阿笺有点忙,请稍后再试")));
}

TEST_F(KRProfileRefreshTest, AReplyForAnAccountLeftMeanwhileIsDropped) {
  // Only started, not awaited, so the account can be switched before the reply is applied.
  refreshInfoFromNetWork();
  const auto other = standin_->seedCouple(QStringLiteral("next-%1").arg(email_), password_);
  info_->setMe(std::make_shared<KRRestUser>(QJsonObject{{"id", other.maleId}, {"gender", 1}}));
  // The first account's reply has come (a loaded machine takes its time).
  ASSERT_TRUE(waitUntil([] { return fnd::PendingWork::count() == 0; }));
  EXPECT_EQ(info_->me()->id().toInteger(), other.maleId);
  // A dropped reply posts no notices either, so nothing is told to reload for the account that was
  // left.
  EXPECT_TRUE(posted_.isEmpty());
}

}  // namespace
