// The chat session against a real chat server (prosody) and the couple service stand-in, which makes each
// user's chat account there: the manager's client is the user's phone, a bare client the partner's.

#include "Classes/Http/KRApiError.h"
#include "Classes/Http/KRHttpClient.h"
#include "Classes/Model/KRUserInfo.h"
#include "Classes/chat/KRChatManager.h"
#include "Classes/discover/KRMessageCenter.h"
#include "Classes/shell/KRDrawerManager.h"
#include "Classes/shell/helpers/KRLogger.h"
#include "Classes/shell/helpers/KRRefreshNames.h"
#include "Libraries/KRTabBarController/KRTabBarItem.h"
#include "Platform/Clients/IM/IMClient.h"
#include "Platform/Clients/IM/IMCommandMessageBody.h"
#include "Platform/Clients/IM/IMMessageStore.h"
#include "Platform/Clients/IM/IMTextMessageBody.h"
#include "Platform/Foundation/Application.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Console.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/SystemSound.h"
#include "tests/standin/StandinTestSupport.h"
#include "tests/standin/chat/ChatServer.h"
#include "tests/support/AnalyticsLog.h"
#include "tests/support/TestCase.h"

#include "Classes/chat/IMConversation+Extension.h"
#include "Classes/chat/IMMessage+Extension.h"
#include "Classes/chat/KRChatSendHelper.h"

#include <algorithm>
#include <atomic>

namespace {

using clients::IMClient;
using clients::IMMessage;

QString actionOf(const IMMessage& m) {
  const auto body = std::dynamic_pointer_cast<clients::IMCommandMessageBody>(m.firstBody());
  return body ? body->action() : QString();
}

// What a phone's client heard.
struct Phone final : clients::IMClientDelegate {
  Messages received;
  Messages commands;
  bool offlineDone = false;
  void didReceiveMessage(const Message& m) override { received.push_back(m); }
  void didReceiveCmdMessage(const Message& m) override { commands.push_back(m); }
  void didFinishedReceiveOfflineMessages(const Messages&) override { offlineDone = true; }
  [[nodiscard]] int count(const QString& action) const {
    return static_cast<int>(std::count_if(commands.begin(), commands.end(), [&](const auto& m) { return actionOf(*m) == action; }));
  }
};

// The open chat screen.
struct Screen final : KRChatManagerDelegate {
  std::vector<std::pair<Message, Message>> received;
  Messages commands;
  Messages offline;
  int sent = 0;
  void didReceiveMessage(const Message& m, const Message& replaced) override { received.emplace_back(m, replaced); }
  void didReceiveCmdMessage(const Message& m) override { commands.push_back(m); }
  void didFinishedReceiveOfflineMessages(const Messages& m) override { offline.insert(offline.end(), m.begin(), m.end()); }
  void didSendMessage(const Message&, const OptionalError&) override { ++sent; }
};

class KRChatManagerTest : public korrintest::TestCase {
 protected:
  static void SetUpTestSuite() {
    server_.start();
    server_.takeAccountsOf(standin_test::coupleStandin());
  }
  static void TearDownTestSuite() { server_.stop(); }

  static IMClient::Server serverInfo() { return server_.address(standin_test::ChatServer::Files::None); }

  void SetUp() override {
    TestCase::SetUp();
    standin_ = &standin_test::coupleStandin();
    standin_->service().clearCalls();
    KRHttpClient::client_API()->registerErrorHandler(KRApiError::handlerClass());
    static std::atomic<int> serial{0};
    // Signing up makes both chat accounts.
    couple_ = standin_->seedCouple(QStringLiteral("chat%1@korrin.test").arg(++serial), standin_test::md5("pw"));
    me_ = QString::number(couple_.maleId);
    partner_ = QString::number(couple_.femaleId);
    signIn(imPwd(couple_.maleId));
    for (const auto& name : {kKRChatConnectedNotification, kKRChatDisconnectedNotification, kKRChatReconnectNotification}) {
      fnd::NotificationCenter::defaultCenter().addObserver(name, [this](const fnd::Notification& n) {
        posted_.append(n.name() == kKRChatConnectedNotification      ? QStringLiteral("connected")
                       : n.name() == kKRChatDisconnectedNotification ? QStringLiteral("disconnected")
                                                                      : QStringLiteral("reconnect"));
      });
    }
    IMClient::sharedClient()->setServer(serverInfo());
    IMClient::sharedClient()->setIsAutoLoginEnabled(false);
    // The service log tells when an account-retry call has been answered or has failed (failures are level 4).
    KRLogger::instance()->setLevel(1 | 4);
    fnd::Console::setCaptureSink([this](const QString& line) {
      if (!line.contains(QStringLiteral("/im/account/retry/"))) return;
      if (line.contains(QStringLiteral("|succeeded|"))) ++retryAnswers_;
      if (line.contains(QStringLiteral("|succeeded|")) || line.contains(QStringLiteral(" error ["))) ++retriesEnded_;
    });
    manager_ = KRChatManager::shareInstance();
    manager_->run();
  }

  void TearDown() override {
    KRDrawerManager::shareManager()->reset();
    manager_->logoutUser();
    manager_.reset();
    KRChatManager::resetSharedInstanceForTests();
    // The shared client ends its session at once, so the next test starts from nothing.
    bool done = false;
    IMClient::sharedClient()->logoff(false, [&](const auto&) { done = true; });
    EXPECT_TRUE(runUntil([&] { return done; }));
    for (auto& phone : phones_) {
      bool off = false;
      phone.first->logoff(false, [&](const auto&) { off = true; });
      EXPECT_TRUE(runUntil([&] { return off; }));
    }
    KRUserInfo::shareInfo()->setIm_pwd(QString());
    fnd::Console::setCaptureSink({});
    KRLogger::instance()->setLevel(1);
    TestCase::TearDown();
  }

  QString imPwd(qint64 user) const { return standin_->userRow(user)->value(QStringLiteral("im_pwd")).toString(); }

  void signIn(const QString& imPwd) {
    auto info = KRUserInfo::shareInfo();
    const auto tokens = standin_->issueTokens(couple_.maleId);
    info->setMe(std::make_shared<KRRestUser>(QJsonObject{{"id", couple_.maleId}, {"gender", 1}}));
    info->setOther(std::make_shared<KRRestUser>(QJsonObject{{"id", couple_.femaleId}, {"gender", 2}}));
    info->setLover(std::make_shared<KRRestLover>(QJsonObject{{"id", couple_.loversId}}));
    info->setAccess_token(tokens.accessToken);
    info->setRefresh_token(tokens.refreshToken);
    info->setIm_pwd(imPwd);
    info->setSessionStatus(KRSessionStatus::SignedIn);
  }

  // Another phone, logged in with what the service issued for that user, its offline hand-over done.
  std::shared_ptr<Phone> phone(const QString& user, const QString& password) {
    auto client = IMClient::create(serverInfo());
    auto heard = std::make_shared<Phone>();
    client->addDelegate(heard);
    bool done = false;
    std::optional<fnd::Error> error;
    client->login(user, password, [&](const auto& e) {
      done = true;
      error = e;
    });
    EXPECT_TRUE(runUntil([&] { return done; }));
    EXPECT_FALSE(error.has_value());
    EXPECT_TRUE(runUntil([&] { return heard->offlineDone; }));
    phones_.emplace_back(client, heard);
    return heard;
  }
  std::shared_ptr<Phone> partnerPhone() {
    return phone(partner_, standin::CoupleService::chatLoginPassword(imPwd(couple_.femaleId)));
  }
  std::shared_ptr<IMClient> clientOf(const std::shared_ptr<Phone>& heard) const {
    for (const auto& [client, h] : phones_) {
      if (h == heard) {
        return client;
      }
    }
    return nullptr;
  }

  void send(const std::shared_ptr<Phone>& from, const std::shared_ptr<clients::IMMessageBody>& body) {
    bool done = false;
    clientOf(from)->asyncSendMessage(std::make_shared<IMMessage>(me_, IMMessage::Bodies{body}),
                                     [&](const auto&, const auto&) { done = true; });
    ASSERT_TRUE(runUntil([&] { return done; }));
  }
  void sendCommand(const std::shared_ptr<Phone>& from, const QString& action) {
    send(from, std::make_shared<clients::IMCommandMessageBody>(action));
  }

  // Moves virtual time by whole heartbeat ticks and lets each tick's login and sends finish on the wire.
  void ticks(int count) {
    for (int i = 0; i < count; ++i) {
      advance(KRChatManager::kHeartInterval);
      settle();
    }
  }
  void settle() {
    EXPECT_TRUE(runUntil([&] { return !manager_->isLogging(); }));
    // What the tick sent reaches the server and its report comes back before virtual time moves on.
    standin_test::spin(30);
  }

  void login() {
    manager_->loginUser();
    ASSERT_TRUE(runUntil([&] { return !manager_->isLogging(); }));
    ASSERT_TRUE(IMClient::sharedClient()->isLoggedIn());
    settle();
  }

  [[nodiscard]] int retryCalls() const {
    const auto calls = standin_->service().calls();
    return static_cast<int>(std::count_if(calls.begin(), calls.end(), [](const auto& c) {
      return c.method == QStringLiteral("POST") && c.path.endsWith(QStringLiteral("/im/account/retry/"));
    }));
  }

  inline static standin_test::ChatServer server_;
  standin::CoupleService* standin_ = nullptr;
  standin::CoupleService::Couple couple_;
  QString me_;
  QString partner_;
  QStringList posted_;
  std::atomic<int> retryAnswers_{0};
  std::atomic<int> retriesEnded_{0};  // answered or failed
  std::shared_ptr<KRChatManager> manager_;
  std::vector<std::pair<std::shared_ptr<IMClient>, std::shared_ptr<Phone>>> phones_;
};


TEST_F(KRChatManagerTest, LogsInWithTheAccountTheServiceMadeAndResumesTheHeartbeatAtOnce) {
  auto partner = partnerPhone();
  login();
  EXPECT_TRUE(IMClient::sharedClient()->isAutoLoginEnabled());
  EXPECT_EQ(posted_.value(0), QStringLiteral("connected"));
  // The timer was resumed to fire now: the first tick already sent the heartbeat, long before 10 s.
  ASSERT_TRUE(runUntil([&] { return partner->count(IMMessage_Extension::kHeartCommand) == 1; }));
  EXPECT_EQ(manager_->heartCount(), 1);
  ASSERT_NE(manager_->conversation(), nullptr);
  EXPECT_EQ(manager_->conversation()->chatter(), partner_);
}

TEST_F(KRChatManagerTest, LoginGuardsEndTheCallSilently) {
  struct Case {
    const char* name;
    std::function<void()> arrange;
  };
  const Case cases[] = {
      {"no session", [] { KRUserInfo::shareInfo()->setAccess_token(QString()); }},
      {"no partner", [] { KRUserInfo::shareInfo()->setOther(nullptr); }},
      {"no chat password", [] { KRUserInfo::shareInfo()->setIm_pwd(QString()); }},
      {"automatic login on", [] { IMClient::sharedClient()->setIsAutoLoginEnabled(true); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    signIn(imPwd(couple_.maleId));
    IMClient::sharedClient()->setIsAutoLoginEnabled(false);
    c.arrange();
    manager_->loginUser();
    EXPECT_FALSE(manager_->isLogging());
    standin_test::spin(50);
    EXPECT_FALSE(IMClient::sharedClient()->isLoggedIn());
  }
  // While one login runs, a second call starts nothing more.
  signIn(imPwd(couple_.maleId));
  IMClient::sharedClient()->setIsAutoLoginEnabled(false);
  manager_->loginUser();
  ASSERT_TRUE(manager_->isLogging());
  manager_->loginUser();
  ASSERT_TRUE(runUntil([&] { return !manager_->isLogging(); }));
  settle();
  EXPECT_TRUE(IMClient::sharedClient()->isLoggedIn());
  // One from the login, one from the tick it resumed; a second login would have added a third.
  EXPECT_EQ(posted_, (QStringList{"connected", "connected"}));
}

TEST_F(KRChatManagerTest, TicksKeepCountingAndBeatingWhileLoggedOutAndRetryTheLogin) {
  auto partner = partnerPhone();
  // Nobody logged in: each tick says so and tries to log in; the first still sends its heartbeat, which fails
  // like any send and counts as the last one.
  KRUserInfo::shareInfo()->setIm_pwd(QString());
  ticks(1);
  const int failedAt = static_cast<int>(fnd::Clock::now());
  EXPECT_TRUE(runUntil([&] { return manager_->lastSendTime() == failedAt; }));
  ticks(1);
  EXPECT_EQ(posted_, (QStringList{"disconnected", "disconnected"}));
  EXPECT_EQ(manager_->heartCount(), 2);
  EXPECT_FALSE(IMClient::sharedClient()->isLoggedIn());
  // With the password back, the third tick logs in and the resumed timer ticks at once: counts 2 and 3, no
  // heartbeat.
  KRUserInfo::shareInfo()->setIm_pwd(imPwd(couple_.maleId));
  ticks(1);
  EXPECT_TRUE(IMClient::sharedClient()->isLoggedIn());
  EXPECT_EQ(posted_.mid(2), (QStringList{"disconnected", "connected", "connected"}));
  EXPECT_EQ(manager_->heartCount(), 4);
  // The next testing tick finds the failed heartbeat exactly 30 s old and stays quiet; the one after beats.
  ticks(4);
  EXPECT_EQ(static_cast<int>(fnd::Clock::now()) - failedAt, 60);
  standin_test::spin(50);
  EXPECT_EQ(partner->count(IMMessage_Extension::kHeartCommand), 0);
  ticks(1);
  EXPECT_EQ(manager_->heartCount(), 9);
  ASSERT_TRUE(runUntil([&] { return partner->count(IMMessage_Extension::kHeartCommand) == 1; }));
}

TEST_F(KRChatManagerTest, HeartbeatGoesEveryFourthTickOnlyAfterThirtyQuietSeconds) {
  struct Case {
    const char* name;
    double textAt;  // seconds after login when the user sends a text; < 0 for none
    int heartbeats;  // at login, +40 and +80
  };
  const Case cases[] = {
      {"nothing sent", -1, 3},
      {"a text 31 s before the fourth tick", 9, 3},
      {"a text exactly 30 s before it", 10, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto partner = partnerPhone();
    login();
    ASSERT_TRUE(runUntil([&] { return partner->count(IMMessage_Extension::kHeartCommand) == 1; }));
    if (c.textAt >= 0) {
      advance(c.textAt);
      bool done = false;
      IMClient::sharedClient()->asyncSendMessage(
          std::make_shared<IMMessage>(partner_, IMMessage::Bodies{std::make_shared<clients::IMTextMessageBody>("hi")}),
          [&](const auto&, const auto&) { done = true; });
      ASSERT_TRUE(runUntil([&] { return done; }));
      settle();
      EXPECT_EQ(manager_->lastSendTime(), static_cast<int>(fnd::Clock::now()));
      advance(KRChatManager::kHeartInterval - c.textAt);
      settle();
      ticks(7);
    } else {
      ticks(8);
    }
    EXPECT_EQ(manager_->heartCount(), 9);
    // Delivery to the partner takes real time on a loaded machine; wait for what should come, then make sure
    // nothing more does.
    EXPECT_TRUE(runUntil([&] { return partner->count(IMMessage_Extension::kHeartCommand) >= c.heartbeats; }, 20.0));
    standin_test::spin(50);
    EXPECT_EQ(partner->count(IMMessage_Extension::kHeartCommand), c.heartbeats);
    manager_->logoutUser();
    ASSERT_TRUE(runUntil([&] { return !IMClient::sharedClient()->isLoggedIn(); }));
    bool done = false;
    IMClient::sharedClient()->logoff(false, [&](const auto&) { done = true; });
    ASSERT_TRUE(runUntil([&] { return done; }));
    KRChatManager::resetSharedInstanceForTests();
    manager_ = KRChatManager::shareInstance();
    manager_->run();
  }
}

TEST_F(KRChatManagerTest, PartnerOnlineFollowsTheirSignsOfLife) {
  auto partner = partnerPhone();
  login();
  EXPECT_FALSE(manager_->isOtherLogin());
  advance(1);
  sendCommand(partner, IMMessage_Extension::kHeartCommand);
  ASSERT_TRUE(runUntil([&] { return manager_->isOtherLogin(); }));
  EXPECT_EQ(manager_->lastReceviceTime(), static_cast<int>(fnd::Clock::now()));
  // Our heartbeat went at login; 30 s later the partner's sign is 29 s old: still online.
  advance(29);
  settle();
  EXPECT_TRUE(manager_->isOtherLogin());
  // The next heartbeat (at 40 s) finds nothing newer by its check at 70 s.
  advance(40);
  settle();
  EXPECT_FALSE(manager_->isOtherLogin());
  // A message is a sign of life too; a log-out command ends it at once.
  send(partner, std::make_shared<clients::IMTextMessageBody>(QStringLiteral("在吗")));
  ASSERT_TRUE(runUntil([&] { return manager_->isOtherLogin(); }));
  sendCommand(partner, IMMessage_Extension::kLogoutCommand);
  ASSERT_TRUE(runUntil([&] { return !manager_->isOtherLogin(); }));
  // Neither command buzzes the phone; the message did, with no chat screen open.
  EXPECT_EQ(fnd::SystemSound::playedSounds(), (QList<int>{fnd::SystemSound::kVibrate}));
}

TEST_F(KRChatManagerTest, OnlyThePartnersMessagesAndCommandsCount) {
  auto partner = partnerPhone();
  const QString strangerName = QString::number(couple_.femaleId + 100000);
  ASSERT_TRUE(server_->registerAccount(strangerName, QStringLiteral("pw-stranger")));
  auto stranger = phone(strangerName, QStringLiteral("pw-stranger"));
  login();
  auto screen = std::make_shared<Screen>();
  manager_->setDelegate(screen);

  send(stranger, std::make_shared<clients::IMTextMessageBody>(QStringLiteral("hello from nobody")));
  sendCommand(stranger, IMMessage_Extension::kHeartCommand);
  sendCommand(stranger, IMMessage_Extension::kDatingCommand);
  standin_test::spin(100);
  EXPECT_TRUE(screen->received.empty());
  EXPECT_TRUE(screen->commands.empty());
  EXPECT_FALSE(manager_->isOtherLogin());
  // Not kept either.
  const auto strangerChat = IMClient::sharedClient()->conversationForChatter(strangerName);
  ASSERT_NE(strangerChat, nullptr);
  EXPECT_TRUE(strangerChat->loadNumbersOfMessages(10, 0).empty());

  send(partner, std::make_shared<clients::IMTextMessageBody>(QStringLiteral("是我")));
  sendCommand(partner, IMMessage_Extension::kDatingCommand);
  ASSERT_TRUE(runUntil([&] { return screen->received.size() == 1 && screen->commands.size() == 1; }));
  EXPECT_EQ(screen->received[0].second, nullptr);
  EXPECT_TRUE(manager_->isOtherLogin());
  EXPECT_EQ(manager_->unreadMessageCount(), 1);
  // The open screen hears it instead of a buzz.
  EXPECT_TRUE(fnd::SystemSound::playedSounds().isEmpty());
}

TEST_F(KRChatManagerTest, OfflineBatchesHoldOnlyThePartnersMessagesInOrder) {
  auto partner = partnerPhone();
  const QString strangerName = QString::number(couple_.femaleId + 200000);
  ASSERT_TRUE(server_->registerAccount(strangerName, QStringLiteral("pw-stranger")));
  auto stranger = phone(strangerName, QStringLiteral("pw-stranger"));
  for (int i = 1; i <= 3; ++i) {
    send(partner, std::make_shared<clients::IMTextMessageBody>(QStringLiteral("离线 %1").arg(i)));
    send(stranger, std::make_shared<clients::IMTextMessageBody>(QStringLiteral("spam %1").arg(i)));
  }
  auto screen = std::make_shared<Screen>();
  manager_->setDelegate(screen);
  login();
  ASSERT_TRUE(runUntil([&] { return screen->offline.size() == 3; }));
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(std::static_pointer_cast<clients::IMTextMessageBody>(screen->offline[i]->firstBody())->text(),
              QStringLiteral("离线 %1").arg(i + 1));
  }
  // An offline batch is no sign of life and buzzes nothing.
  EXPECT_FALSE(manager_->isOtherLogin());
  EXPECT_TRUE(fnd::SystemSound::playedSounds().isEmpty());
  EXPECT_EQ(manager_->unreadMessageCount(), 3);
}

TEST_F(KRChatManagerTest, RefusedLoginAsksTheServiceAgainWithGrowingPauses) {
  // The account is gone from the chat server: the first refusal has the service make it again, and the
  // next tick gets in.
  ASSERT_TRUE(server_->removeAccount(me_));
  ticks(1);
  EXPECT_FALSE(IMClient::sharedClient()->isLoggedIn());
  ASSERT_TRUE(runUntil([&] { return retryCalls() == 1; }));
  // The service's answer comes once the account is made.
  // The account is made again once the service has answered.
  ASSERT_TRUE(runUntil([&] { return retryAnswers_ >= 1; }, 30));
  ticks(1);
  EXPECT_TRUE(IMClient::sharedClient()->isLoggedIn());
  EXPECT_EQ(retryCalls(), 1);
}

TEST_F(KRChatManagerTest, AWrongChatPasswordIsNotReRegisteredOnEveryTick) {
  // What the service makes again cannot help a password it never issued: logins keep failing, and the
  // service hears about it after 10, 30, 70 and 150 s, not every 10 s.
  signIn(QStringLiteral("not-what-the-service-issued"));
  QList<int> at;
  for (int tick = 1; tick <= 16; ++tick) {
    const double before = manager_->nextRegisterTime();
    const int seen = retryCalls();
    ticks(1);
    if (manager_->nextRegisterTime() == before) continue;
    // The tick that asked: its call reaches the service, however long a loaded machine takes to carry it.
    EXPECT_TRUE(runUntil([&] { return retryCalls() > seen; }, 10)) << "at " << tick * 10 << " s";
    at.append(tick * 10);
  }
  EXPECT_EQ(at, (QList<int>{10, 30, 70, 150}));
  // And no tick asked besides.
  EXPECT_FALSE(runUntil([&] { return retryCalls() > 4; }, 1));
  EXPECT_FALSE(IMClient::sharedClient()->isLoggedIn());
  // The last call ends here (a slow answer meets its time-out on the virtual clock): a call still open when
  // the test ends would be dropped with the loop's work.
  EXPECT_TRUE(runUntil([&] { return retriesEnded_ >= retryCalls(); }, 30));
}

TEST_F(KRChatManagerTest, ThePauseBeforeAskingTheServiceAgainStopsAtTenMinutesAndStartsOverAfterALogin) {
  // Refusals ask the service after 10 s, then after pauses of 20, 40 ... s that stop growing at 640 s.
  signIn(QStringLiteral("not-what-the-service-issued"));
  QList<int> at;
  // Told by the tick that asked (the call itself may reach the service a little later on a loaded machine).
  for (int tick = 1; tick <= 200; ++tick) {
    const double before = manager_->nextRegisterTime();
    ticks(1);
    if (manager_->nextRegisterTime() != before) at.append(tick * 10);
  }
  EXPECT_EQ(at, (QList<int>{10, 30, 70, 150, 310, 630, 1270, 1910}));
  EXPECT_TRUE(runUntil([&] { return retryCalls() == static_cast<int>(at.size()); }, 30));
  EXPECT_TRUE(runUntil([&] { return retriesEnded_ >= retryCalls(); }, 30));

  // A login puts the pause back at its start: after the account is lost the first refusal asks at once, not
  // once the grown pause is over (at 2550 s).
  signIn(imPwd(couple_.maleId));
  ticks(1);
  ASSERT_TRUE(IMClient::sharedClient()->isLoggedIn());
  const int asked = retryCalls();
  const int answered = retryAnswers_;
  const double lost = fnd::Clock::now();
  server_->stop();
  ASSERT_TRUE(server_->removeAccount(me_));
  ASSERT_TRUE(server_->start());
  ASSERT_TRUE(waitUntil([&] { return retryCalls() > asked && !manager_->isLogging(); }));
  EXPECT_LT(fnd::Clock::now() - lost, 60);
  ASSERT_TRUE(runUntil([&] { return retryAnswers_ > answered; }, 30));
  ticks(1);
  EXPECT_TRUE(IMClient::sharedClient()->isLoggedIn());
}

TEST_F(KRChatManagerTest, LogoutPausesTheHeartbeatAndClearsAutomaticLogin) {
  auto partner = partnerPhone();
  login();
  ASSERT_TRUE(runUntil([&] { return partner->count(IMMessage_Extension::kHeartCommand) == 1; }));
  manager_->logoutUser();
  EXPECT_FALSE(IMClient::sharedClient()->isAutoLoginEnabled());
  EXPECT_EQ(manager_->heartTimer()->fireDate(), fnd::Timer::distantFuture());
  EXPECT_EQ(manager_->conversation(), nullptr);
  ASSERT_TRUE(runUntil([&] { return !IMClient::sharedClient()->isLoggedIn(); }));
  // Paused: no tick logs in again by itself.
  const int ticked = manager_->heartCount();
  advance(60);
  standin_test::spin(50);
  EXPECT_EQ(manager_->heartCount(), ticked);
  EXPECT_FALSE(IMClient::sharedClient()->isLoggedIn());
  // The next login (a new account would do the same) is not blocked, and resumes the heartbeat at once.
  manager_->run();
  login();
  ASSERT_TRUE(runUntil([&] { return manager_->heartCount() == ticked + 1; }));
}

TEST_F(KRChatManagerTest, ServerRestartReconnectsAndAnnouncesIt) {
  login();
  posted_.clear();
  server_->stop();
  ASSERT_TRUE(runUntil([&] { return posted_.contains(QStringLiteral("reconnect")); }));
  EXPECT_EQ(posted_.mid(0, 2), (QStringList{"disconnected", "reconnect"}));
  ASSERT_TRUE(server_->start());
  // The client retries on the virtual clock: 0, 1, 2, 4 ... s.
  ASSERT_TRUE(waitUntil([&] { return posted_.contains(QStringLiteral("connected")); }));
  EXPECT_TRUE(IMClient::sharedClient()->isConnected());
}

TEST_F(KRChatManagerTest, AccountLostWhileAwayLogsInAfreshOnTheNextTicks) {
  login();
  server_->stop();
  ASSERT_TRUE(server_->removeAccount(me_));
  ASSERT_TRUE(server_->start());
  // The client's own reconnect is refused and gives up; the manager then logs in again by its ticks,
  // which has the service make the account again.
  ASSERT_TRUE(waitUntil([&] { return retryCalls() > 0 && !manager_->isLogging(); }));
  EXPECT_EQ(retryCalls(), 1);
  EXPECT_FALSE(IMClient::sharedClient()->isAutoLoginEnabled());
  // The account is made again once the service has answered.
  ASSERT_TRUE(runUntil([&] { return retryAnswers_ >= 1; }, 30));
  ticks(1);
  EXPECT_TRUE(IMClient::sharedClient()->isLoggedIn());
}


QJsonObject invitation(qint64 time, const QString& replacedId = {}) {
  QJsonObject ext{{"type", 2},
                  {"content", QJsonObject{{"theme", "1,2"}, {"time", time}, {"place", "电影院"}, {"content", "看电影"}, {"status", 1}}}};
  if (!replacedId.isEmpty()) {
    ext.insert("replacedId", replacedId);
  }
  return ext;
}

TEST_F(KRChatManagerTest, AChangedInvitationReplacesTheEarlierOneBeforeTheScreenHearsOfIt) {
  auto partner = partnerPhone();
  login();
  auto screen = std::make_shared<Screen>();
  manager_->setDelegate(screen);
  const qint64 later = static_cast<qint64>(fnd::Clock::now()) + 86400;
  const auto first = KRChatSendHelper::sendTextMessageWithString(QString(), me_, false, false, invitation(later),
                                                                 clientOf(partner));
  ASSERT_TRUE(runUntil([&] { return screen->received.size() == 1; }));
  KRChatSendHelper::sendTextMessageWithString(
      QString(), me_, false, false, invitation(later, *IMMessage_Extension::briefMessageid(*first)), clientOf(partner));
  ASSERT_TRUE(runUntil([&] { return screen->received.size() == 2; }));
  ASSERT_NE(screen->received[1].second, nullptr);
  EXPECT_EQ(screen->received[1].second->messageId(), first->messageId());
  EXPECT_EQ(IMClient::sharedClient()->messageStore()->message(first->messageId()), nullptr);
  // A "replacedId" naming one of my own messages removes nothing.
  const auto mine = KRChatSendHelper::sendTextMessageWithString(QStringLiteral("我的"), partner_, false, false, std::nullopt);
  ASSERT_TRUE(runUntil([&] { return !partner->received.empty(); }));
  KRChatSendHelper::sendTextMessageWithString(
      QString(), me_, false, false, invitation(later, *IMMessage_Extension::briefMessageid(*mine)), clientOf(partner));
  ASSERT_TRUE(runUntil([&] { return screen->received.size() == 3; }));
  EXPECT_EQ(screen->received[2].second, nullptr);
  EXPECT_NE(IMClient::sharedClient()->messageStore()->message(mine->messageId()), nullptr);
  // An invitation whose time has passed arrives expired.
  advance(1);
  KRChatSendHelper::sendTextMessageWithString(
      QString(), me_, false, false, invitation(static_cast<qint64>(fnd::Clock::now()) - 1), clientOf(partner));
  ASSERT_TRUE(runUntil([&] { return screen->received.size() == 4; }));
  EXPECT_EQ(IMMessage_Extension::datingStatus(*screen->received[3].first), 4);
}

TEST_F(KRChatManagerTest, ADateAnswerWithTheChatClosedIsWrittenWithOneUnreadTip) {
  auto partner = partnerPhone();
  login();
  const qint64 later = static_cast<qint64>(fnd::Clock::now()) + 86400;
  const auto mine = KRChatSendHelper::sendTextMessageWithString(QString(), partner_, false, false, invitation(later));
  ASSERT_TRUE(runUntil([&] { return !partner->received.empty(); }));
  const QString brief = *IMMessage_Extension::briefMessageid(*mine);
  const QJsonObject answer{{"messageid", brief}, {"status", 2}};
  // Crafted answers first: wildcards or a bare tail for an id, a status no invitation has, an object for an id.
  const QJsonObject answers[] = {{{"messageid", "%"}, {"status", 2}},
                                 {{"messageid", "_"}, {"status", 2}},
                                 {{"messageid", brief.right(3)}, {"status", 2}},
                                 {{"messageid", brief}, {"status", 9}},
                                 {{"messageid", QJsonObject{{"x", 1}}}, {"status", 2}},
                                 answer,
                                 answer};
  int i = 0;
  for (const auto& a : answers) {
    KRChatSendHelper::sendCustom(std::make_shared<clients::IMCommandMessageBody>(IMMessage_Extension::kDatingCommand), me_,
                                 false, false, a, clientOf(partner));
    ++i;
    ASSERT_TRUE(runUntil([&] { return fnd::SystemSound::playedSounds().size() == i; }));
    if (i == 5) {
      EXPECT_EQ(manager_->unreadMessageCount(), 0);
      EXPECT_EQ(IMMessage_Extension::datingStatus(*IMClient::sharedClient()->messageStore()->message(mine->messageId())), 1);
    }
  }
  const auto stored = IMClient::sharedClient()->messageStore()->message(mine->messageId());
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(IMMessage_Extension::datingStatus(*stored), 2);
  // The repeated answer changed nothing, so one tip.
  EXPECT_EQ(manager_->unreadMessageCount(), 1);
  const auto rows = manager_->conversation()->loadNumbersOfMessages(10, 0);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows.back()->ext()->value("type"), QJsonValue(3));
  EXPECT_EQ(rows.back()->ext()->value("content"), QJsonValue(QStringLiteral("她接受了约会邀请")));
}

TEST_F(KRChatManagerTest, SendReportsCountByKind) {
  korrintest::AnalyticsLog analytics;
  analytics.start();
  const korrintest::AnalyticsEvents events(analytics);
  auto partner = partnerPhone();
  login();
  auto screen = std::make_shared<Screen>();
  manager_->setDelegate(screen);
  const int before = screen->sent;
  KRChatSendHelper::sendTextMessageWithString(QStringLiteral("晚安"), partner_, false, false, std::nullopt);
  KRChatSendHelper::sendTextMessageWithString(
      QString(), partner_, false, false,
      QJsonObject{{"type", 1}, {"content", QJsonObject{{"package", "p1"}, {"name", "a.gif"}}}});
  KRChatSendHelper::sendTextMessageWithString(QString(), partner_, false, false, invitation(1900000000));
  manager_->willBecomeLogout();
  // The login's heartbeat may report before or after `before` was read, so wait for the reports themselves.
  ASSERT_TRUE(runUntil([&] { return events.size() == 3 && screen->sent >= before + 4; }));
  EXPECT_EQ(events, (QStringList{"4_chat_send_text_ok|", "4_chat_send_express_ok|", "4_chat_send_date_ok|"}));
  ASSERT_TRUE(runUntil([&] { return partner->count(IMMessage_Extension::kLogoutCommand) == 1; }));
}


TEST_F(KRChatManagerTest, AwayMessagesAndDateAnswersBecomeLocalNotificationsAndEveryChangeRedrawsTheBadges) {
  // The tab bar whose centre badge the chat redraws; not on screen. A redraw replaces the mark with the count.
  const auto drawer = KRDrawerManager::shareManager();
  drawer->setRealViewControllers({std::make_shared<ui::ViewController>(), std::make_shared<ui::ViewController>(),
                                  std::make_shared<ui::ViewController>(), std::make_shared<ui::ViewController>()});
  const auto badge = drawer->menuViewController()->centerItem();
  ASSERT_TRUE(badge);
  const QString mark = QStringLiteral("-");
  badge->setBadgeValue(mark);
  auto partner = partnerPhone();
  login();
  // The hand-over of what the server kept ends the login with its own two redraws; a loaded machine can bring
  // them after the first step has begun.
  ASSERT_TRUE(runUntil([&] { return badge->badgeValue() != mark; }));
  runUntil([] { return false; }, 0.5);
  const auto app = fnd::Application::sharedApplication();
  const auto notifications = [&] { return app->scheduledLocalNotifications(); };
  struct Step {
    const char* name;
    std::function<void()> state;
    std::function<void()> send;
    int notifications;  // scheduled so far
    bool redraws;       // the step redraws the badges
  };
  const Step steps[] = {
      {"a text while away", [&] { app->enterBackground(); },
       [&] { send(partner, std::make_shared<clients::IMTextMessageBody>(QStringLiteral("晚安"))); }, 1, true},
      {"a heartbeat while away", [] {}, [&] { sendCommand(partner, IMMessage_Extension::kHeartCommand); }, 1, false},
      {"a date answer while away", [] {}, [&] { sendCommand(partner, IMMessage_Extension::kDatingCommand); }, 2, true},
      {"a text while inactive", [&] { app->enterForeground(); },
       [&] { send(partner, std::make_shared<clients::IMTextMessageBody>(QStringLiteral("早"))); }, 2, true},
      {"a text while active", [&] { app->becomeActive(); },
       [&] { send(partner, std::make_shared<clients::IMTextMessageBody>(QStringLiteral("在"))); }, 2, true},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    step.state();
    const auto sounds = fnd::SystemSound::playedSounds().size();
    badge->setBadgeValue(mark);
    const int heard = manager_->lastReceviceTime();
    advance(2);
    step.send();
    // Every step but the heartbeat buzzes; the heartbeat is waited for by its effect on the partner state.
    if (step.redraws) {
      ASSERT_TRUE(runUntil([&] { return fnd::SystemSound::playedSounds().size() > sounds; }));
    } else {
      ASSERT_TRUE(runUntil([&] { return manager_->lastReceviceTime() > heard; }));
    }
    EXPECT_EQ(notifications().size(), step.notifications);
    EXPECT_EQ(badge->badgeValue() != mark, step.redraws);
  }
  const auto scheduled = notifications();
  ASSERT_EQ(scheduled.size(), 2);
  for (const auto& n : scheduled) {
    EXPECT_EQ(n.userInfo, (QVariantMap{{QStringLiteral("t"), 9}}));
    EXPECT_EQ(n.soundName, QStringLiteral("sound.caf"));
  }
  const auto first = manager_->conversation()->loadNumbersOfMessages(10, 0);
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(scheduled[0].alertBody, IMMessage_Extension::notificationText(*first.front()).value_or(QString()));
  EXPECT_FALSE(scheduled[0].alertBody.isEmpty());
}

}  // namespace
